/*
 * Feeds single JSON rows to the fromRow readers of products, variants, batches, serials, customers
 * and categories, and checks the records that come out. The rows are loosely typed on purpose:
 * numbers arrive as text, text as numbers, and fields are null or absent. Readers that can turn a
 * row away return an empty optional, which is how archived rows drop out; batches, serials and
 * categories return a plain record. The derived answers, such as unit prices, labels and expiry,
 * are then asked of the record itself.
 */
#include "sell/batch.h"
#include "sell/category.h"
#include "sell/customer.h"
#include "sell/product.h"
#include "sell/serial_row.h"
#include "sell/variant.h"

#include <gtest/gtest.h>

namespace pos {
namespace {

Json row(const char* text)
{
    return Json::parse(text);
}

TEST(ProductRecord, VisibilityOnThisTill)
{
    struct Case {
        const char* name;
        const char* row;
        std::optional<QString> branch;
        bool sold;
    };
    // Only a real JSON false stops a sale; the text "false" does not. A branch list restricts only
    // when it has entries and the till has a branch, and numeric ids in it are compared as text,
    // so 7 matches "7".
    const Case cases[] = {
        {"plain", R"({"id":"p1"})", QStringLiteral("b1"), true},
        {"archived", R"({"id":"p1","archived_at":"2025-01-01"})", std::nullopt, false},
        {"sellable_false", R"({"id":"p1","sellable":false})", std::nullopt, false},
        {"sellable_text_false_counts_not", R"({"id":"p1","sellable":"false"})", std::nullopt, true},
        {"other_branch", R"({"id":"p1","available_branches":["b1","b2"]})", QStringLiteral("b3"), false},
        {"listed_branch", R"({"id":"p1","available_branches":["b1","b2"]})", QStringLiteral("b1"), true},
        {"no_branch_given", R"({"id":"p1","available_branches":["b1","b2"]})", std::nullopt, true},
        {"empty_branch_list", R"({"id":"p1","available_branches":[]})", QStringLiteral("b3"), true},
        {"numeric_branch_ids", R"({"id":"p1","available_branches":[7]})", QStringLiteral("7"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Product::fromRow(row(c.row), c.branch).has_value(), c.sold);
    }
}

TEST(ProductRecord, BranchPriceOverridesGeneralPrice)
{
    const Json r = row(R"({"id":"p1","sale_price":10,"branch_prices":{"b1":"9.50","b2":null,"b3":""}})");
    EXPECT_EQ(Product::fromRow(r, QStringLiteral("b1"))->salePrice, "9.50");
    // A null branch price counts as none and falls back to the general price, as does a branch
    // that is not listed.
    EXPECT_EQ(Product::fromRow(r, QStringLiteral("b2"))->salePrice, "10");
    EXPECT_EQ(Product::fromRow(r, QStringLiteral("b3"))->salePrice, "0");
    EXPECT_EQ(Product::fromRow(r, QStringLiteral("b9"))->salePrice, "10");
    EXPECT_EQ(Product::fromRow(r, std::nullopt)->salePrice, "10");
    // A row with no price at all still loads, with a price of 0.
    EXPECT_EQ(Product::fromRow(row(R"({"id":"p2"})"), std::nullopt)->salePrice, "0");
}

TEST(ProductRecord, ReadsLooselyTypedRow)
{
    const Json r = row(R"({
        "id": 42, "sku": "ab-1", "name_ar": "حليب", "name_en": "", "type": "stocked",
        "is_weighted": "true", "high_salt": true, "calories": "120", "caffeine_mg": 80.9,
        "prep_time_min": "soon", "tax_category": "Z", "tax_rate": "15", "exemption_code": "VATEX-1",
        "barcodes": [{"code": 6281000}, "junk", {"code": "B2", "unitId": "box", "variantId": null}],
        "units": [{"unitId": "box", "factor": 12}], "allergens": ["milk", 3]
    })");
    // Ids, codes and factors become text whatever their JSON type. Flags need a real boolean, so
    // is_weighted given as text stays false. Whole-number fields accept numeric text and cut off
    // fractions (80.9 gives 80), while text that is no number leaves them unset.
    const auto p = Product::fromRow(r, std::nullopt);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->id, "42");
    EXPECT_EQ(p->nameEn, QString());
    EXPECT_EQ(p->name(false), QStringLiteral("حليب"));
    EXPECT_EQ(p->tracking, "none");
    EXPECT_FALSE(p->isWeighted);
    EXPECT_TRUE(p->highSalt);
    EXPECT_EQ(p->calories, 120);
    EXPECT_EQ(p->caffeineMg, 80);
    EXPECT_EQ(p->prepTimeMin, std::nullopt);
    EXPECT_EQ(p->tax.category(), TaxCategory::Z);
    // Category Z forces the rate to 0, so the 15 in the row is ignored.
    EXPECT_EQ(p->tax.percent(), "0");
    EXPECT_EQ(p->tax.exemptionCode(), QStringLiteral("VATEX-1"));
    // The entry that is not an object is skipped and not kept as a blank, so B2 moves up to index
    // 1.
    ASSERT_EQ(p->barcodes.size(), 2);
    EXPECT_EQ(p->barcodes[0].code, "6281000");
    EXPECT_EQ(p->barcodes[0].unitId, std::nullopt);
    EXPECT_EQ(p->barcodes[1].unitId, QStringLiteral("box"));
    EXPECT_EQ(p->barcodes[1].variantId, std::nullopt);
    EXPECT_EQ(p->units[0].factor, "12");
    EXPECT_EQ(p->allergens, QStringList({"milk", "3"}));
}

TEST(ProductRecord, Tracking)
{
    // An IMEI is one kind of serial tracking; batch tracking excludes it.
    const auto imei = Product::fromRow(row(R"({"tracking":"imei"})"), std::nullopt);
    EXPECT_TRUE(imei->serialTracked());
    EXPECT_FALSE(imei->batchTracked());
    const auto batch = Product::fromRow(row(R"({"tracking":"batch"})"), std::nullopt);
    EXPECT_TRUE(batch->batchTracked());
    EXPECT_FALSE(batch->serialTracked());
}

TEST(ProductRecord, PriceForUnit)
{
    const auto p = Product::fromRow(row(R"({"sale_price":"4.50","base_unit_id":"pc","units":[
        {"unitId":"box","factor":"12"},{"unitId":"third","factor":"0.333"},{"unitId":"pack","factor":"6","salePrice":"25"}]})"),
                                    std::nullopt);
    struct Case {
        std::optional<QString> unit;
        QString price;
    };
    // A unit without its own price costs base price times factor, rounded to two places: 4.50 * 12
    // = 54.00 and 4.50 * 0.333 = 1.4985, so 1.50. The pack's own price wins over 6 * 4.50 = 27.00
    // and is returned as written, without added decimals. An unknown unit falls back to the base
    // price.
    const Case cases[] = {
        {std::nullopt, "4.50"}, {QStringLiteral("pc"), "4.50"}, {QStringLiteral("box"), "54.00"},
        {QStringLiteral("third"), "1.50"}, {QStringLiteral("pack"), "25"}, {QStringLiteral("crate"), "4.50"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.unit.value_or("none").toStdString());
        EXPECT_EQ(p->priceFor(c.unit), c.price);
    }
}

