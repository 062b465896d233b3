/*
 * Builds catalogs from small sets of JSON rows and checks what Catalog::fromRows keeps, refuses
 * and orders, then what can be found in the result. Building comes first and decides much of the
 * rest: products are put in name order, and that order settles which of two equal codes wins and
 * what a limited search returns. Scans go through lookup, typed text through search and
 * searchCustomers, while batches, variants and serials are asked for by product id. Rows that are
 * archived or belong to another branch are gone before any lookup.
 */
#include "sell/catalog.h"

#include <gtest/gtest.h>

namespace pos {
namespace {

// Turns a JSON array into the separate rows that CatalogRows holds.
std::vector<Json> rowsOf(const char* text)
{
    std::vector<Json> out;
    for (const auto& r : Json::parse(text))
        out.push_back(r);
    return out;
}

// Reduces products to their ids, in order, so one comparison checks both content and sequence.
QStringList idsOf(const QList<Product>& products)
{
    QStringList out;
    for (const auto& p : products)
        out.append(p.id);
    return out;
}

// A weight label: prefix 21, item code 00123, 1.234 kg, check digit 3.
const QString kLabel = QStringLiteral("2100123012343");

TEST(CatalogBuild, OrdersAndFilters)
{
    CatalogRows rows;
    rows.branchId = QStringLiteral("b1");
    // p3 and p2 share a name, so p3 stays first by row order. The names of px and py would sort to
    // the front, so they would show up at once if the archive or branch filter failed.
    rows.products = rowsOf(R"([
        {"id":"p3","name_ar":"ب","category_id":"c1"},
        {"id":"p1","name_ar":"أ","category_id":"c2"},
        {"id":"p2","name_ar":"ب","category_id":"c1"},
        {"id":"px","name_ar":"ا","archived_at":"x","category_id":"c9"},
        {"id":"py","name_ar":"ا","available_branches":["b2"],"category_id":"c8"}])");
    // c1 and c2 have equal sort values, so the name decides. A category stays only if a kept
    // product uses it: c9 belongs just to the archived px, and c3 to nothing.
    rows.categories = rowsOf(R"([
        {"id":"c1","name_ar":"ي","sort":1},{"id":"c2","name_ar":"ب","sort":1},
        {"id":"c9","name_ar":"unused"},{"id":"c3","name_ar":"none"}])");
    rows.customers = rowsOf(R"([{"id":"k2","name_ar":"ب"},{"id":"k1","name_ar":"أ"},{"id":"k3","archived_at":1}])");
    // The id kg comes twice, and the later row replaces the earlier one.
    rows.units = rowsOf(R"([{"id":"kg","name_ar":"كغ","name_en":"kg"},{"id":"box","name_ar":"صندوق"},
                           {"id":"kg","name_ar":"كيلو","name_en":""}])");
    rows.reasons = rowsOf(R"([{"id":"r1","kind":"drawer"},{"id":"r2","archived_at":"x"}])");
    // Only a real false switches a promotion off, so 3 with the text "false" stays beside 1, while
    // 2 and the archived 4 go.
    rows.promotions = rowsOf(R"([{"id":1},{"id":2,"active":false},{"id":3,"active":"false"},{"id":4,"archived_at":"x"}])");

    const Catalog c = Catalog::fromRows(rows);
    EXPECT_EQ(idsOf(c.products()), QStringList({"p1", "p3", "p2"}));
    ASSERT_EQ(c.categories().size(), 2);
    EXPECT_EQ(c.categories()[0].id, "c2");
    EXPECT_EQ(c.categories()[1].id, "c1");
    ASSERT_EQ(c.customers().size(), 2);
    EXPECT_EQ(c.customers()[0].id, "k1");
    EXPECT_EQ(c.reasons().size(), 1);
    EXPECT_EQ(c.promotions().size(), 2u);
    EXPECT_EQ(c.unitName(QStringLiteral("kg"), true), QStringLiteral("كيلو"));
    EXPECT_EQ(c.unitName(QStringLiteral("kg"), false), QString(""));
    // A unit with no English name answers with its Arabic one.
    EXPECT_EQ(c.unitName(QStringLiteral("box"), false), QStringLiteral("صندوق"));
    EXPECT_EQ(c.unitName(std::nullopt, true), std::nullopt);
    EXPECT_EQ(c.unitName(QStringLiteral("none"), true), std::nullopt);
    EXPECT_TRUE(Catalog::empty().isEmpty());
    EXPECT_FALSE(Catalog::empty().lookup("1"));
}

