/*
 * Checks how a cart keeps prices and promotion shares current while its lines, customer and manual
 * discounts change. The list price hook supplies a unit price for a product, quantity and
 * customer; promotions are then computed on that price, within what the manual discount leaves of
 * the line. The fixture holds the catalog and price lists that the hook reads, and each test
 * installs the hook, the promotions or both as it needs them. Results are read back through
 * line(), promotionsResult() and totals().
 */
#include "sell/cart.h"
#include "sell/catalog.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace pos {
namespace {

std::vector<Json> rowsOf(const char* text)
{
    std::vector<Json> out;
    for (const auto& r : Json::parse(text))
        out.push_back(r);
    return out;
}

// A till whose cart asks a catalog with one customer price list, as the
// controller's hook does.
class Repricing : public ::testing::Test {
protected:
    // The scope of the list "vip" names a customer other than k1, so the list can reach this
    // customer through priceListId alone. Both products cost 10 without it.
    Repricing()
    {
        CatalogRows rows;
        rows.products = rowsOf(R"([{"id":"p","name_ar":"ص","sale_price":"10"},{"id":"q","name_ar":"ق","sale_price":"10"}])");
        catalog = Catalog::fromRows(rows);
        priceLists = rowsOf(R"([{"id":"vip","scope":{"customerIds":["nobody"]},"items":[{"productId":"p","price":"8.00"}]}])");
        vip.id = QStringLiteral("k1");
        vip.priceListId = QStringLiteral("vip");
    }

    // The hook reads catalog and priceLists through this at the time of the call, so a test may
    // replace either of them even after installing it. The date is fixed to keep the results
    // independent of the day of the run.
    void installHook()
    {
        cart.setListPriceHook([this](const QString& productId, const ListPriceQuery& q) {
            return catalog.priceOf(productId, q.customer, QStringLiteral("2025-03-05"), [this] { return priceLists; },
                                   q.qty, q.unitId, q.variantId);
        });
    }

    // Promotions need both parts, the rows and a context with branch and clock. The clock stands
    // at 09:00 UTC, which is 12:00 in Riyadh.
    void usePromotions(const char* rows)
    {
        cart.setPromotions(rowsOf(rows));
        cart.setPromoContext(PromoContext{QStringLiteral("b1"), [] {
                                              return QDateTime(QDate(2025, 3, 5), QTime(9, 0), Qt::UTC);
                                          }});
    }

    Catalog catalog;
    std::vector<Json> priceLists;
    Customer vip;
    // Declared last and therefore destroyed first, while the catalog and the price lists that its
    // hook refers to still exist.
    Cart cart;
};

TEST_F(Repricing, WithoutHookPricesStay)
{
    const CartLine l = cart.add(*catalog.productById("p"));
    cart.setCustomer(vip);
    EXPECT_EQ(cart.line(l.key)->unitPrice, Dec::parse("10"));
}

TEST_F(Repricing, CustomerListRepricesAndCapsDiscount)
{
    installHook();
    const CartLine l = cart.add(*catalog.productById("p"), {.quantity = Dec::parse("3")});
    EXPECT_EQ(l.unitPrice, Dec::parse("10"));
    // The discount of 27 fits the gross of 3 × 10 = 30. At the customer's price the gross falls to
    // 3 × 8 = 24, and the discount has to come down with it.
    cart.setLineDiscount(l.key, Dec::parse("27"));
    cart.setCustomer(vip);
    EXPECT_EQ(cart.line(l.key)->unitPrice, Dec::parse("8"));
    EXPECT_EQ(cart.line(l.key)->discount, Dec::parse("24"));

    // A price given by the caller is not a list price, even when it equals the catalog's 10, so a
    // change of customer must leave it alone.
    const CartLine fixed = cart.add(*catalog.productById("p"), {.unitPrice = QStringLiteral("10")});
    cart.setCustomer(vip);
    EXPECT_EQ(cart.line(fixed.key)->unitPrice, Dec::parse("10"));
    EXPECT_FALSE(cart.line(fixed.key)->listPriced);

    cart.setCustomer(std::nullopt);
    EXPECT_EQ(cart.line(l.key)->unitPrice, Dec::parse("10"));
}

TEST_F(Repricing, PriceFollowsQuantityBreaksAndTheCustomersList)
{
    // The price-list example: a branch list with a break at 6 pieces and the
    // customer's own list with a break at 12.
    CatalogRows rows;
    rows.branchId = QStringLiteral("b1");
    rows.products = rowsOf(R"([{"id":"p","name_ar":"ص","sale_price":"10.00"}])");
    catalog = Catalog::fromRows(rows);
    priceLists = rowsOf(R"([
        {"id":"branch","scope":{"branchIds":["b1"]},"items":[
            {"productId":"p","minQty":1,"price":"9.50"},{"productId":"p","minQty":6,"price":"9.00"}]},
        {"id":"vip","items":[{"productId":"p","minQty":12,"price":"8.00"}]}])");
    installHook();
    usePromotions(R"([{"id":"a","name":"Ten","type":"item_discount","rules":{"percent":10}}])");

