/*
 * Pins the promotion engine's arithmetic and its choice among rows. A cart from cartOf and a row
 * from promo go into promotionDiscount, which prices one row alone, and sharesOf turns the result
 * into short texts to compare. applyPromotions takes a list of rows and decides which of them
 * count together. The schedule and scope tests add one part to a plain ten percent row, so a
 * failure points at that part.
 */
#include "sell/promotion_engine.h"

#include "core/dec.h"

#include <gtest/gtest.h>

namespace pos {
namespace {

// A cart on Wednesday 2025-03-05 at 12:00 in Riyadh.
PromoCart cartOf(std::initializer_list<std::tuple<const char*, const char*, const char*>> lines)
{
    // Lines get the keys L1, L2 and so on in list order, and the expected shares refer to them. No
    // customer is set; a test that needs one sets it afterwards.
    PromoCart c;
    int n = 0;
    for (const auto& [product, qty, price] : lines) {
        ++n;
        c.lines.append({QStringLiteral("L%1").arg(n), QString::fromUtf8(product), QStringLiteral("cat"),
                        QString::fromUtf8(qty), QString::fromUtf8(price)});
    }
    c.branchId = QStringLiteral("b1");
    c.date = QStringLiteral("2025-03-05");
    // The weekday is a field of its own, not derived from the date, so a test that moves one must
    // move the other.
    c.weekday = 3;
    c.time = QStringLiteral("12:00");
    return c;
}

Json promo(const char* text)
{
    return Json::parse(text);
}

// The shares of one promotion as "key=amount" texts.
QStringList sharesOf(const std::optional<AppliedPromotion>& applied)
{
    // A missing promotion and one without shares both end as an empty list; a test that must tell
    // them apart checks the optional itself.
    QStringList out;
    if (!applied)
        return out;
    for (const auto& s : applied->byLine)
        out.append(s.key + QLatin1Char('=') + s.amount.toFixed(2));
    return out;
}

// Group promotions count whole units over the cart and give away the cheapest. With 4 units at 10
// and 3 at 6, buy 2 get 1 makes 7 / 3 = 2 full groups, so two units at 6 are free and L2 gets
// 12.00. With getPercent 50 the same two units give 6.00.
TEST(PromotionTypes, Discounts)
{
    struct Case {
        const char* name;
        const char* promotion;
        PromoCart cart;
        // A quantity tier is picked for each line, an amount tier by the cart's total: 60 + 90 +
        // 30 = 180 reaches the tier at 100, and its 15 is split by gross into 5.00, 7.50 and 2.50.
        // When 10 is split over three equal lines, two get 3.33 and the last takes the remaining
        // 3.34, so the shares add up.
        QStringList shares;
    };
    // An item amount counts per unit: 2 × 5 = 10, capped by the gross of 8. Six units in groups of
    // 3 give two free ones, the cheapest of the whole cart (2 and 3) and not the cheapest of each
    // group. A weight of 2.75 counts as 2 units.
    const Case cases[] = {
        {"item percent", R"({"type":"item_discount","rules":{"percent":10}})", cartOf({{"p", "3", "9.99"}}),
         {"L1=3.00"}},
        {"item amount capped by gross", R"({"type":"item_discount","rules":{"amount":"5"}})",
         cartOf({{"p", "2", "4.00"}}), {"L1=8.00"}},
        {"buy 2 get 1", R"({"type":"buy_x_get_y","rules":{"buyQty":2,"getQty":1}})",
         cartOf({{"a", "4", "10"}, {"b", "3", "6"}}), {"L2=12.00"}},
        {"buy 2 get 1 at half", R"({"type":"buy_x_get_y","rules":{"buyQty":2,"getQty":1,"getPercent":50}})",
         cartOf({{"a", "4", "10"}, {"b", "3", "6"}}), {"L2=6.00"}},
        {"cheapest of too few", R"({"type":"buy_n_cheapest_off","rules":{"n":3}})", cartOf({{"a", "2", "10"}}), {}},
        {"cheapest two of six", R"({"type":"buy_n_cheapest_off","rules":{"n":3}})",
         cartOf({{"a", "1", "10"}, {"b", "1", "2"}, {"c", "1", "8"}, {"d", "1", "3"}, {"e", "1", "9"}, {"f", "1", "7"}}),
         {"L2=2.00", "L4=3.00"}},
        {"weighed counts whole units", R"({"type":"buy_n_cheapest_off","rules":{"n":2}})",
         cartOf({{"a", "2.75", "10"}}), {"L1=10.00"}},
        {"qty tiers per line", R"({"type":"qty_tiers","rules":{"tiers":[{"minQty":5,"percent":10},{"minQty":10,"percent":20}]}})",
         cartOf({{"a", "12", "1"}, {"b", "7", "1"}, {"c", "3", "1"}}), {"L1=2.40", "L2=0.70"}},
        {"amount tiers spread", R"({"type":"amount_tiers","rules":{"tiers":[{"minAmount":100,"amount":15},{"minAmount":200,"percent":10}]}})",
         cartOf({{"a", "1", "60"}, {"b", "1", "90"}, {"c", "1", "30"}}), {"L1=5.00", "L2=7.50", "L3=2.50"}},
        {"amount tiers top tier", R"({"type":"amount_tiers","rules":{"tiers":[{"minAmount":100,"amount":15},{"minAmount":200,"percent":10}]}})",
         cartOf({{"a", "1", "100"}, {"b", "1", "100"}, {"c", "1", "50"}}), {"L1=10.00", "L2=10.00", "L3=5.00"}},
        {"amount tier exactly at its minimum", R"({"type":"amount_tiers","rules":{"tiers":[{"minAmount":100,"amount":15},{"minAmount":200,"percent":10}]}})",
         cartOf({{"a", "1", "120"}, {"b", "1", "80"}}), {"L1=12.00", "L2=8.00"}},
        {"qty tier exactly at its minimum", R"({"type":"qty_tiers","rules":{"tiers":[{"minQty":5,"percent":10},{"minQty":10,"percent":20}]}})",
         cartOf({{"a", "10", "1"}, {"b", "5", "1"}}), {"L1=2.00", "L2=0.50"}},
        {"line past 64 bits takes no part", R"({"type":"buy_n_cheapest_off","rules":{"n":2}})",
         cartOf({{"a", "12345678901234567890", "1"}, {"b", "2", "10"}}), {"L2=10.00"}},
        {"rounding lands on last line", R"({"type":"amount_tiers","rules":{"tiers":[{"minAmount":0,"amount":10}]}})",
         cartOf({{"a", "1", "5"}, {"b", "1", "5"}, {"c", "1", "5"}}), {"L1=3.33", "L2=3.33", "L3=3.34"}},
        {"amount tiers below all", R"({"type":"amount_tiers","rules":{"tiers":[{"minAmount":1000,"amount":15}]}})",
         cartOf({{"a", "1", "60"}}), {}},
        {"new customer gives nothing here", R"({"type":"new_customer","rules":{"percent":10}})",
         cartOf({{"a", "1", "60"}}), {}},
        {"free delivery gives nothing here", R"({"type":"free_delivery"})", cartOf({{"a", "1", "60"}}), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sharesOf(promotionDiscount(promo(c.promotion), c.cart)), c.shares);
    }
}

// A row that breaks its format gives no promotion; values are not repaired. The text "2" is no
// count, 12.5 is no percent, and a schedule or scope of the wrong shape voids a row whose rules
// are fine.
TEST(PromotionTypes, MalformedRowsGiveNothing)
{
    const PromoCart cart = cartOf({{"a", "6", "10"}, {"b", "1", "5"}});
    const char* rows[] = {
        R"({"type":"buy_x_get_y","rules":{"buyQty":0,"getQty":0}})",
        R"({"type":"buy_x_get_y","rules":{"buyQty":-3,"getQty":1}})",
        R"({"type":"buy_n_cheapest_off","rules":{"n":0}})",
        R"({"type":"buy_n_cheapest_off","rules":{"n":-2}})",
        R"({"type":"qty_tiers","rules":{"tiers":[]}})",
        R"({"type":"qty_tiers","rules":{"tiers":["x",{"minQty":"many","percent":10},{"minQty":1,"percent":-5}]}})",
        R"({"type":"amount_tiers","rules":{"tiers":[{"minAmount":"abc","amount":5}]}})",
        R"({"type":"amount_tiers","rules":{"tiers":"none"}})",
        R"({"type":"item_discount","rules":{"percent":-10}})",
        R"({"type":"item_discount","rules":{"amount":-1}})",
        R"({"type":"item_discount","rules":{"percent":12.5}})",
        R"({"type":"item_discount","rules":{"percent":"ten"}})",
        R"({"type":"item_discount","rules":"percent=10"})",
        R"({"type":"item_discount","rules":{"percent":10},"schedule":"always"})",
        R"({"type":"item_discount","rules":{"percent":10},"schedule":{"from":20250101}})",
        R"({"type":"item_discount","rules":{"percent":10},"scope":{"productIds":"a"}})",
        R"({"type":"buy_x_get_y","rules":{"buyQty":"2","getQty":1}})",
        R"("not an object")",
    };
    for (const char* row : rows) {
        SCOPED_TRACE(row);
        EXPECT_FALSE(promotionDiscount(promo(row), cart));
        EXPECT_TRUE(applyPromotions({promo(row)}, cart).applied.isEmpty());
    }
    // One broken tier breaks the row: a valid tier beside it gives nothing
    // either, while the same valid tier alone does.
    const char* brokenTiers[] = {
        R"({"type":"qty_tiers","rules":{"tiers":["x",{"minQty":5,"percent":10}]}})",
        R"({"type":"qty_tiers","rules":{"tiers":[{"minQty":"many","percent":10},{"minQty":5,"percent":10}]}})",
        R"({"type":"qty_tiers","rules":{"tiers":[{"minQty":5,"percent":10},{"minQty":1,"percent":-5}]}})",
        R"({"type":"amount_tiers","rules":{"tiers":[{"minAmount":10,"amount":5},{"minAmount":1,"amount":-5}]}})",
    };
    for (const char* row : brokenTiers) {
        SCOPED_TRACE(row);
        EXPECT_FALSE(promotionDiscount(promo(row), cart));
    }
    EXPECT_EQ(sharesOf(promotionDiscount(promo(R"({"type":"qty_tiers","rules":{"tiers":[{"minQty":5,"percent":10}]}})"),
                                         cart)),
              QStringList({"L1=6.00"}));
    // A text priority breaks the row format: the row is left out.
    EXPECT_TRUE(applyPromotions({promo(R"({"type":"item_discount","priority":"high","rules":{"percent":10}})")}, cart)
                    .applied.isEmpty());
}

// Each quantity fits a signed 64-bit integer, whose limit is about 9.22e18, but their sum of 12e18
// does not, so adding units up in that type would overflow.
TEST(PromotionTypes, HugeCountsDoNotOverflow)
{
    // Whole units beyond 64 bits in sum: 2 × 6e18 units make 4e18 groups of 3.
    const PromoCart cart = cartOf({{"a", "6000000000000000000", "1"}, {"b", "6000000000000000000", "2"}});
    EXPECT_EQ(sharesOf(promotionDiscount(promo(R"({"type":"buy_n_cheapest_off","rules":{"n":3}})"), cart)),
              QStringList({"L1=4000000000000000000.00"}));
    // Buy and get counts whose sum passes 64 bits: the 12e18 units make one
    // group, whose 3e18 free units are the cheapest.
    EXPECT_EQ(sharesOf(promotionDiscount(
                  promo(R"({"type":"buy_x_get_y","rules":{"buyQty":9000000000000000000,"getQty":3000000000000000000}})"),
                  cart)),
              QStringList({"L1=3000000000000000000.00"}));
}

// The cart holds 1,000,000,003 units, which make 500,000,001 pairs with one free unit each. These
// all come from the units at 0.5, hence 250,000,000.50. Listing units one by one would be far too
// slow at this size.
TEST(PromotionTypes, HugeQuantitiesStayCheap)
{
    const PromoCart cart = cartOf({{"a", "1000000000", "0.5"}, {"b", "3", "1"}});
    const auto applied = promotionDiscount(promo(R"({"type":"buy_x_get_y","rules":{"buyQty":1,"getQty":1}})"), cart);
    EXPECT_EQ(sharesOf(applied), QStringList({"L1=250000000.50"}));
}

// The last day still counts, while a time window leaves out its end: 09:00 to 12:00 is over at
// 12:00. A start later than the end runs past midnight. Equal times cover nothing, and a start
// without an end sets no limit, just like empty or null bounds.
TEST(PromotionSchedule, Windows)
{
    struct Case {
        const char* name;
        const char* schedule;
        const char* date;
        const char* time;
        int weekday;
        bool applies;
    };
    const Case cases[] = {
        {"to today", R"({"to":"2025-03-05"})", "2025-03-05", "12:00", 3, true},
        {"from tomorrow", R"({"from":"2025-03-06"})", "2025-03-05", "12:00", 3, false},
        {"empty bounds", R"({"from":"","to":null,"days":[]})", "2025-03-05", "12:00", 3, true},
        {"night 23:30", R"({"startTime":"22:00","endTime":"02:00"})", "2025-03-05", "23:30", 3, true},
        {"night 01:59", R"({"startTime":"22:00","endTime":"02:00"})", "2025-03-05", "01:59", 3, true},
        {"night 02:00", R"({"startTime":"22:00","endTime":"02:00"})", "2025-03-05", "02:00", 3, false},
        {"night 21:59", R"({"startTime":"22:00","endTime":"02:00"})", "2025-03-05", "21:59", 3, false},
        {"empty window", R"({"startTime":"09:00","endTime":"09:00"})", "2025-03-05", "09:00", 3, false},
        {"only a start", R"({"startTime":"22:00"})", "2025-03-05", "12:00", 3, true},
        {"day window end excluded", R"({"startTime":"09:00","endTime":"12:00"})", "2025-03-05", "12:00", 3, false},
        {"friday", R"({"days":[5,6]})", "2025-03-07", "12:00", 5, true},
        {"wednesday", R"({"days":[5,6.0]})", "2025-03-05", "12:00", 3, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One unit at 10 gives a discount of 1.00 without a schedule, so the result below depends
        // on the schedule alone.
        PromoCart cart = cartOf({{"a", "1", "10"}});
        cart.date = QString::fromUtf8(c.date);
        cart.time = QString::fromUtf8(c.time);
        cart.weekday = c.weekday;
        Json row = promo(R"({"type":"item_discount","rules":{"percent":10}})");
        row["schedule"] = Json::parse(c.schedule);
        EXPECT_EQ(promotionDiscount(row, cart).has_value(), c.applies);
    }
}

TEST(PromotionSchedule, ClockIsRiyadhWallTime)
{
    // 2025-03-06 21:30 UTC is Friday 00:30 in Riyadh.
    const QDateTime utc(QDate(2025, 3, 6), QTime(21, 30), Qt::UTC);
    // The same instant written at UTC-5 reads 16:30 on 6 March; the offset a QDateTime carries
    // must not change the result.
    const QDateTime elsewhere = utc.toOffsetFromUtc(-5 * 3600);
    for (const QDateTime& instant : {utc, elsewhere}) {
        const PromoClock c = PromoCart::clock(instant);
        EXPECT_EQ(c.date, "2025-03-07");
        EXPECT_EQ(c.time, "00:30");
        EXPECT_EQ(c.weekday, 5);
    }
    // 22:00 UTC on Saturday is 01:00 on Sunday in Riyadh. Sunday counts as 0 here, while
    // QDate::dayOfWeek() gives 7 for it.
    EXPECT_EQ(PromoCart::clock(QDateTime(QDate(2025, 3, 8), QTime(22, 0), Qt::UTC)).weekday, 0);
}

// Branch, channel, order type and customer decide for the whole cart, while products and
// categories pick lines. Matching one of those two lists is enough: "cat" lets both lines in
// although "zz" matches none. The cart counts as channel "pos", and a scope with order types does
// not apply to it.
TEST(PromotionScope, WhoAndWhat)
{
    struct Case {
        const char* name;
        const char* scope;
        std::optional<QString> customer;
        QStringList shares;
    };
    const Case cases[] = {
        {"branch listed", R"({"branchIds":["b1"]})", std::nullopt, {"L1=1.00", "L2=2.00"}},
        {"other branch", R"({"branchIds":["b2"]})", std::nullopt, {}},
        {"channel pos", R"({"channels":["web","pos"]})", std::nullopt, {"L1=1.00", "L2=2.00"}},
        {"channel web only", R"({"channels":["web"]})", std::nullopt, {}},
        {"order types", R"({"orderTypes":["dine_in"]})", std::nullopt, {}},
        {"customers without customer", R"({"customerIds":["k1"]})", std::nullopt, {}},
        {"customer listed", R"({"customerIds":["k1"]})", QStringLiteral("k1"), {"L1=1.00", "L2=2.00"}},
        {"products", R"({"productIds":["b"]})", std::nullopt, {"L2=2.00"}},
        {"categories", R"({"categoryIds":["cat"],"productIds":["zz"]})", std::nullopt, {"L1=1.00", "L2=2.00"}},
        {"no line in scope", R"({"productIds":["zz"]})", std::nullopt, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PromoCart cart = cartOf({{"a", "1", "10"}, {"b", "2", "10"}});
        cart.customerId = c.customer;
        Json row = promo(R"({"type":"item_discount","rules":{"percent":10}})");
        row["scope"] = Json::parse(c.scope);
        EXPECT_EQ(sharesOf(promotionDiscount(row, cart)), c.shares);
    }
}

TEST(PromotionStacking, ChoiceAndClipping)
{
    const PromoCart cart = cartOf({{"a", "1", "100"}});
    auto ids = [](const PromotionsResult& r) {
        QStringList out;
        for (const auto& a : r.applied)
            out.append(a.promotionId + QLatin1Char('=') + a.amount.toFixed(2));
        return out;
    };
    const Json small = promo(R"({"id":"small","type":"item_discount","rules":{"percent":5}})");
    const Json big = promo(R"({"id":"big","type":"item_discount","rules":{"percent":10}})");
    const Json first = promo(R"({"id":"first","type":"item_discount","rules":{"percent":10}})");
    // At equal priority the larger discount wins, 10.00 against 5.00. At equal amounts, as in the
    // next check, the row listed first wins.
    EXPECT_EQ(ids(applyPromotions({small, big}, cart)), QStringList({"big=10.00"}));
    EXPECT_EQ(ids(applyPromotions({first, big}, cart)), QStringList({"first=10.00"}));

    const Json stackHigh = promo(R"({"id":"s5","priority":5,"stackable":true,"type":"item_discount","rules":{"percent":1}})");
    const Json stackLow = promo(R"({"id":"s0","stackable":true,"type":"item_discount","rules":{"percent":2}})");
    const Json loner = promo(R"({"id":"n1","priority":1,"type":"item_discount","rules":{"percent":50}})");
    // s5 has the highest priority and is stackable, so s0 joins it and n1 stays out, although its
    // 50.00 is more than their 3.00 together. The 2.00 is two percent of the full 100, not of the
    // 99 left after s5.
    EXPECT_EQ(ids(applyPromotions({loner, stackLow, stackHigh}, cart)), QStringList({"s5=1.00", "s0=2.00"}));

    const Json sixty1 = promo(R"({"id":"a","stackable":true,"type":"item_discount","rules":{"percent":60}})");
    const Json sixty2 = promo(R"({"id":"b","stackable":"true","type":"item_discount","rules":{"percent":60}})");
    const Json sixty3 = promo(R"({"id":"c","stackable":true,"type":"item_discount","rules":{"percent":60}})");
    // The first row takes 60 of the 100, which leaves 40 for c, as stacked shares may not pass the
    // line's gross. The text "true" is no flag, so b does not join.
    EXPECT_EQ(ids(applyPromotions({sixty1, sixty2, sixty3}, cart)), QStringList({"a=60.00", "c=40.00"}));

    // Priority 9 would put this row first if inactive rows took part in the choice.
    const Json inactive = promo(R"({"id":"off","active":false,"priority":9,"type":"item_discount","rules":{"percent":60}})");
    EXPECT_EQ(ids(applyPromotions({inactive, small}, cart)), QStringList({"small=5.00"}));
    EXPECT_TRUE(applyPromotions({}, cart).applied.isEmpty());
}

// toPayload leaves out the shares by line and the delivery flag, toJson keeps them. The dumped
// text is compared whole, so key order and the two decimals (3.5 as "3.50") are pinned too.
TEST(AppliedPromotionForms, PayloadAndJson)
{
    AppliedPromotion a{QStringLiteral("7"), QStringLiteral("Ramadan"), QStringLiteral("item_discount"),
                       Dec::parse("3.5"), {{QStringLiteral("L1"), Dec::parse("3.5")}}, false};
    EXPECT_EQ(a.toPayload().dump(), R"({"promotionId":"7","name":"Ramadan","type":"item_discount","amount":"3.50"})");
    EXPECT_EQ(a.toJson().dump(),
              R"({"promotionId":"7","name":"Ramadan","type":"item_discount","amount":"3.50","lines":{"L1":"3.50"},"freeDelivery":false})");
    // The same promotion twice gives two shares for L1, which byLine() adds up to one entry: 3.5 +
    // 3.5 = 7.
    PromotionsResult r{{a, a}, false};
    ASSERT_EQ(r.byLine().size(), 1);
    EXPECT_EQ(r.byLine()[0].amount, Dec::parse("7"));
}

} // namespace
} // namespace pos
