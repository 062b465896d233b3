#include "sell/catalog.h"

#include <gtest/gtest.h>

#include <optional>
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

// The indexes of a catalog built on several threads: where codes repeat the
// later product in catalog order wins, as with a small catalog; SKUs are
// case-blind; a barcode gives its own unit; names outside Latin and Arabic
// are lowered for the search like any other.
TEST(CatalogLargeTest, LargeCatalogIndexesFindWhatASmallOneFinds)
{
    constexpr int kRows = 20000;
    CatalogRows rows;
    for (int i = 0; i < kRows; ++i) {
        const std::string n = std::to_string(i);
        rows.products.push_back(Json{{"id", "p" + n},
                                     {"sku", "SKU-" + n},
                                     {"name_ar", "منتج " + n},
                                     {"sale_price", "2.00"},
                                     {"barcodes", {Json{{"code", "628" + n}}, Json{{"code", "BOX" + n}, {"unitId", "box"}}}}});
    }
    // The same codes on a product sorted first and on one sorted last, far
    // apart in the rows and in catalog order.
    rows.products.push_back(Json{{"id", "dup"}, {"sku", "DUP-1"}, {"name_ar", "ي آخر"}, {"sale_price", "1"},
                                 {"barcodes", {Json{{"code", "DUPCODE"}}}}});
    rows.products.insert(rows.products.begin() + 5,
                         Json{{"id", "dup"}, {"sku", "dup-1"}, {"name_ar", "ا أول"}, {"sale_price", "1"},
                              {"barcodes", {Json{{"code", "DUPCODE"}}}}});
    rows.products.push_back(Json{{"id", "foreign"}, {"sku", "ÄPFEL-1"}, {"name_ar", "تفاح"}, {"name_en", "Grüner ÄPFEL"},
                                 {"sale_price", "1"}});

    const Catalog catalog = Catalog::fromRows(rows);
    ASSERT_EQ(catalog.products().size(), kRows + 3);
    ASSERT_EQ(catalog.products().front().nameAr, "ا أول");
    ASSERT_EQ(catalog.products().back().nameAr, "ي آخر");

    struct Case {
        const char* code;
        const char* product; // nullptr: nothing
        const char* name;
        std::optional<QString> unit;
    };
    const Case cases[] = {
        {"6280", "p0", nullptr, std::nullopt},
        {"62819999", "p19999", nullptr, std::nullopt},
        {"BOX12345", "p12345", nullptr, QStringLiteral("box")},
        {"sku-777", "p777", nullptr, std::nullopt},
        {"SKU-777", "p777", nullptr, std::nullopt},
        {"DUPCODE", "dup", "ي آخر", std::nullopt},
        {"Dup-1", "dup", "ي آخر", std::nullopt},
        {"äpfel-1", "foreign", nullptr, std::nullopt},
        {"628", nullptr, nullptr, std::nullopt},
        {"SKU-20000", nullptr, nullptr, std::nullopt},
        {"BOX", nullptr, nullptr, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto hit = catalog.lookup(QString::fromUtf8(c.code));
        if (!c.product) {
            EXPECT_FALSE(hit) << c.code;
            continue;
        }
        ASSERT_TRUE(hit) << c.code;
        EXPECT_EQ(hit->product.id, QString::fromUtf8(c.product)) << c.code;
        if (c.name) {
            EXPECT_EQ(hit->product.nameAr, QString::fromUtf8(c.name)) << c.code;
        }
        EXPECT_EQ(hit->unitId, c.unit) << c.code;
    }

    ASSERT_TRUE(catalog.productById("dup"));
    EXPECT_EQ(catalog.productById("dup")->nameAr, "ي آخر") << "the later of two rows with one id";
    ASSERT_TRUE(catalog.productById("p4321"));
    EXPECT_EQ(catalog.productById("p4321")->sku, "SKU-4321");
    EXPECT_FALSE(catalog.productById("p"));
    EXPECT_FALSE(catalog.productById(""));

    const QList<Product> foreign = catalog.search(QStringLiteral("grüner äpfel"));
    ASSERT_EQ(foreign.size(), 1);
    EXPECT_EQ(foreign.front().id, "foreign");
    EXPECT_EQ(catalog.search(QStringLiteral("äpfel-")).size(), 1) << "a lowered SKU prefix";
    EXPECT_EQ(catalog.search(QStringLiteral("منتج 1999")).size(), 11) << "1999 and 19990 to 19999";
}

} // namespace