    const CartLine l = cart.add(*catalog.productById("p"), {.quantity = Dec::parse("3")});
    EXPECT_EQ(cart.line(l.key)->unitPrice, Dec::parse("9.50"));
    // Ten percent of 3 × 9.50 = 28.50.
    EXPECT_EQ(cart.line(l.key)->promo, Dec::parse("2.85"));
    // The merge of a second automatic add crosses the break.
    cart.add(*catalog.productById("p"), {.quantity = Dec::parse("3")});
    ASSERT_EQ(cart.lines().size(), 1);
    EXPECT_EQ(cart.line(l.key)->unitPrice, Dec::parse("9.00"));
    // Promotions are computed on the list price of the same pass.
    EXPECT_EQ(cart.line(l.key)->promo, Dec::parse("5.40"));
    cart.setQuantity(l.key, Dec::parse("12"));
    EXPECT_EQ(cart.line(l.key)->unitPrice, Dec::parse("9.00"));
    cart.setCustomer(vip);
    EXPECT_EQ(cart.line(l.key)->unitPrice, Dec::parse("8.00"));
    EXPECT_EQ(cart.line(l.key)->promo, Dec::parse("9.60"));
    // The customer's list has no price below 12 pieces, so at 6 the branch list applies again, and
    // its break at 6 gives 9.00. Repricing has to work downwards as well as upwards.
    cart.setQuantity(l.key, Dec::parse("6"));
    EXPECT_EQ(cart.line(l.key)->unitPrice, Dec::parse("9.00"));
    cart.setQuantity(l.key, Dec::parse("2"));
    EXPECT_EQ(cart.line(l.key)->unitPrice, Dec::parse("9.50"));
}

// The manual discount is served first and promotions share what is left, in order of priority. Of
// a gross of 10, First takes 6 and Second the remaining 4. A manual 3 leaves 7, so Second drops to
// 1; a manual 10 leaves nothing, and promotions without an amount disappear from the result.
TEST_F(Repricing, SharesAreServedInEngineOrderAndClippedByManualDiscounts)
{
    usePromotions(R"([
        {"id":"a","name":"First","stackable":true,"priority":2,"type":"item_discount","rules":{"amount":"6"}},
        {"id":"b","name":"Second","stackable":true,"priority":1,"type":"item_discount","rules":{"amount":"6"}}])");
    const CartLine l = cart.add(*catalog.productById("p"));
    EXPECT_EQ(cart.line(l.key)->promo, Dec::parse("10"));
    EXPECT_EQ(cart.line(l.key)->promoNames, QStringList({"First", "Second"}));
    ASSERT_EQ(cart.promotionsResult().applied.size(), 2);
    EXPECT_EQ(cart.promotionsResult().applied[1].amount, Dec::parse("4"));

    cart.setLineDiscount(l.key, Dec::parse("3"));
    EXPECT_EQ(cart.line(l.key)->promo, Dec::parse("7"));
    EXPECT_EQ(cart.promotionsResult().applied[1].amount, Dec::parse("1"));

    cart.setLineDiscount(l.key, Dec::parse("10"));
    EXPECT_EQ(cart.line(l.key)->promo, std::nullopt);
    EXPECT_TRUE(cart.line(l.key)->promoNames.isEmpty());
    EXPECT_TRUE(cart.promotionsResult().applied.isEmpty());
    EXPECT_EQ(cart.totals().lineDiscounts, Dec::parse("10"));
}

