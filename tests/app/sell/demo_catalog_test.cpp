// The demo back office's catalog is what a newcomer rings up first: every
// row must be sold, and the barcodes and scale labels the demo names must
// find their products.

#include "sell/catalog.h"

#include "fake_back_office/fake_back_office_state.h"

#include <gtest/gtest.h>

namespace pos {
namespace {

// Seeds a fake back office and copies its JSON rows into a CatalogRows, so the test reads the demo
// data through the same Catalog::fromRows that the price list tests use. The state is local, and
// only the finished catalog leaves the function.
Catalog demoCatalog()
{
    test::FakeBackOfficeState state;
    state.seedDemo();
    state.seedDemoCatalog(QStringLiteral("127.0.0.1:9100"));
    CatalogRows rows;
    for (const auto& row : state.sync.catalog.value(QStringLiteral("products")))
        rows.products.push_back(row.json);
    for (const auto& row : state.sync.catalog.value(QStringLiteral("categories")))
        rows.categories.push_back(row.json);
    for (const auto& row : state.sync.catalog.value(QStringLiteral("units")))
        rows.units.push_back(row.json);
    return Catalog::fromRows(rows);
}

TEST(DemoCatalog, EveryRowIsSoldAndTheNamedCodesFindTheirProducts)
{
    const Catalog catalog = demoCatalog();
    // A row that fromRows turns down would show here, and the two counts below would then catch
    // rows that went missing without being refused.
    EXPECT_TRUE(catalog.refusedRows().isEmpty());
    EXPECT_EQ(catalog.products().size(), 8);
    EXPECT_EQ(catalog.categories().size(), 3);

    const auto water = catalog.lookup(QStringLiteral("6281007000014"));
    ASSERT_TRUE(water);
    EXPECT_EQ(water->product.id, QStringLiteral("p-water"));
    EXPECT_FALSE(water->weighed);

    // 2 + SKU 10001 + 1250 g + check digit.
    const auto tomatoes = catalog.lookup(QStringLiteral("2010001012504"));
    ASSERT_TRUE(tomatoes);
    EXPECT_EQ(tomatoes->product.id, QStringLiteral("p-tomato"));
    EXPECT_TRUE(tomatoes->weighed);
    // The weight is optional, so it has to be present before the next line dereferences it.
    ASSERT_TRUE(tomatoes->kg);
    // 1250 g comes back as text in kilograms with three decimals, so the trailing zero is part of
    // the expected value.
    EXPECT_EQ(*tomatoes->kg, QStringLiteral("1.250"));
}

TEST(DemoCatalog, TheTillIsSetToTheGivenReceiptPrinter)
{
    test::FakeBackOfficeState state;
    state.seedDemoCatalog(QStringLiteral("127.0.0.1:9100"));
    const auto& printer = state.extraSettings["device"]["settings"]["printers"][0];
    EXPECT_EQ(printer["role"], "receipt");
    EXPECT_EQ(printer["kind"], "network");
    EXPECT_EQ(printer["address"], "127.0.0.1:9100");

    // A second, untouched state is needed because the first already holds a device entry. Seeding
    // without an address must not write one.
    test::FakeBackOfficeState plain;
    plain.seedDemoCatalog();
    EXPECT_FALSE(plain.extraSettings.contains("device"));
}

} // namespace
} // namespace pos
