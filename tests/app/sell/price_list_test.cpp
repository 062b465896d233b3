/*
 * Checks which price a product gets from a set of price lists, and what it falls back to when no
 * list applies. The PriceLists fixture supplies two products and the branch b1, and its price()
 * helper builds a catalog, hands it the lists through a loader and asks for one price. Tests that
 * need more than the price call RetailPriceList::fromRow and pickListPrice directly. The cases
 * cover quantity steps, dates, scopes, the order among competing lists, units and variants, and
 * how often the loader runs.
 */
#include "sell/catalog.h"
#include "sell/retail_price_list.h"

#include <gtest/gtest.h>

namespace pos {
namespace {

// Splits a JSON array into its elements. They are copied out because the parsed array lives only
// as long as the loop.
std::vector<Json> rowsOf(const char* text)
{
    std::vector<Json> out;
    for (const auto& r : Json::parse(text))
        out.push_back(r);
    return out;
}

// A fixed day, so that the validity cases do not depend on the clock. It is also the default date
// of price().
const char* kToday = "2025-03-05";

class PriceLists : public ::testing::Test {
protected:
    // Asks for one price, with the defaults standing for no customer, no unit, product p, no
    // variant and kToday. The result is empty when the product is unknown.
    std::optional<Dec> price(const char* listRows, const char* qty, const std::optional<Customer>& customer = {},
                             const std::optional<QString>& unit = {}, const char* product = "p",
                             const std::optional<QString>& variant = {}, const char* date = kToday)
    {
        // A fresh catalog per question, so each list set is parsed anew.
        const Catalog fresh = Catalog::fromRows(rowsFor());
        const auto rows = rowsOf(listRows);
        // The loader refers to the local rows, which is sound because the catalog it is given to
        // does not outlive this call either.
        return fresh.priceOf(QString::fromUtf8(product), customer, QString::fromUtf8(date), [&] { return rows; },
                             Dec::parse(qty), unit, variant);
    }

    CatalogRows rowsFor() const
    {
        CatalogRows rows;
        rows.branchId = QStringLiteral("b1");
        // The box of p has no price of its own, so it costs 6 x 10.00 = 60.00. The shirt's box
        // does have one, 450, which differs from 10 x 50 = 500, so a test can tell which of the
        // two was used.
        rows.products = rowsOf(R"([
            {"id":"p","sale_price":"10.00","base_unit_id":"pc","units":[{"unitId":"box","factor":"6"}]},
            {"id":"shirt","sale_price":"50","base_unit_id":"pc","units":[{"unitId":"box","factor":"10","salePrice":"450"}]}])");
        // Red carries its own price, while blue has none and must fall back to the shirt's.
        rows.variants = rowsOf(R"([{"id":"red","product_id":"shirt","sale_price":"55"},{"id":"blue","product_id":"shirt"}])");
        return rows;
    }

    // The second argument is the id of the price list assigned to the customer, which is separate
    // from lists that name the customer in their scope.
    static Customer customer(const char* id, const char* list)
    {
        Customer c;
        c.id = QString::fromUtf8(id);
        c.priceListId = QString::fromUtf8(list);
        return c;
    }
};

// The branch list is open to all of b1 and steps down at 6. The vip list names another customer in
// its scope, so the tests reach it only through a customer it is assigned to. Quantities and
// prices come both as numbers and as text.
const char* kExample = R"([
    {"id":"branch","scope":{"branchIds":["b1"]},"items":[
        {"productId":"p","minQty":1,"price":"9.50"},{"productId":"p","minQty":"6","price":"9.00","minPrice":8.5}]},
    {"id":"vip","scope":{"customerIds":["someone-else"]},"items":[{"productId":"p","minQty":12,"price":"8.00"}]}])";