// A row the till could not sell by is left out at load and reported; the
// rest of the page loads.
TEST(CatalogBuild, RowsWithNumbersThatAreNotDecimalsAreRefused)
{
    CatalogRows rows;
    rows.branchId = QStringLiteral("b1");
    // Each bad row breaks one rule. Prices, rates and factors must be plain decimals, so "15%" and
    // "1,5" fail, while JSON numbers such as 7.25 pass. Categories Z, E and O need an exemption
    // code that is not blank. The zero_rated row passes with the rate "none" because its category
    // fixes the rate at 0.
    rows.products = rowsOf(R"([
        {"id":"ok","name_ar":"1","sale_price":"12.50","tax_rate":"15","units":[{"unitId":"box","factor":"6"}]},
        {"id":"price","name_ar":"2","sale_price":"ten"},
        {"id":"rate","name_ar":"3","sale_price":"1","tax_rate":"15%"},
        {"id":"factor","name_ar":"4","sale_price":"1","units":[{"unitId":"box","factor":"six"}]},
        {"id":"unit_price","name_ar":"5","sale_price":"1","units":[{"unitId":"box","factor":"6","salePrice":"1,5"}]},
        {"id":"branch","name_ar":"6","sale_price":"1","branch_prices":{"b1":"n/a"}},
        {"id":"zero_rated","name_ar":"7","sale_price":"1","tax_category":"Z","tax_rate":"none","exemption_code":"VATEX-SA-32"},
        {"id":"zero_no_code","name_ar":"10","sale_price":"1","tax_category":"Z"},
        {"id":"exempt_blank_code","name_ar":"11","sale_price":"1","tax_category":"E","exemption_code":" "},
        {"id":"outside_null_code","name_ar":"12","sale_price":"1","tax_category":"O","exemption_code":null},
        {"id":"priced_unit","name_ar":"8","sale_price":"1","units":[{"unitId":"box","factor":"","salePrice":"5"}]},
        {"id":"number","name_ar":"9","sale_price":7.25,"tax_rate":5}])");
    // One bad variant is refused alone; its product and the good variant stay.
    rows.variants = rowsOf(R"([{"id":"v1","product_id":"ok","sku":"A","sale_price":"13"},
                               {"id":"v2","product_id":"ok","sku":"B","sale_price":"thirteen"}])");
    const Catalog c = Catalog::fromRows(rows);
    EXPECT_EQ(idsOf(c.products()), QStringList({"ok", "zero_rated", "priced_unit", "number"}));
    // Refusals keep row order, with products ahead of variants. The reason names the field and the
    // raw value, and for a unit also its id. A bad branch price is reported as sale_price, since
    // it is the price in effect on this till.
    const QList<RefusedRow> refused = {
        {"products", "price", "sale_price: ten"},
        {"products", "rate", "tax_rate: 15%"},
        {"products", "factor", "units[box].factor: six"},
        {"products", "unit_price", "units[box].salePrice: 1,5"},
        {"products", "branch", "sale_price: n/a"},
        {"products", "zero_no_code", "exemption_code: missing for Z"},
        {"products", "exempt_blank_code", "exemption_code: missing for E"},
        {"products", "outside_null_code", "exemption_code: missing for O"},
        {"variants", "v2", "sale_price: thirteen"},
    };
    EXPECT_EQ(c.refusedRows(), refused);
    EXPECT_EQ(c.variantsOf("ok").size(), 1);
    // What is kept sells at the counter.
    for (const Product& p : c.products()) {
        SCOPED_TRACE(p.id.toStdString());
        // Asking for box also reaches products that have no such unit; those must still give a
        // price and not throw.
        EXPECT_NO_THROW(c.priceOf(p.id, std::nullopt, "2025-03-05", {}, Dec::one(), QStringLiteral("box"), std::nullopt));
        EXPECT_NO_THROW(TaxSpec(p.tax).key());
    }
}

class CatalogLookup : public ::testing::Test {
protected:
    // No branch is set here, so lookup tests are not affected by branch filtering.
    static Catalog make(const char* products, const char* variants = "[]")
    {
        CatalogRows rows;
        rows.products = rowsOf(products);
        rows.variants = rowsOf(variants);
        return Catalog::fromRows(rows);
    }
};

