/*
 * Generates a catalog purely from each product's index, so the same count gives the same catalog
 * on every run.
 */
#include "support/big_catalog.h"

namespace pos::bench {

QString barcodeOf(int i)
{
    // Ten padded digits hold any non-negative int, so the code is 13 characters: 42 gives
    // 6290000000042.
    return QStringLiteral("629%1").arg(i, 10, 10, QLatin1Char('0'));
}

Catalog bigCatalog(int products)
{
    CatalogParts parts;
    for (int c = 0; c < 20; ++c)
        parts.categories.append({QStringLiteral("c%1").arg(c), QStringLiteral("قسم %1").arg(c), QStringLiteral("Aisle %1").arg(c), c});
    parts.products.reserve(products);
    for (int i = 0; i < products; ++i) {
        Product p;
        p.id = QStringLiteral("p%1").arg(i);
        p.sku = QStringLiteral("SKU%1").arg(i, 6, 10, QLatin1Char('0'));
        p.nameAr = QStringLiteral("منتج رقم %1").arg(i, 6, 10, QLatin1Char('0'));
        p.nameEn = QStringLiteral("Product %1").arg(i, 6, 10, QLatin1Char('0'));
        p.type = QStringLiteral("stocked");
        p.tracking = QStringLiteral("none");
        // Prices cycle from 1.50 to 90.50: product 89 costs 90.50 and product 90 costs 1.50 again.
        p.salePrice = QStringLiteral("%1.50").arg(i % 90 + 1);
        // The 20 must match the categories made above; product 45 falls in c5.
        p.categoryId = QStringLiteral("c%1").arg(i % 20);
        p.barcodes = {{barcodeOf(i), std::nullopt, std::nullopt}};
        parts.products.append(p);
    }
    return Catalog(std::move(parts));
}

} // namespace pos::bench
