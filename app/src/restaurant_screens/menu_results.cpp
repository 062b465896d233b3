/*
 * Shows a long list of product cards with only as many card widgets as the rows in view need.
 * relayout() is the centre: new results, scrolling, resizing and a change of layout direction all
 * lead to it, and it works out the visible rows, then places, refills or hides the pooled cells.
 * m_shown runs parallel to m_pool and gives the result index each cell holds, or -1 for none.
 * Keyboard focus goes by result index, so it can reach cards that have no cell yet.
 */
#include "restaurant_screens/menu_results.h"

#include "restaurant_screens/rest_keys.h"
#include "ui/common/pos_text.h"

#include "t1_ui/foundation/t1_accessible.h"

#include <QEvent>
#include <QScrollBar>

#include <algorithm>
#include <utility>

namespace pos {

// A card and, for grid tiles with the nutrition line, the line beneath it.
class MenuResults::Cell : public QWidget {
public:
    // The watcher filters the card's events; MenuResults passes itself, to scroll a card into view
    // when it takes the focus.
    Cell(QWidget* parent, QObject* focusWatcher)
        : QWidget(parent)
        , m_card(new t1ui::T1ProductCard(t1ui::T1ProductCardArgs{}, this))
        , m_line(posText(QString(), &t1ui::T1Typography::caption, &t1ui::T1Palette::textMuted, this))
    {
        m_line->hide();
        m_card->installEventFilter(focusWatcher);
    }

    t1ui::T1ProductCard* card() const { return m_card; }

    void fill(const MenuResult& result, bool nutritionLine)
    {
        m_card->setArgs(result.card);
        m_card->setObjectName(rest_keys::menuItem(result.productId));
        // Room for the line is kept even when this result has no text, so cards in one grid stay
        // equally high.
        m_withLine = nutritionLine;
        m_line->setObjectName(rest_keys::menuNutri(result.productId));
        m_line->setText(result.nutrition);
        // A blank line has nothing to say to a screen reader either.
        m_line->setVisible(nutritionLine && !result.nutrition.isEmpty());
        place();
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        place();
    }

private:
    void place()
    {
        const int lineHeight = m_withLine ? kNutritionHeight : 0;
        m_card->setGeometry(0, 0, width(), std::max(0, height() - lineHeight));
        if (m_withLine)
            m_line->setGeometry(4, height() - lineHeight + 3, std::max(0, width() - 8), lineHeight - 3);
    }

    t1ui::T1ProductCard* m_card;
    t1ui::T1Text* m_line;
    bool m_withLine = false;
};

MenuResults::MenuResults(QWidget* parent)
    : QAbstractScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    t1ui::T1A11y::set(this, QAccessible::List, QString());
}

void MenuResults::setResults(Form form, bool nutritionLine, QList<MenuResult> results)
{
    m_form = form;
    m_nutrition = form == Form::grid && nutritionLine;
    m_results = std::move(results);
    // Every cell in view is refilled: its result may have changed.
    for (int& i : m_shown)
        i = -1;
    relayout();
}

int MenuResults::columns() const
{
    if (m_form == Form::list)
        return 1;
    // The fewest columns whose tiles, with the gaps between them, fill the
    // width without a tile wider than the maximum.
    const int w = std::max(1, viewport()->width());
    const int step = kMaxTileWidth + kTileGap;
    return std::max(1, (w + kTileGap + step - 1) / step);
}

QSize MenuResults::cellSize() const
{
    const int w = std::max(1, viewport()->width());
    if (m_form == Form::list)
        return QSize(w, kListHeight);
    const int cols = columns();
    const int width = std::max(1, (w - (cols - 1) * kTileGap) / cols);
    return QSize(width, kTileHeight + (m_nutrition ? kNutritionHeight : 0));
}

// Gives null for a result outside the view. A card found here may show another product after the
// next scroll, so it is not to be kept.
t1ui::T1ProductCard* MenuResults::cardFor(const QString& productId) const
{
    for (int i = 0; i < m_pool.size(); ++i) {
        if (m_shown[i] >= 0 && m_results[m_shown[i]].productId == productId && m_pool[i]->isVisible())
            return m_pool[i]->card();
    }
    return nullptr;
}

void MenuResults::fill(Cell* cell, int index)
{
    cell->fill(m_results[index], m_nutrition);
}