TEST_F(CatalogLookup, ScanOrder)
{
    // The codes clash on purpose: 628100 is the barcode of one product and the SKU of another, and
    // cap-blue is both a variant SKU and the SKU of twin.
    const Catalog c = make(R"([
        {"id":"bar","name_ar":"1","sku":"X","barcodes":[{"code":"628100"},{"code":"BOX1","unitId":"box"}]},
        {"id":"sku","name_ar":"2","sku":"628100"},
        {"id":"cap","name_ar":"3","sku":"Cap-9"},
        {"id":"gone","name_ar":"4","sku":"G","archived_at":"x"},
        {"id":"twin","name_ar":"5","sku":"CAP-BLUE"}])",
                           R"([{"id":"v1","product_id":"cap","sku":"CAP-RED"},{"id":"v2","product_id":"gone","sku":"G-RED"},
                               {"id":"v3","product_id":"cap","sku":"cap-blue"}])");
    struct Case {
        const char* name;
        QString code;
        std::optional<QString> product;
        std::optional<QString> unit;
        std::optional<QString> variant;
    };
    // A barcode wins over another product's SKU, and a variant SKU wins over a product SKU.
    // Barcodes are matched with case and SKUs without. A variant whose product is not sold gives
    // no hit, although its own row is fine.
    const Case cases[] = {
        {"blank", QStringLiteral("   "), std::nullopt, std::nullopt, std::nullopt},
        {"trimmed_barcode", QStringLiteral(" 628100 "), QStringLiteral("bar"), std::nullopt, std::nullopt},
        {"barcode_with_unit", QStringLiteral("BOX1"), QStringLiteral("bar"), QStringLiteral("box"), std::nullopt},
        {"barcode_case_sensitive", QStringLiteral("box1"), std::nullopt, std::nullopt, std::nullopt},
        {"variant_sku_any_case", QStringLiteral("cap-red"), QStringLiteral("cap"), std::nullopt, QStringLiteral("v1")},
        {"variant_of_unsold_product", QStringLiteral("G-RED"), std::nullopt, std::nullopt, std::nullopt},
        {"product_sku_any_case", QStringLiteral("CAP-9"), QStringLiteral("cap"), std::nullopt, std::nullopt},
        {"variant_sku_before_another_products_sku", QStringLiteral("CAP-BLUE"), QStringLiteral("cap"), std::nullopt,
         QStringLiteral("v3")},
        {"unknown", QStringLiteral("nothing"), std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        const auto hit = c.lookup(k.code);
        // Stops the test on a mismatch, because the lines below read through the optional on both
        // sides.
        ASSERT_EQ(hit.has_value(), k.product.has_value());
        if (!hit)
            continue;
        EXPECT_EQ(hit->product.id, *k.product);
        EXPECT_EQ(hit->unitId, k.unit);
        EXPECT_EQ(hit->variantId, k.variant);
        EXPECT_FALSE(hit->weighed);
    }
}

// The label 2100123012343 splits into 21, 00123, 01234 and 3. The weight digits 01234 are grams,
// giving 1.234 kg. The check digit follows the EAN-13 rule: 10 + 3 * 9 = 37, and 3 more makes 40.
TEST_F(CatalogLookup, WeightLabelFindsItemCodeInOrder)
{
    struct Case {
        const char* name;
        const char* products;
        std::optional<QString> found;
        bool weighed;
    };
    // The first four cases drop the winner of the case before or let it compete, which shows the
    // order: SKU 00123, SKU 123, barcode 00123, barcode 123. When the whole label is itself a
    // known code it is an ordinary scan, and as a barcode it wins over the item code inside it.
    const Case cases[] = {
        {"sku_with_zeros", R"([{"id":"a","sku":"00123"},{"id":"b","sku":"123"},{"id":"c","barcodes":[{"code":"00123"}]}])",
         QStringLiteral("a"), true},
        {"sku_without_zeros", R"([{"id":"b","sku":"123"},{"id":"c","barcodes":[{"code":"00123"}]}])", QStringLiteral("b"),
         true},
        {"barcode_with_zeros", R"([{"id":"c","barcodes":[{"code":"00123"}]},{"id":"d","barcodes":[{"code":"123"}]}])",
         QStringLiteral("c"), true},
        {"barcode_without_zeros", R"([{"id":"d","barcodes":[{"code":"123"}]}])", QStringLiteral("d"), true},
        {"whole_label_as_sku", R"([{"id":"e","sku":"2100123012343"}])", QStringLiteral("e"), false},
        {"whole_label_as_barcode_wins",
         R"([{"id":"a","sku":"00123"},{"id":"f","barcodes":[{"code":"2100123012343"}]}])", QStringLiteral("f"), false},
        {"nothing", R"([{"id":"z","sku":"999"}])", std::nullopt, false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        const auto hit = make(k.products).lookup(kLabel);
        ASSERT_EQ(hit.has_value(), k.found.has_value());
        if (!hit)
            continue;
        EXPECT_EQ(hit->product.id, *k.found);
        EXPECT_EQ(hit->weighed, k.weighed);
        // The weight is set only when the label was really read as a weight label.
        EXPECT_EQ(hit->kg, k.weighed ? std::optional(QStringLiteral("1.234")) : std::nullopt);
        // This kind of label carries a weight, so no price comes with the hit.
        EXPECT_EQ(hit->price, std::nullopt);
    }
}

TEST_F(CatalogLookup, DuplicateCodesGoToTheLaterProductInCatalogOrder)
{
    // The rows are in reverse of name order: z is first here but sorts last. It therefore wins
    // both codes, which shows that catalog order counts and not row order. The SKUs S and s are
    // one code, since case is ignored.
    const Catalog c = make(R"([{"id":"z","name_ar":"ز","sku":"S","barcodes":[{"code":"1"}]},
                              {"id":"a","name_ar":"أ","sku":"s","barcodes":[{"code":"1"}]}])");
    EXPECT_EQ(c.lookup("1")->product.id, "z");
    EXPECT_EQ(c.lookup("S")->product.id, "z");
}

