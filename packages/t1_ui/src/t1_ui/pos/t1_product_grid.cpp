/*
 * Shows a long item list as a scrolling grid while keeping widgets only for the rows in view.
 * setItems(), setCardSize(), scrolling, resizing and direction changes end in relayout(), which
 * works out the columns and visible rows, then matches items to pooled cards. m_pool and m_shown
 * run in parallel: m_shown[i] is the item index held by m_pool[i], so both must grow together. The
 * pool never shrinks; spare cards are hidden and reused.
 */
#include "t1_ui/pos/t1_product_grid.h"

#include "t1_ui/foundation/t1_accessible.h"
#include "t1_ui/t1_context.h"

#include <QEvent>
#include <QScrollBar>

namespace t1ui {

T1ProductGrid::T1ProductGrid(QWidget* parent)
    : QAbstractScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    T1A11y::set(this, QAccessible::List, QString());
}

void T1ProductGrid::setItems(const QList<T1ProductGridItem>& items)
{
    m_items = items;
    // Every shown card is refilled: its item may have changed.
    for (int& i : m_shown)
        i = -1;
    relayout();
}

void T1ProductGrid::setItem(int index, const T1ProductGridItem& item)
{
    if (index < 0 || index >= m_items.size())
        return;
    m_items[index] = item;
    // Unused slots hold -1, so a checked index matches only a card in use. The item count is
    // unchanged, so no relayout is needed.
    const qsizetype card = m_shown.indexOf(index);
    if (card < 0)
        return;
    m_pool[card]->setArgs(item.args);
    m_pool[card]->setObjectName(item.key);
}

void T1ProductGrid::setCardSize(const QSize& minimum)
{
    m_cardSize = minimum;
    relayout();
}

int T1ProductGrid::columns() const
{
    const int w = viewport()->width();
    // n cards need only n - 1 gaps, hence the spacing added to the width: 500 px with 160 px cards
    // gives 508 / 168 = 3. The minimum of 1 keeps later divisions by the column count valid.
    return std::max(1, (w + kSpacing) / (m_cardSize.width() + kSpacing));
}

T1ProductCard* T1ProductGrid::cardFor(const QString& key) const
{
    for (int i = 0; i < m_pool.size(); ++i) {
        if (m_shown[i] >= 0 && m_items[m_shown[i]].key == key && m_pool[i]->isVisible())
            return m_pool[i];
    }
    return nullptr;
}

void T1ProductGrid::scrollToItem(int index)
{
    if (index < 0 || index >= m_items.size())
        return;
    // With 3 columns and the default card size, item 7 starts at y = 400; a 400 px viewport at 0
    // then scrolls to 592 - 400 = 192.
    const int y = (index / columns()) * rowHeight();
    QScrollBar* bar = verticalScrollBar();
    if (y < bar->value())
        bar->setValue(y);
    else if (y + m_cardSize.height() > bar->value() + viewport()->height())
        bar->setValue(y + m_cardSize.height() - viewport()->height());
}

void T1ProductGrid::relayout()
{
    const int cols = columns();
    const int vw = viewport()->width();
    const int vh = viewport()->height();
    const int rows = (int(m_items.size()) + cols - 1) / cols;
    const int total = std::max(0, rows * rowHeight() - kSpacing);
    QScrollBar* bar = verticalScrollBar();
    bar->setRange(0, std::max(0, total - vh));
    bar->setPageStep(vh);
    bar->setSingleStep(rowHeight() / 4);
    // Read after setRange(), which clamps the value when the content has become shorter.
    const int top = bar->value();
    const int firstRow = top / rowHeight();
    const int lastRow = std::min(rows - 1, (top + vh) / rowHeight());
    const int first = firstRow * cols;
    // With no items, lastRow and last become -1 and need is 0, so every card ends up hidden.
    const int last = std::min(int(m_items.size()) - 1, (lastRow + 1) * cols - 1);
    const int need = std::max(0, last - first + 1);
    while (m_pool.size() < need) {
        auto* card = new T1ProductCard(T1ProductCardArgs{}, viewport());
        m_pool.append(card);
        m_shown.append(-1);
    }
    const qreal cardW = cols > 0 ? qreal(vw - (cols - 1) * kSpacing) / cols : vw;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // Keep cards on the items they already show; hand the rest out.
    QList<bool> taken(m_pool.size(), false);
    QList<int> cardOf(need, -1);
    for (int c = 0; c < m_pool.size(); ++c) {
        const int item = m_shown[c];
        if (item >= first && item <= last) {
            cardOf[item - first] = c;
            taken[c] = true;
        }
    }
    int free = 0;
    for (int k = 0; k < need; ++k) {
        int c = cardOf[k];
        const int item = first + k;
        if (c < 0) {
            // Cards still in view were claimed above, so a refill cannot take one of them. The
            // pool has at least need cards, so a free one exists.
            while (taken[free])
                ++free;
            c = free;
            taken[c] = true;
            m_shown[c] = item;
            m_pool[c]->setArgs(m_items[item].args);
            m_pool[c]->setObjectName(m_items[item].key);
        }
        const int row = item / cols;
        const int col = item % cols;
        const int x0 = int(col * (cardW + kSpacing));
        // Both edges are truncated from exact positions, so rounding does not add up: at 500 px
        // and 3 columns, column 1 spans 169 to 330.
        const int x1 = int(col * (cardW + kSpacing) + cardW);
        const int x = rtl ? vw - x1 : x0;
        m_pool[c]->setGeometry(x, row * rowHeight() - top, x1 - x0, m_cardSize.height());
        m_pool[c]->show();
    }
    for (int c = 0; c < m_pool.size(); ++c) {
        if (!taken[c]) {
            m_pool[c]->hide();
            // A stale index could let two cards claim the same item later.
            m_shown[c] = -1;
        }
    }
}

void T1ProductGrid::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    relayout();
}

void T1ProductGrid::scrollContentsBy(int, int)
{
    // Positions come from the bar's value, so the deltas are not needed.
    relayout();
}

void T1ProductGrid::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange)
        relayout();
}

bool T1ProductGrid::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::Resize)
        relayout();
    return QAbstractScrollArea::viewportEvent(event);
}

} // namespace t1ui