void MenuResults::relayout()
{
    const int cols = columns();
    const QSize cell = cellSize();
    const int vw = viewport()->width();
    const int vh = viewport()->height();
    const int count = int(m_results.size());
    const int rows = (count + cols - 1) / cols;
    const int total = std::max(0, rows * rowHeight() - gap());
    QScrollBar* bar = verticalScrollBar();
    bar->setRange(0, std::max(0, total - vh));
    bar->setPageStep(vh);
    bar->setSingleStep(rowHeight() / 4);
    // Read after setRange(), which lowers the value when the content has become shorter.
    const int top = bar->value();
    const int firstRow = top / rowHeight();
    const int lastRow = std::min(rows - 1, (top + vh) / rowHeight());
    const int first = firstRow * cols;
    // With 3 columns, 10 results and rows 1 to 2 in view, first is 3, last is min(9, 8) = 8 and 6
    // cells are needed. Without results last is -1 and need is 0, so all cells end up hidden.
    const int last = std::min(count - 1, (lastRow + 1) * cols - 1);
    const int need = std::max(0, last - first + 1);
    while (m_pool.size() < need) {
        m_pool.append(new Cell(viewport(), this));
        m_shown.append(-1);
    }
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // Cells keep the results they already show; the rest are handed out.
    QList<bool> taken(m_pool.size(), false);
    QList<int> cellOf(need, -1);
    // A cell that stays in view is only moved, not refilled, so its card keeps the focus while
    // scrolling.
    for (int c = 0; c < m_pool.size(); ++c) {
        const int item = m_shown[c];
        if (item >= first && item <= last) {
            cellOf[item - first] = c;
            taken[c] = true;
        }
    }
    int free = 0;
    for (int k = 0; k < need; ++k) {
        int c = cellOf[k];
        const int item = first + k;
        if (c < 0) {
            // This ends within the pool: it has at least need cells, and fewer than need are taken
            // at this point.
            while (taken[free])
                ++free;
            c = free;
            taken[c] = true;
            m_shown[c] = item;
            fill(m_pool[c], item);
        }
        const int row = item / cols;
        const int col = item % cols;
        const int x0 = col * (cell.width() + kTileGap);
        const int x = rtl ? vw - x0 - cell.width() : x0;
        m_pool[c]->setGeometry(x, row * rowHeight() - top, cell.width(), cell.height());
        m_pool[c]->show();
    }
    for (int c = 0; c < m_pool.size(); ++c) {
        if (!taken[c]) {
            m_pool[c]->hide();
            m_shown[c] = -1;
        }
    }
}

void MenuResults::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    relayout();
}

// The distances are not used, as relayout() places the cells from the scroll bar's value.
void MenuResults::scrollContentsBy(int, int)
{
    relayout();
}

void MenuResults::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange)
        relayout();
}

int MenuResults::resultOf(const QObject* card) const
{
    for (int c = 0; c < m_pool.size(); ++c) {
        if (m_pool[c]->card() == card)
            return m_shown[c];
    }
    return -1;
}

int MenuResults::focusedResult() const
{
    for (int c = 0; c < m_pool.size(); ++c) {
        if (m_shown[c] >= 0 && m_pool[c]->card()->hasFocus())
            return m_shown[c];
    }
    return -1;
}

// Scrolls no further than needed, and not at all for a row fully in view. An index of -1, as
// resultOf() gives for an unknown card, is ignored.
void MenuResults::showResult(int index)
{
    if (index < 0 || index >= m_results.size())
        return;
    const int row = index / columns();
    const int top = row * rowHeight();
    const int bottom = top + cellSize().height();
    QScrollBar* bar = verticalScrollBar();
    const int vh = viewport()->height();
    if (top < bar->value())
        bar->setValue(top);
    else if (bottom > bar->value() + vh)
        bar->setValue(bottom - vh);
}

bool MenuResults::focusNextPrevChild(bool next)
{
    const int from = focusedResult();
    if (from < 0)
        return QAbstractScrollArea::focusNextPrevChild(next);
    // The next card that takes the focus (a sold-out one may not), its row
    // brought into view (and its cell made) first.
    for (int to = from + (next ? 1 : -1); to >= 0 && to < m_results.size(); to += next ? 1 : -1) {
        // Moving the scroll bar runs relayout() before this returns, so the search below finds the
        // cell of a result that was out of view.
        showResult(to);
        for (int c = 0; c < m_pool.size(); ++c) {
            t1ui::T1ProductCard* card = m_pool[c]->card();
            if (m_shown[c] == to && m_pool[c]->isVisible() && card->isEnabled() && card->focusPolicy() != Qt::NoFocus) {
                card->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
                return true;
            }
        }
    }
    return QAbstractScrollArea::focusNextPrevChild(next);
}

bool MenuResults::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn)
        showResult(resultOf(watched));
    return QAbstractScrollArea::eventFilter(watched, event);
}

// The viewport can change width while the widget does not, as when the vertical scroll bar
// appears, and the columns depend on that width.
bool MenuResults::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::Resize)
        relayout();
    return QAbstractScrollArea::viewportEvent(event);
}

} // namespace pos