TEST_F(CatalogLookup, Search)
{
    const Catalog c = make(R"([
        {"id":"milk","name_ar":"حليب","name_en":"Milk","category_id":"dairy"},
        {"id":"mil","name_ar":"شيء","sku":"MIL-1","barcodes":[{"code":"6281"}]},
        {"id":"mid","name_ar":"ص","sku":"XMIL"},
        {"id":"bar","name_ar":"ع","barcodes":[{"code":"99628"}]}])");
    // The query is trimmed and matched without case. It finds the name Milk and the SKU MIL-1, but
    // not XMIL, because a SKU must begin with the query.
    EXPECT_EQ(idsOf(c.search(" mil ")), QStringList({"milk", "mil"}));
    // Barcodes also match only from the start, so 6281 is found and 99628 is not.
    EXPECT_EQ(idsOf(c.search("628")), QStringList({"mil"}));
    EXPECT_EQ(idsOf(c.search("حلي")), QStringList({"milk"}));
    EXPECT_EQ(idsOf(c.search("", QStringLiteral("dairy"))), QStringList({"milk"}));
    // The category narrows the text match; both must hold.
    EXPECT_TRUE(c.search("mil", QStringLiteral("bakery")).isEmpty());
    EXPECT_EQ(c.search("").size(), 4);
    // The third argument caps the number of results.
    EXPECT_EQ(c.search("", std::nullopt, 2).size(), 2);
    // Control characters in a pasted query are searched as typed.
    EXPECT_TRUE(c.search(QStringLiteral("mi\x01l")).isEmpty());
    EXPECT_TRUE(c.search(QString(QChar(0)) + "m").isEmpty());
}

TEST_F(CatalogLookup, SearchStopsAtLimitInNameOrder)
{
    // Names count down from "item 2000" to "item 1701", so name order is the reverse of row order.
    // All the numbers have four digits, which makes text order equal to number order.
    std::string rows = "[";
    for (int i = 0; i < 300; ++i)
        rows += (i ? "," : "") + std::string(R"({"id":"p)") + std::to_string(i) + R"(","name_ar":"item )" +
                std::to_string(2000 - i) + R"("})";
    rows += "]";
    const auto found = make(rows.c_str()).search("item");
    // Without a limit argument the search stops at 200. The smallest name, 1701, belongs to p299,
    // and the 200th, 1900, to p100. Taking the first 200 rows and sorting them afterwards would
    // give other products.
    ASSERT_EQ(found.size(), 200);
    EXPECT_EQ(found.first().id, "p299");
    EXPECT_EQ(found.last().id, "p100");
}