TEST(VariantRecord, Label)
{
    // Blank attribute values are left out, so no dangling separator appears. The rest are joined
    // in the order of the row, and the SKU stands in when there are no attributes.
    EXPECT_EQ(Variant::fromRow(row(R"({"sku":"V1","attributes":{"size":"L","colour":" "}})"))->label(), "L");
    EXPECT_EQ(Variant::fromRow(row(R"({"sku":"V1","attributes":{"size":"L","colour":"Red"}})"))->label(), "L / Red");
    EXPECT_EQ(Variant::fromRow(row(R"({"sku":"V1"})"))->label(), "V1");
    EXPECT_FALSE(Variant::fromRow(row(R"({"sku":"V1","archived_at":"x"})")));
}

TEST(BatchRecord, ExpiryIsTheDay)
{
    const Batch b = Batch::fromRow(row(R"({"id":"b","expiry_date":"2025-03-31T00:00:00Z"})"));
    // The time part is cut off, and dates are then compared by day: the batch is still good on its
    // expiry day and expired the day after. A batch without a date does not expire.
    EXPECT_EQ(b.expiry, QStringLiteral("2025-03-31"));
    EXPECT_FALSE(b.expiredOn("2025-03-31"));
    EXPECT_TRUE(b.expiredOn("2025-04-01"));
    EXPECT_FALSE(Batch::fromRow(row(R"({"id":"b"})")).expiredOn("2999-01-01"));
}

