/*
 * Lays out action tiles in rows of four with a height that follows from their number. setActs()
 * either updates the tiles in place or replaces them all, and place() computes their positions by
 * hand, since no layout is used.
 */
#include "sale/action_grid.h"

#include "sale/layout_figures.h"
#include "sale/small_act.h"

namespace pos {

namespace {

constexpr int kColumns = 4;
constexpr int kGap = 10;
constexpr int kTileHeight = 72;

// Rounds up: 5 tiles give (5 + 3) / 4 = 2 rows, 0 tiles give 0.
int rowsFor(int count)
{
    return (count + kColumns - 1) / kColumns;
}

} // namespace

ActionGrid::ActionGrid(QWidget* parent)
    : QWidget(parent)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void ActionGrid::setActs(const QList<Act>& acts)
{
    // Ids must match in order as well; a mere swap rebuilds the grid.
    bool same = acts.size() == m_tiles.size();
    for (int i = 0; same && i < acts.size(); ++i)
        same = m_tiles[i]->id() == acts[i].id;
    if (!same) {
        for (SmallAct* tile : std::as_const(m_tiles)) {
            retire(tile);
        }
        m_tiles.clear();
        for (const Act& act : acts) {
            auto* tile = new SmallAct(act.id, act.icon, act.label, act.onTap, this);
            tile->show();
            m_tiles.append(tile);
        }
        updateGeometry();
        // Needed because a resize event comes only if the size really changes.
        place();
        return;
    }
    for (int i = 0; i < acts.size(); ++i)
        m_tiles[i]->setAct(acts[i].icon, acts[i].label, acts[i].onTap);
}

int ActionGrid::heightForWidth(int) const
{
    const int rows = rowsFor(int(m_tiles.size()));
    return rows == 0 ? 0 : rows * kTileHeight + (rows - 1) * kGap;
}

QSize ActionGrid::sizeHint() const
{
    return {340, heightForWidth(340)};
}

void ActionGrid::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    place();
}

void ActionGrid::place()
{
    // Integer division: 340 wide gives (340 − 30) / 4 = 77. Right to left, the first tile stands
    // at 340 − 77 = 263.
    const int tileWidth = std::max(1, (width() - (kColumns - 1) * kGap) / kColumns);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    for (int i = 0; i < m_tiles.size(); ++i) {
        const int row = i / kColumns;
        const int col = i % kColumns;
        const int x = col * (tileWidth + kGap);
        m_tiles[i]->setGeometry(rtl ? width() - x - tileWidth : x, row * (kTileHeight + kGap), tileWidth, kTileHeight);
    }
}

} // namespace pos
