#include "sale/product_tiles.h"

#include <QEvent>

namespace pos {

namespace {

constexpr int kMaxTileWidth = 176;
constexpr int kTileHeight = 200;
constexpr int kTileGap = 14;
constexpr int kRowHeight = 72;
// The grid's own gap between cards.
constexpr int kGridGap = 8;

} // namespace

ProductTiles::ProductTiles(Form form, QWidget* parent)
    : T1ProductGrid(parent)
    , m_form(form)
{
    fit();
}

bool ProductTiles::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::Resize)
        fit();
    return T1ProductGrid::viewportEvent(event);
}

void ProductTiles::fit()
{
    const int w = std::max(1, viewport()->width());
    if (m_form == Form::list) {
        setCardSize(QSize(std::max(1, w - kGridGap), kRowHeight));
        return;
    }
    // As many columns as tiles of at most the maximum width fill; the grid
    // then shares the width out among them.
    const int columns = std::max(1, (w + kMaxTileWidth + kTileGap - 1) / (kMaxTileWidth + kTileGap));
    const int minimum = std::max(1, (w - (columns - 1) * kGridGap) / columns - 1);
    setCardSize(QSize(minimum, kTileHeight));
}

} // namespace pos