TEST_F(Repricing, OnlyEligibleLinesShare)
{
    usePromotions(R"([{"id":"a","name":"Ten","type":"item_discount","rules":{"percent":10}}])");
    const CartLine custom = cart.addCustom(QStringLiteral("خدمة"), Dec::parse("50"));
    EXPECT_EQ(cart.line(custom.key)->promo, std::nullopt);
    const CartLine l = cart.add(*catalog.productById("p"), {.quantity = Dec::parse("2")});
    EXPECT_EQ(cart.line(l.key)->promo, Dec::parse("2"));
    EXPECT_EQ(cart.line(custom.key)->promo, std::nullopt);
    // 50 for the custom line plus 2 × 10 less the promotion of 2.
    EXPECT_EQ(cart.totals().doc.payable, "68.00");

    cart.remove(l.key);
    EXPECT_TRUE(cart.promotionsResult().applied.isEmpty());
    EXPECT_EQ(cart.line(custom.key)->promo, std::nullopt);
}

TEST_F(Repricing, RemovingTheLastEligibleLineClearsStoredShares)
{
    usePromotions(R"([{"id":"a","name":"Ten","type":"item_discount","rules":{"percent":10}}])");
    // This line has no product and so takes no part in promotions, yet it arrives with a stored
    // share. Adding it must clear that old share instead of keeping it.
    CartLine held;
    held.key = QStringLiteral("held");
    held.nameAr = QStringLiteral("x");
    held.unitPrice = Dec::parse("5");
    held.promo = Dec::parse("1");
    held.promoNames = {QStringLiteral("Old")};
    const CartLine l = cart.add(*catalog.productById("p"));
    cart.addLine(held);
    EXPECT_EQ(cart.line("held")->promo, std::nullopt);
    cart.remove(l.key);
    EXPECT_TRUE(cart.promotionsResult().applied.isEmpty());
}

TEST_F(Repricing, NightWindowIsReadInRiyadhTime)
{
    // Riyadh is UTC+3 all year: 20:30 UTC is 23:30 there, 23:00 UTC is 02:00
    // (the end of the window, excluded) on the next day.
    struct Case {
        const char* name;
        QDateTime now;
        bool applies;
    };
    const QDate day(2025, 3, 5);
    const Case cases[] = {
        {"23:30 in Riyadh", QDateTime(day, QTime(20, 30), Qt::UTC), true},
        {"01:59 in Riyadh", QDateTime(day, QTime(22, 59), Qt::UTC), true},
        {"02:00 in Riyadh", QDateTime(day, QTime(23, 0), Qt::UTC), false},
        {"21:59 in Riyadh", QDateTime(day, QTime(18, 59), Qt::UTC), false},
        {"23:30 in Riyadh seen from New York", QDateTime(day, QTime(20, 30), Qt::UTC).toOffsetFromUtc(-5 * 3600), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new cart for each case, so no share or line carries over from the one before.
        Cart night;
        night.setPromotions(rowsOf(R"([{"id":"n","name":"Night","type":"item_discount","rules":{"percent":10},
                                        "schedule":{"startTime":"22:00","endTime":"02:00"}}])"));
        const QDateTime now = c.now;
        night.setPromoContext(PromoContext{QStringLiteral("b1"), [now] { return now; }});
        const CartLine l = night.add(*catalog.productById("p"));
        EXPECT_EQ(night.line(l.key)->promo.has_value(), c.applies);
        EXPECT_EQ(night.promotionsResult().applied.size(), c.applies ? 1 : 0);
    }
}

TEST_F(Repricing, NoContextNoPromotion)
{
    cart.setPromotions(rowsOf(R"([{"id":"a","type":"item_discount","rules":{"percent":10}}])"));
    const CartLine l = cart.add(*catalog.productById("p"));
    EXPECT_EQ(cart.line(l.key)->promo, std::nullopt);
    EXPECT_TRUE(cart.promotionsResult().applied.isEmpty());
}

// Repricing runs after the quantity is stored and before changed is emitted. When the hook throws,
// the caller gets the exception, the new quantity stays and no signal goes out.
TEST_F(Repricing, HookFailurePropagatesAfterTheChange)
{
    // Captured by reference, so the hook can work for add and fail for the later change.
    bool fail = false;
    cart.setListPriceHook([&](const QString&, const ListPriceQuery&) -> std::optional<Dec> {
        if (fail)
            throw std::runtime_error("store gone");
        return Dec::parse("10");
    });
    const CartLine l = cart.add(*catalog.productById("p"));
    fail = true;
    QSignalSpy spy(&cart, &Cart::changed);
    EXPECT_THROW(cart.setQuantity(l.key, Dec::parse("4")), std::runtime_error);
    EXPECT_EQ(cart.line(l.key)->quantity, Dec::parse("4"));
    EXPECT_EQ(spy.count(), 0);
}

} // namespace
} // namespace pos
