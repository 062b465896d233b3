#include "sale/sell_view.h"

namespace pos {

namespace {

class EmptyLayout : public SellLayout {
public:
    using SellLayout::SellLayout;
    void refresh() override {}
};

} // namespace

SellLayout* makePhotoLayout(SellView&, QWidget* parent)
{
    return new EmptyLayout(parent);
}

SellLayout* makeCompactLayout(SellView&, QWidget* parent)
{
    return new EmptyLayout(parent);
}

SellLayout* makeClassicLayout(SellView&, QWidget* parent)
{
    return new EmptyLayout(parent);
}

} // namespace pos
