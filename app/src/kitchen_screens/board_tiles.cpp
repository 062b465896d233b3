/*
 * Paints order numbers as rounded tiles and lays them out in a grid. The grid owns the
 * measurements: it hands its number size to each tile, while the tile picks its colours from its
 * look at the moment it paints. place() does all the positioning and runs again after a tile is
 * added, after the size or the mode changes and on each resize. In one mode the grid asks for the
 * height its rows need; in the other it accepts the height given and hides the earlier tiles.
 */
#include "kitchen_screens/board_tiles.h"

#include "t1_ui/core/t1_format.h"
#include "t1_ui/foundation/t1_accessible.h"
#include "t1_ui/foundation/t1_palette.h"
#include "t1_ui/foundation/t1_status.h"
#include "t1_ui/foundation/t1_typography.h"
#include "t1_ui/t1_context.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace pos {

namespace {

constexpr int kSpacing = 20;
constexpr qreal kRadius = 24;

} // namespace

BoardTile::BoardTile(const QString& number, Look look, QWidget* parent)
    : QWidget(parent)
    , m_number(number)
    , m_look(look)
{
    t1ui::T1A11y::set(this, QAccessible::StaticText,
                      t1ui::t1TrFill(this, QStringLiteral("الطلب {0}"), QStringLiteral("Order {0}"), {shownNumber()}));
}

QString BoardTile::shownNumber() const
{
    return t1ui::t1Format(this).shape(m_number);
}

void BoardTile::setNumberSize(int size)
{
    if (m_numberSize == size)
        return;
    m_numberSize = size;
    update();
}

QColor BoardTile::fill() const
{
    const auto& c = t1ui::t1c(this);
    switch (m_look) {
    case Look::preparing: {
        QColor fill = c.onInverse;
        fill.setAlphaF(0.08f);
        return fill;
    }
    case Look::ready:
        return c.surface;
    case Look::newest:
        return t1ui::t1Status(this).ok.solid;
    }
    return c.surface;
}

QColor BoardTile::ink() const
{
    switch (m_look) {
    case Look::preparing:
        return t1ui::t1c(this).onInverse;
    case Look::ready:
        return t1ui::t1Status(this).ok.ink;
    case Look::newest:
        return QColor(Qt::white);
    }
    return t1ui::t1c(this).text;
}

void BoardTile::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), kRadius, kRadius);
    p.fillPath(path, fill());
    t1ui::T1TextStyle style = t1ui::T1Typography::numeric(t1ui::t1Type(this).number);
    style.size = m_numberSize;
    style.weight = 900;
    QFont font = style.font();
    // Scaled down only when a long number would not fit the tile.
    const QString text = shownNumber();
    QFontMetricsF metrics(font);
    const qreal room = width() - 24;
    // With the tile 180 wide the room is 156: a number that measures 200 at size 48 is drawn at 48
    // * 156 / 200 = 37. The size does not go below 12, and a tile of 24 or less is left unscaled
    // because its room is not positive.
    if (const qreal w = metrics.horizontalAdvance(text); w > room && room > 0)
        font.setPixelSize(std::max(12, static_cast<int>(m_numberSize * room / w)));
    p.setFont(font);
    // Has to stay above the local rectangle named ink, which hides the method from there on.
    p.setPen(ink());
    p.setLayoutDirection(Qt::LeftToRight);
    // Centred on the figures' own outline: Arabic-Indic digits sit higher
    // in the line than Latin ones.
    const QRectF ink = QFontMetricsF(font).tightBoundingRect(text);
    // The outline is measured from the baseline origin, so subtracting its centre from the tile's
    // centre gives the baseline point that drawText() expects.
    const QPointF origin = QRectF(rect()).center() - ink.center();
    p.drawText(origin, text);
}

TileGrid::TileGrid(QWidget* parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void TileGrid::add(BoardTile* tile)
{
    tile->setParent(this);
    // A tile starts with its own default size; the grid's size replaces it here, so tiles added
    // after setTileSize() match the earlier ones.
    tile->setNumberSize(m_size.numberSize);
    m_tiles.append(tile);
    place();
}

void TileGrid::setTileSize(const TileSize& size)
{
    if (m_size == size)
        return;
    m_size = size;
    for (BoardTile* tile : std::as_const(m_tiles))
        tile->setNumberSize(size.numberSize);
    place();
}

void TileGrid::setKeepNewest(bool keep)
{
    if (m_keepNewest == keep)
        return;
    m_keepNewest = keep;
    // Ignored lets the layout squeeze or stretch the grid whatever its size hint says, since in
    // this mode the height decides how many tiles show and not the other way round.
    setSizePolicy(QSizePolicy::Expanding, keep ? QSizePolicy::Ignored : QSizePolicy::Preferred);
    place();
}

// With the default sizes, 580 by 328 gives (328 + 20) / (96 + 20) = 3 rows of 3 columns, so 9
// tiles.
int TileGrid::capacityFor(const QSize& size) const
{
    // At least one row, cut at the bottom when even that does not fit.
    const int rows = std::max(1, (size.height() + kSpacing) / (m_size.height + kSpacing));
    return rows * columnsFor(size.width());
}

// A division rounded up, each tile counted with its gap. With a largest width of 180, a width of
// 580 gives 3 columns of exactly 180, and 600 gives 4 columns, which place() then makes 135 wide.
int TileGrid::columnsFor(int width) const
{
    // The fewest columns whose tiles are no wider than the largest width.
    const int columns = (width + kSpacing + m_size.maxWidth + kSpacing - 1) / (m_size.maxWidth + kSpacing);
    return std::max(1, columns);
}

QSize TileGrid::sizeHint() const
{
    return QSize(m_size.maxWidth, m_tiles.isEmpty() ? 0 : m_size.height);
}

void TileGrid::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    place();
}

void TileGrid::place()
{
    if (m_tiles.isEmpty()) {
        setMinimumHeight(0);
        return;
    }
    const int columns = columnsFor(width());
    const int tileWidth = std::max(1, (width() - kSpacing * (columns - 1)) / columns);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const int count = static_cast<int>(m_tiles.size());
    // Keeping the newest, the tiles before the last that fit stay hidden.
    const int first = m_keepNewest ? std::max(0, count - capacityFor(size())) : 0;
    for (int i = 0; i < count; ++i) {
        BoardTile* tile = m_tiles[i];
        if (i < first) {
            tile->hide();
            continue;
        }
        const int place = i - first;
        const int row = place / columns;
        const int column = place % columns;
        const int x = column * (tileWidth + kSpacing);
        // Right to left the same columns are mirrored, so the first tile stands at the right edge.
        const int left = rtl ? width() - x - tileWidth : x;
        tile->setGeometry(left, row * (m_size.height + kSpacing), tileWidth, m_size.height);
        // Needed both for a tile just given its parent, which Qt leaves hidden, and for one that
        // was hidden while the grid was smaller.
        tile->show();
    }
    if (m_keepNewest) {
        // A minimum taken from the rows would hold the grid open and defeat the cut to the given
        // height.
        setMinimumHeight(0);
        return;
    }
    const int rows = (count + columns - 1) / columns;
    // Seven tiles in 3 columns make 3 rows: 3 * 96 + 2 * 20 = 328. The columns depend on the width
    // alone, so the new height does not change the layout just made.
    setMinimumHeight(rows * m_size.height + (rows - 1) * kSpacing);
}

} // namespace pos