TEST(CatalogBatches, FirstExpiryFirstOut)
{
    CatalogRows rows;
    rows.products = rowsOf(R"([{"id":"p","tracking":"batch"}])");
    rows.batches = rowsOf(R"([{"id":"none","product_id":"p"},{"id":"mar","product_id":"p","expiry_date":"2025-03-01"},
                             {"id":"jan","product_id":"p","expiry_date":"2025-01-10"}])");
    const Catalog c = Catalog::fromRows(rows);
    // The list holds expired batches too, sorted by expiry with undated ones last; the date
    // matters only to fefo.
    ASSERT_EQ(c.batchesOf("p").size(), 3);
    EXPECT_EQ(c.batchesOf("p")[0].id, "jan");
    EXPECT_EQ(c.batchesOf("p")[2].id, "none");
    // The first batch not yet expired on the given day is taken: jan is past in February, mar
    // still counts on 1 March itself, and from 2 March only the undated batch is left.
    EXPECT_EQ(c.fefo("p", "2025-02-01")->id, "mar");
    EXPECT_EQ(c.fefo("p", "2025-03-01")->id, "mar");
    EXPECT_EQ(c.fefo("p", "2025-03-02")->id, "none");
    EXPECT_TRUE(c.batchesOf("other").isEmpty());

    rows.batches = rowsOf(R"([{"id":"old","product_id":"p","expiry_date":"2020-01-01"}])");
    // When the only batch has expired there is no answer, so a caller must be ready for an empty
    // result.
    EXPECT_FALSE(Catalog::fromRows(rows).fefo("p", "2025-01-01"));
}

TEST(CatalogVariantsAndSerials, NeedsVariantAndSerialOf)
{
    CatalogRows rows;
    // parent needs a variant by its type alone, though no variant rows exist for it; shirt has no
    // such type and needs one because a variant row points to it.
    rows.products = rowsOf(R"([{"id":"parent","type":"variant_parent"},{"id":"shirt"},{"id":"plain"},{"id":"phone"}])");
    rows.variants = rowsOf(R"([{"id":"v1","product_id":"shirt","sku":""}])");
    // Both rows carry serial A1. s1 has no status and so counts as in stock, while s2 is sold.
    rows.serials = rowsOf(R"([{"id":"s1","product_id":"phone","serial":"A1","imei":"490154203237518"},
                             {"id":"s2","product_id":"phone","serial":"A1","status":"sold"}])");
    const Catalog c = Catalog::fromRows(rows);
    EXPECT_TRUE(c.needsVariant(*c.productById("parent")));
    EXPECT_TRUE(c.needsVariant(*c.productById("shirt")));
    EXPECT_FALSE(c.needsVariant(*c.productById("plain")));
    EXPECT_EQ(c.variantsOf("shirt").size(), 1);
    // A unit is found by serial or by IMEI, but only within the given product, so A1 gives nothing
    // for plain.
    EXPECT_EQ(c.serialOf("phone", "A1")->id, "s1");
    EXPECT_EQ(c.serialOf("phone", "490154203237518")->id, "s1");
    EXPECT_FALSE(c.serialOf("plain", "A1"));
    EXPECT_FALSE(c.lookup(""));
}

TEST(CatalogCustomers, SearchByNameCodeAndPhoneDigits)
{
    CatalogRows rows;
    rows.customers = rowsOf(R"([
        {"id":"k1","name_ar":"أحمد","code":"C-120","phone":"+966 555 123 456"},
        {"id":"k2","name_ar":"سارة","name_en":"Sara","code":"C-2","phone":"0501239999"},
        {"id":"k3","name_ar":"خالد","code":"C-3","phone":null}])");
    const Catalog c = Catalog::fromRows(rows);
    // Runs one customer search and keeps the ids in result order.
    auto ids = [&](const QString& q) {
        QStringList out;
        for (const auto& k : c.searchCustomers(q))
            out.append(k.id);
        return out;
    };
    // Phones are compared by digits alone: 555123 is found inside 966555123456 despite the spaces
    // and the plus sign.
    EXPECT_EQ(ids("555 123"), QStringList({"k1"}));
    // Two digits are too few for a phone search. k1 is found by its code C-120, while k2 is not,
    // although its phone 0501239999 contains 12.
    EXPECT_EQ(ids("12"), QStringList({"k1"}));
    // With three digits phones are searched, so k2 now appears as well.
    EXPECT_EQ(ids("123"), QStringList({"k1", "k2"}));
    EXPECT_EQ(ids("sara"), QStringList({"k2"}));
    // A blank query gives the full list in name order, not row order.
    EXPECT_EQ(ids(" "), QStringList({"k1", "k3", "k2"}));
}

} // namespace
} // namespace pos
