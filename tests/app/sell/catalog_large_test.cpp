#include "sell/catalog.h"

#include <gtest/gtest.h>

#include <string>

using namespace pos;

namespace {

// A catalog large enough to be built on several threads must come out as a
// single pass makes it: the same products in name order (ties in row order),
// the refused rows in row order, every index complete.
TEST(CatalogLargeTest, LargeCatalogIsBuiltAsOnePassWouldBuildIt)
{
    constexpr int kRows = 30000;
    CatalogRows rows;
    for (int i = 0; i < kRows; ++i) {
        Json p{{"id", "p" + std::to_string(i)},
               {"sku", "SKU-" + std::to_string(i)},
               // Many equal names: their order must stay the row order.
               {"name_ar", "منتج " + std::to_string(i % 97)},
               {"sale_price", i % 5000 == 17 ? "abc" : "3.25"},
               {"barcodes", {Json{{"code", "628" + std::to_string(200000 + i)}}}}};
        rows.products.push_back(std::move(p));
    }

    const Catalog catalog = Catalog::fromRows(rows);

    ASSERT_EQ(catalog.products().size(), kRows - 6);
    for (qsizetype i = 1; i < catalog.products().size(); ++i) {
        const Product& a = catalog.products()[i - 1];
        const Product& b = catalog.products()[i];
        ASSERT_LE(a.nameAr, b.nameAr);
        if (a.nameAr == b.nameAr) {
            ASSERT_LT(a.id.mid(1).toInt(), b.id.mid(1).toInt()) << "ties keep row order";
        }
    }
    QStringList refused;
    for (const RefusedRow& row : catalog.refusedRows())
        refused.append(row.id);
    EXPECT_EQ(refused, (QStringList{"p17", "p5017", "p10017", "p15017", "p20017", "p25017"}));
    for (int i : {0, 4999, 12345, kRows - 1}) {
        if (i % 5000 == 17)
            continue;
        const auto hit = catalog.lookup(QString::fromStdString("628" + std::to_string(200000 + i)));
        ASSERT_TRUE(hit) << i;
        EXPECT_EQ(hit->product.id, QString::fromStdString("p" + std::to_string(i)));
        ASSERT_TRUE(catalog.productById(hit->product.id));
    }
    EXPECT_EQ(catalog.search("sku-2999").size(), 11) << "SKU-2999 and SKU-29990 to SKU-29999";
}

} // namespace