TEST_F(PriceLists, WorkedExample)
{
    const Customer vip = customer("k1", "vip");
    struct Case {
        const char* qty;
        std::optional<Customer> who;
        const char* expected;
    };
    // At 6 the vip customer still pays the branch's 9.00, because the vip list starts at 12 and a
    // list without a matching step passes the question on. A quantity of 0.5 is below every step,
    // so the product's own 10.00 holds.
    const Case cases[] = {
        {"3", std::nullopt, "9.50"}, {"6", std::nullopt, "9.00"}, {"12", std::nullopt, "9.00"},
        {"6", vip, "9.00"},          {"12", vip, "8.00"},         {"0.5", std::nullopt, "10.00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.qty) + (c.who ? " vip" : ""));
        EXPECT_EQ(price(kExample, c.qty, c.who), Dec::parse(c.expected));
    }
}

TEST_F(PriceLists, PickCarriesListAndMinimumPrice)
{
    QList<RetailPriceList> lists;
    for (const auto& row : rowsOf(kExample))
        lists.append(*RetailPriceList::fromRow(row));
    // A quantity of 7 reaches the step at 6 but not the vip list, as no customer is given. That
    // step's price is written "9.00" and compared with "9" below, so Dec compares by value and not
    // by digits.
    const auto pick = pickListPrice(lists, QStringLiteral("pc"), QStringLiteral("b1"), std::nullopt, std::nullopt,
                                    kToday, "p", Dec::parse("7"), std::nullopt);
    ASSERT_TRUE(pick);
    EXPECT_EQ(pick->listId, "branch");
    EXPECT_EQ(pick->price, Dec::parse("9"));
    EXPECT_EQ(pick->minPrice, Dec::parse("8.5"));
}

TEST_F(PriceLists, ValidityAndActivity)
{
    // The last day counts as valid: the list still gives 7 on 2025-03-05 and gives way to 10 on
    // the 6th. The day before valid_from is outside too.
    const char* untilToday = R"([{"id":"l","valid_from":"2025-01-01T00:00:00Z","valid_to":"2025-03-05","items":[{"productId":"p","price":7}]}])";
    EXPECT_EQ(price(untilToday, "1"), Dec::parse("7"));
    EXPECT_EQ(price(untilToday, "1", {}, {}, "p", {}, "2025-03-06"), Dec::parse("10"));
    EXPECT_EQ(price(untilToday, "1", {}, {}, "p", {}, "2024-12-31"), Dec::parse("10"));
    // Being assigned to the customer does not bring a switched-off list back.
    const char* off = R"([{"id":"own","active":false,"items":[{"productId":"p","price":7}]}])";
    EXPECT_EQ(price(off, "1", customer("k", "own")), Dec::parse("10"));
    // The value is not a date, yet the list is out: archived_at only has to be set.
    const char* archived = R"([{"id":"l","archived_at":"x","items":[{"productId":"p","price":7}]}])";
    EXPECT_EQ(price(archived, "1"), Dec::parse("10"));
}

TEST_F(PriceLists, Scopes)
{
    // An assigned list applies whatever its scope says. None of the customers, branches or
    // categories here match, and the price is still 7. A customer assigned to some other list gets
    // 10.
    const char* own = R"([{"id":"own","scope":{"customerIds":["other"],"branchIds":["b9"],"categories":["c"]},
                          "items":[{"productId":"p","price":7}]}])";
    EXPECT_EQ(price(own, "1", customer("k", "own")), Dec::parse("7"));
    EXPECT_EQ(price(own, "1", customer("k", "mine")), Dec::parse("10"));

    // A list limited to a category does not price p, whose row names no category.
    const char* categories = R"([{"id":"cat","scope":{"categories":["c"]},"items":[{"productId":"p","price":7}]}])";
    EXPECT_EQ(price(categories, "1"), Dec::parse("10"));
    const char* web = R"([{"id":"web","scope":{"channels":["web"]},"items":[{"productId":"p","price":7}]}])";
    EXPECT_EQ(price(web, "1"), Dec::parse("10"));
    // One matching channel among several is enough, and the sale counts as "pos".
    const char* pos = R"([{"id":"pos","scope":{"channels":["web","pos"]},"items":[{"productId":"p","price":7}]}])";
    EXPECT_EQ(price(pos, "1"), Dec::parse("7"));
    const char* listed = R"([{"id":"c","scope":{"customerIds":["k"]},"items":[{"productId":"p","price":7}]}])";
    EXPECT_EQ(price(listed, "1", customer("k", "none")), Dec::parse("7"));
    EXPECT_EQ(price(listed, "1"), Dec::parse("10"));
}

TEST_F(PriceLists, OrderAmongEqualSpecificity)
{
    // The higher priority wins although it comes later and is dearer, so neither row order nor the
    // lowest price decides here.
    const char* byPriority = R"([
        {"id":"low","priority":1,"scope":{"branchIds":["b1"]},"items":[{"productId":"p","price":6}]},
        {"id":"high","priority":5,"scope":{"branchIds":["b1"]},"items":[{"productId":"p","price":8}]}])";
    EXPECT_EQ(price(byPriority, "1"), Dec::parse("8"));
    // With equal priority the earlier row wins, again over a cheaper one. The order in which the
    // loader returns rows therefore matters.
    const char* byRow = R"([
        {"id":"first","scope":{"branchIds":["b1"]},"items":[{"productId":"p","price":8}]},
        {"id":"second","scope":{"branchIds":["b1"]},"items":[{"productId":"p","price":6}]}])";
    EXPECT_EQ(price(byRow, "1"), Dec::parse("8"));
    // How specific the scope is comes before priority: a branch beats a channel even when the
    // channel list has priority 99.
    const char* channelVsBranch = R"([
        {"id":"channel","priority":99,"scope":{"channels":["pos"]},"items":[{"productId":"p","price":6}]},
        {"id":"branch","scope":{"branchIds":["b1"]},"items":[{"productId":"p","price":8}]}])";
    EXPECT_EQ(price(channelVsBranch, "1"), Dec::parse("8"));
}

