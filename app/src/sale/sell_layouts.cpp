/*
 * Creates the three sell layouts behind the common SellLayout type, so callers can choose one
 * without depending on the concrete layout classes.
 */
#include "sale/sell_view.h"

#include "sale/classic_layout.h"
#include "sale/compact_layout.h"
#include "sale/photo_layout.h"

namespace pos {

SellLayout* makePhotoLayout(SellView& view, QWidget* parent)
{
    return new PhotoLayout(view, parent);
}

SellLayout* makeCompactLayout(SellView& view, QWidget* parent)
{
    return new CompactLayout(view, parent);
}

SellLayout* makeClassicLayout(SellView& view, QWidget* parent)
{
    return new ClassicLayout(view, parent);
}

} // namespace pos
