/*
 * Flows items into rows at their hinted sizes. The same routine, arrange, both measures and
 * places: heightForWidth runs it without moving anything and setGeometry runs it with apply set,
 * so the height reported for a width agrees with the rows later laid out in it. Items that report
 * themselves empty, such as hidden widgets, take neither room nor a gap.
 */
#include "t1_ui/foundation/t1_wrap_layout.h"

#include <QWidget>

namespace t1ui {

T1WrapLayout::T1WrapLayout(QWidget* parent, int gap, Qt::Alignment rowAlignment)
    : QLayout(parent)
    , m_gap(gap)
    , m_rowAlignment(rowAlignment)
{
    setContentsMargins(0, 0, 0, 0);
}

T1WrapLayout::~T1WrapLayout()
{
    // The layout owns its items, so they go with it; takeAt returns null once the list is empty
    // and ends the loop. Deleting a widget's item leaves the widget itself alive.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void T1WrapLayout::addItem(QLayoutItem* item)
{
    m_items.append(item);
}

QLayoutItem* T1WrapLayout::takeAt(int index)
{
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

QSize T1WrapLayout::sizeHint() const
{
    int w = 0, h = 0;
    for (QLayoutItem* item : m_items) {
        if (item->isEmpty())
            continue;
        const QSize s = item->sizeHint();
        // The hint is one single row, with gaps only between items: widths 50 and 30 with a gap of
        // 8 give 88.
        w += (w > 0 ? m_gap : 0) + s.width();
        h = std::max(h, s.height());
    }
    const QMargins m = contentsMargins();
    return QSize(w + m.left() + m.right(), h + m.top() + m.bottom());
}

QSize T1WrapLayout::minimumSize() const
{
    QSize s;
    // The largest single item is enough, because every item can have a row to itself.
    for (QLayoutItem* item : m_items)
        s = s.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return s + QSize(m.left() + m.right(), m.top() + m.bottom());
}

int T1WrapLayout::heightForWidth(int width) const
{
    return arrange(QRect(0, 0, width, 0), false);
}

void T1WrapLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int T1WrapLayout::arrange(const QRect& rect, bool apply) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    const bool rtl = parentWidget() && parentWidget()->layoutDirection() == Qt::RightToLeft;
    // Split into rows first, then place each row by the alignment.
    QList<QList<QLayoutItem*>> rows(1);
    int rowWidth = 0;
    for (QLayoutItem* item : m_items) {
        if (item->isEmpty())
            continue;
        const int w = item->sizeHint().width();
        // The first item of a row is accepted even when it is wider than the area, so no empty row
        // is started. In a 200 wide area with a gap of 8, three items of 90 give 90, then 188,
        // then 286, which moves the third one down.
        if (!rows.last().isEmpty() && rowWidth + m_gap + w > area.width()) {
            rows.append(QList<QLayoutItem*>());
            rowWidth = 0;
        }
        rowWidth += (rows.last().isEmpty() ? 0 : m_gap) + w;
        rows.last().append(item);
    }
    int y = area.top();
    for (const auto& row : rows) {
        if (row.isEmpty())
            continue;
        int width = 0, height = 0;
        for (QLayoutItem* item : row) {
            width += (width > 0 ? m_gap : 0) + item->sizeHint().width();
            height = std::max(height, item->sizeHint().height());
        }
        int offset = 0; // from the reading start
        if (m_rowAlignment & Qt::AlignHCenter)
            offset = (area.width() - width) / 2;
        else if (m_rowAlignment & Qt::AlignTrailing)
            offset = area.width() - width;
        int x = offset;
        for (QLayoutItem* item : row) {
            const QSize s = item->sizeHint();
            if (apply) {
                // QRect::right() is the last pixel inside, hence the + 1: in an area from 0 to
                // 199, a 50 wide item at x 0 gets left 150.
                const int left = rtl ? area.right() + 1 - x - s.width() : area.left() + x;
                item->setGeometry(QRect(left, y + (height - s.height()) / 2, s.width(), s.height()));
            }
            x += s.width() + m_gap;
        }
        y += height + m_gap;
    }
    const QMargins m = contentsMargins();
    // Each row added a gap below itself, so the last one is taken back. With no rows this would be
    // negative and is held at 0, leaving just the margins.
    return std::max(0, y - m_gap - area.top()) + m.top() + m.bottom();
}

} // namespace t1ui