TEST(SerialRowRecord, StatusAndMatching)
{
    const SerialRow r = SerialRow::fromRow(row(R"({"serial":"S1","imei":"356938035643809"})"));
    // A row without a status counts as in stock.
    EXPECT_EQ(r.status, "in_stock");
    EXPECT_TRUE(r.matches("356938035643809"));
    EXPECT_TRUE(r.matches("S1"));
    // Serials are matched with case, unlike SKUs in the catalog.
    EXPECT_FALSE(r.matches("s1"));
}

TEST(CustomerRecord, StandardInvoice)
{
    struct Case {
        const char* name;
        const char* row;
        bool canTake;
        std::optional<QString> cr;
    };
    // A standard invoice needs the kind to be business and either a VAT number that is not blank
    // or a CRN. The scheme is matched in any case and the id is trimmed. crNumber looks only at
    // the scheme and id, so an individual can have one and still be refused the invoice.
    const Case cases[] = {
        {"crn_lower_case_trimmed",
         R"({"kind":"business","vat_number":"  ","other_id_scheme":"crn","other_id":" 1010 "})", true,
         QStringLiteral("1010")},
        {"other_scheme", R"({"kind":"business","vat_number":"  ","other_id_scheme":"MOM","other_id":"1010"})", false,
         std::nullopt},
        {"vat_number", R"({"kind":"business","vat_number":"300000000000003"})", true, std::nullopt},
        {"individual", R"({"kind":"individual","vat_number":"300000000000003","other_id_scheme":"CRN","other_id":"1"})",
         false, QStringLiteral("1")},
        {"empty_kind", R"({"kind":"","vat_number":"300000000000003"})", false, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto customer = Customer::fromRow(row(c.row));
        ASSERT_TRUE(customer);
        EXPECT_EQ(customer->canTakeStandardInvoice(), c.canTake);
        EXPECT_EQ(customer->crNumber(), c.cr);
    }
}

TEST(CustomerRecord, RoundTripOfHeldCartForm)
{
    const auto c = Customer::fromRow(row(
        R"({"id":"c1","code":"C-1","kind":"business","name_ar":"شركة","name_en":"","phone":null,"blocked_at":"2025-01-01","price_list_id":"pl"})"));
    ASSERT_TRUE(c);
    EXPECT_TRUE(c->blocked);
    EXPECT_EQ(c->name(false), QStringLiteral("شركة"));
    const Json j = c->toJson();
    // Compared as text, so the key order counts too, and unset fields are written as null, not
    // left out.
    EXPECT_EQ(j.dump(), R"({"id":"c1","code":"C-1","kind":"business","name_ar":"شركة","name_en":"","phone":null,"vat_number":null,"credit_limit":null,"other_id_scheme":null,"other_id":null,"price_list_id":"pl"})");
    const auto back = Customer::fromRow(j);
    // The block is not part of the written form, so a customer read back from it comes out
    // unblocked.
    EXPECT_FALSE(back->blocked);
    EXPECT_EQ(back->priceListId, QStringLiteral("pl"));
    // The archive mark need not be a date; the number 1 is enough to drop the row.
    EXPECT_FALSE(Customer::fromRow(row(R"({"id":"c2","archived_at":1})")));
}

TEST(CategoryRecord, SortDefaultsToZero)
{
    // The fraction is cut off, not rounded: 3.7 gives 3.
    EXPECT_EQ(Category::fromRow(row(R"({"id":"c","sort":3.7})")).sort, 3);
    EXPECT_EQ(Category::fromRow(row(R"({"id":"c"})")).sort, 0);
}

} // namespace
} // namespace pos