TEST_F(PriceLists, Units)
{
    // Asking without a unit means the base unit, so it gives the same 9 as asking for pc.
    const char* lists = R"([{"id":"l","items":[{"productId":"p","unitId":"pc","price":9},{"productId":"p","unitId":"box","price":50}]}])";
    EXPECT_EQ(price(lists, "1", {}, std::nullopt), Dec::parse("9"));
    EXPECT_EQ(price(lists, "1", {}, QStringLiteral("pc")), Dec::parse("9"));
    EXPECT_EQ(price(lists, "1", {}, QStringLiteral("box")), Dec::parse("50"));
    // The list's 9 is not multiplied up for the box. The box falls back to 6 x 10.00 = 60.00 and
    // not to 6 x 9 = 54.
    const char* baseOnly = R"([{"id":"l","items":[{"productId":"p","unitId":"","price":9}]}])";
    EXPECT_EQ(price(baseOnly, "1", {}, QStringLiteral("box")), Dec::parse("60.00"));
}

TEST_F(PriceLists, VariantsAndFallbacks)
{
    const char* none = "[]";
    // A variant's own price beats the unit's as well: the red box gives 55, not 450. Blue has no
    // price, so it gets the shirt's 50, or the box's 450.
    EXPECT_EQ(price(none, "1", {}, {}, "shirt", QStringLiteral("red")), Dec::parse("55"));
    EXPECT_EQ(price(none, "1", {}, QStringLiteral("box"), "shirt", QStringLiteral("red")), Dec::parse("55"));
    EXPECT_EQ(price(none, "1", {}, {}, "shirt", QStringLiteral("blue")), Dec::parse("50"));
    EXPECT_EQ(price(none, "1", {}, QStringLiteral("box"), "shirt", QStringLiteral("blue")), Dec::parse("450"));
    // An item that names no variant covers them all, and a list price goes ahead of red's own 55.
    const char* shirts = R"([{"id":"l","items":[{"productId":"shirt","price":40}]}])";
    EXPECT_EQ(price(shirts, "1", {}, {}, "shirt", QStringLiteral("red")), Dec::parse("40"));
    EXPECT_EQ(price(shirts, "1", {}, {}, "unknown"), std::nullopt);
}

TEST_F(PriceLists, RowsAreReadOncePerCatalog)
{
    // Counts the calls, since the prices alone cannot show whether the rows were read again.
    int loads = 0;
    const auto loader = [&] {
        ++loads;
        return std::vector<Json>{};
    };
    const Catalog c = Catalog::fromRows(rowsFor());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(c.priceOf("p", std::nullopt, kToday, loader, Dec::one(), std::nullopt, std::nullopt), Dec::parse("10"));
    // The copy is made after the first load and must share its result, so the count stays at 1. A
    // catalog built anew has nothing loaded and reads once more.
    const Catalog copy = c;
    copy.priceOf("p", std::nullopt, kToday, loader, Dec::one(), std::nullopt, std::nullopt);
    EXPECT_EQ(loads, 1);
    Catalog::fromRows(rowsFor()).priceOf("p", std::nullopt, kToday, loader, Dec::one(), std::nullopt, std::nullopt);
    EXPECT_EQ(loads, 2);
}

TEST_F(PriceLists, OddRowsStillLoad)
{
    const char* odd = R"([
        {"id":"broken","priority":"x","valid_from":"2025","scope":"everyone","items":[
            "junk",{"productId":"p","minQty":"lots","price":1},{"productId":"p","minQty":2,"price":9.25}]},
        {"id":"ok","items":[{"productId":"p","price":7}]}])";
    QList<RetailPriceList> lists;
    for (const auto& row : rowsOf(odd))
        lists.append(*RetailPriceList::fromRow(row));
    // A priority that is not a number reads as 0 and does not cost the row.
    EXPECT_EQ(lists[0].priority, 0);
    // Of the three items only the last is kept: "junk" is not an object and "lots" is not a
    // quantity. Had the second been kept with some default quantity, its price of 1 could win.
    ASSERT_EQ(lists[0].items.size(), 1);
    EXPECT_EQ(lists[0].items[0].price, Dec::parse("9.25"));
    // At 2 both lists apply with equal rank, so the first row's 9.25 wins over 7. At 1 the first
    // list has no step left and the second one answers.
    EXPECT_EQ(price(odd, "2"), Dec::parse("9.25"));
    EXPECT_EQ(price(odd, "1"), Dec::parse("7"));
}

} // namespace
} // namespace pos
