#include "sale/sale_banners.h"

namespace pos {

SaleBanners::SaleBanners(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("sale-banners"));
}

} // namespace pos
