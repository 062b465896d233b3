/*
 * Covers the money arithmetic of a cashier's shift: adding up counted cash, settling a sale's
 * tenders, and deriving the closing figures. Those figures come about in two ways, computed from
 * local records by computeShift or read from a server report by ShiftFigures::fromServer, and both
 * fill the same ShiftFigures type. Amounts are built from decimal texts through one helper and
 * compared by value, so 150 equals 150.00. The server tests also fix which damaged reports are
 * tolerated and which exception the others raise.
 */
#include "core/shift_math.h"

#include "core/errors.h"

#include <gtest/gtest.h>

using namespace pos;

namespace {

Dec d(const char* text)
{
    return Dec::parse(text);
}

ShiftTender tender(const char* method, const char* amount)
{
    return ShiftTender{QString::fromLatin1(method), d(amount)};
}

TEST(ShiftMath, CashCount)
{
    const CashCount count = {{QStringLiteral("500"), 2}, {QStringLiteral("0.50"), 3}, {QStringLiteral("1"), 0}};
    // 2 x 500 + 3 x 0.50 + 0 x 1 = 1001.50. Denominations are kept as texts, and compacting drops
    // the row with count 0 while leaving the order and the spelling "0.50" as they were.
    EXPECT_EQ(countTotal(count), d("1001.5"));
    const CashCount compact = compactCount(count);
    ASSERT_EQ(compact.size(), 2);
    EXPECT_EQ(compact[0].first, "500");
    EXPECT_EQ(compact[1].first, "0.50");
    EXPECT_EQ(countTotal({}), Dec());
    // A denomination is parsed only when the total is taken, so a bad text shows up here as an
    // exception and not as a silent zero.
    EXPECT_THROW(countTotal({{QStringLiteral("five"), 1}}), FormatError);
}

TEST(ShiftMath, ComputeShiftExample)
{
    ShiftRecords records;
    records.openingFloat = d("200.00");
    records.sales = {ShiftSale{d("150.00"), d("19.57"), d("5.00"), {tender("cash", "100.00"), tender("mada", "50.00")}}};
    records.refunds = {ShiftRefund{d("20.00"), d("2.61"), {tender("cash", "20.00"), tender("wallet", "0")}}};
    records.prepaid = {ShiftPrepaid{QStringLiteral("gift_card_sale"), QStringLiteral("card"), d("30.00")},
        ShiftPrepaid{QStringLiteral("wallet_topup"), QStringLiteral("cash"), d("0")}};
    records.drawerOps = {ShiftDrawerOp{QStringLiteral("cash_in"), d("10.00")}, ShiftDrawerOp{QStringLiteral("drop"), d("40.00")},
        ShiftDrawerOp{QStringLiteral("no_sale"), d("999")}};

    const ShiftFigures f = computeShift(records);
    // Opening 200 + cash sales 100 - cash refund 20 + cash prepaid 0 + cash in 10 - drop 40 = 250.
    // The 50 by mada and the 30 by card never reach the drawer, and the no_sale amount of 999 is
    // ignored.
    EXPECT_EQ(f.expectedCash, d("250.00"));
    // Columns are sales, refunds and prepaid. Rows stand in the order in which a method is first
    // met, sales before refunds before prepaid, and the list comparison depends on that order.
    const QList<MethodTotal> methods = {
        {QStringLiteral("cash"), d("100"), d("20"), Dec()},
        {QStringLiteral("mada"), d("50"), Dec(), Dec()},
        {QStringLiteral("card"), Dec(), Dec(), d("30")},
    };
    EXPECT_EQ(f.methods, methods); // the zero wallet refund tender adds no method
    EXPECT_EQ(f.giftCards, (PrepaidTotal{1, d("30")}));
    // A prepaid record of amount zero still counts as one top-up, unlike a zero tender, which
    // leaves no trace in the methods.
    EXPECT_EQ(f.walletTopups, (PrepaidTotal{1, Dec()}));
    EXPECT_EQ(f.salesCount, 1);
    EXPECT_EQ(f.salesTotal, d("150"));
    EXPECT_EQ(f.salesVat, d("19.57"));
    EXPECT_EQ(f.discounts, d("5"));
    EXPECT_EQ(f.refundsTotal, d("20"));
    EXPECT_EQ(f.refundsVat, d("2.61"));
    EXPECT_EQ(f.cashIn, d("10"));
    EXPECT_EQ(f.drops, d("40"));
    EXPECT_EQ(f.cashOut, Dec());
    EXPECT_EQ(f.payOut, Dec());
    // Variance is counted minus expected: 245 - 250 = -5, so a shortage is negative.
    EXPECT_EQ(f.variance(d("245.00")), d("-5.00"));
}

TEST(ShiftMath, ExpectedCashCountsOnlyCash)
{
    ShiftRecords records;
    records.openingFloat = d("100");
    records.sales = {ShiftSale{d("80"), Dec(), Dec(), {tender("card", "80")}}, ShiftSale{d("0"), Dec(), Dec(), {}}};
    records.prepaid = {ShiftPrepaid{QStringLiteral("wallet_topup"), QStringLiteral("cash"), d("25")}};
    records.drawerOps = {ShiftDrawerOp{QStringLiteral("cash_out"), d("10")}, ShiftDrawerOp{QStringLiteral("pay_out"), d("5")}};
    const ShiftFigures f = computeShift(records);
    EXPECT_EQ(f.salesCount, 2);
    // 100 + 25 - 10 - 5 = 110: the card sale adds nothing, while a wallet top-up paid in cash
    // does. The sale of 0 without tenders still counts as a sale.
    EXPECT_EQ(f.expectedCash, d("110"));
}

TEST(ShiftMath, SettleTenders)
{
    struct Case {
        const char* name;
        const char* total;
        QList<ShiftTender> tenders;
        std::optional<TenderSettlement> expected;
    };
    // Change is the sum of the tenders minus the total, and it may come only from positive cash
    // tenders; nullopt means underpaid or more change than that cash covers. For cash 4, cash 20
    // and mada 5 against 10, the change is 19: the 4 is used up and dropped, and the 20 falls to
    // 5. Negative tenders count in the sum but not in the settled list: -5 + 12 + 5 - 10 gives
    // change 2.
    const Case cases[] = {
        {"cash change", "95.00", {tender("cash", "100.00")}, TenderSettlement{d("5.00"), {tender("cash", "95.00")}}},
        {"non-cash overpay", "95.00", {tender("mada", "100.00")}, std::nullopt},
        {"change above cash", "95.00", {tender("cash", "3.00"), tender("mada", "100.00")}, std::nullopt},
        {"exact", "95.00", {tender("cash", "5.00"), tender("mada", "90.00")},
            TenderSettlement{Dec(), {tender("cash", "5.00"), tender("mada", "90.00")}}},
        {"cash used up by change", "50.00", {tender("mada", "50.00"), tender("cash", "10.00")},
            TenderSettlement{d("10.00"), {tender("mada", "50.00")}}},
        {"underpaid", "50.00", {tender("cash", "49.99")}, std::nullopt},
        // Change comes from the cash tenders together, taken off them in order.
        {"cash tenders give change together", "95", {tender("cash", "10"), tender("cash", "100")},
            TenderSettlement{d("15"), {tender("cash", "95")}}},
        {"change spread over cash tenders", "10", {tender("mada", "5"), tender("cash", "4"), tender("cash", "20")},
            TenderSettlement{d("19"), {tender("mada", "5"), tender("cash", "5")}}},
        {"change above all cash together", "10", {tender("mada", "12"), tender("cash", "4"), tender("cash", "3")},
            std::nullopt},
        {"negative cash gives no change", "10", {tender("cash", "-5"), tender("mada", "12"), tender("cash", "5")},
            TenderSettlement{d("2"), {tender("mada", "12"), tender("cash", "3")}}},
        {"first cash tender gives change", "10", {tender("mada", "5"), tender("cash", "20"), tender("cash", "4")},
            TenderSettlement{d("19"), {tender("mada", "5"), tender("cash", "1"), tender("cash", "4")}}},
        {"zero and negative tenders dropped", "10", {tender("cash", "10"), tender("card", "0"), tender("card", "-1"), tender("mada", "1")},
            TenderSettlement{Dec(), {tender("cash", "10"), tender("mada", "1")}}},
        {"zero tender dropped", "10", {tender("cash", "10"), tender("card", "0")}, TenderSettlement{Dec(), {tender("cash", "10")}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = settleTenders(d(c.total), c.tenders);
        // Must be an ASSERT: if only one side held a value, going on would read an empty optional
        // below.
        ASSERT_EQ(result.has_value(), c.expected.has_value());
        if (result) {
            EXPECT_EQ(result->change, c.expected->change);
            EXPECT_EQ(result->settled, c.expected->settled);
        }
    }
}

TEST(ShiftFigures, FromServer)
{
    // The report mixes the shapes that have to be accepted: amounts as texts or numbers, null or
    // absent amounts, a method given as the number 7, and a fractional count. Keys without a
    // matching figure, such as noSale and the count inside a method, are passed over.
    const Json report = Json::parse(R"({
        "openingFloat": "200.00",
        "sales": {"count": 3, "total": 12.5, "vat": "1.63", "discounts": 0},
        "refunds": {"count": 1, "total": "5", "vat": null},
        "methods": [{"method": "cash", "sales": "10.00", "refunds": 5, "prepaid": "0", "count": 2},
                    {"method": 7, "sales": 2.5}],
        "drawer": {"cashIn": "1", "cashOut": "2", "payOut": "3", "drops": "4", "noSale": 9},
        "expectedCash": "198.00",
        "prepaid": {"giftCards": {"count": 2.9, "total": "60"}, "walletTopups": "none"}
    })");
    const ShiftFigures f = ShiftFigures::fromServer(report);
    EXPECT_EQ(f.openingFloat, d("200"));
    EXPECT_EQ(f.salesCount, 3);
    EXPECT_EQ(f.salesTotal, d("12.5"));
    EXPECT_EQ(f.salesVat, d("1.63"));
    EXPECT_EQ(f.refundsTotal, d("5"));
    EXPECT_EQ(f.refundsVat, Dec());
    const QList<MethodTotal> methods = {{QStringLiteral("cash"), d("10"), d("5"), Dec()}, {QStringLiteral("7"), d("2.5"), Dec(), Dec()}};
    EXPECT_EQ(f.methods, methods);
    EXPECT_EQ(f.cashIn, d("1"));
    EXPECT_EQ(f.cashOut, d("2"));
    EXPECT_EQ(f.payOut, d("3"));
    EXPECT_EQ(f.drops, d("4"));
    EXPECT_EQ(f.expectedCash, d("198"));
    // The count 2.9 is cut to 2, not rounded to 3.
    EXPECT_EQ(f.giftCards, (PrepaidTotal{2, d("60")}));
    // A text in place of the walletTopups object reads as zero, whereas a wrong type for the whole
    // prepaid section is a TypeError.
    EXPECT_EQ(f.walletTopups, PrepaidTotal{});
}

TEST(ShiftFigures, FromServerOfEmptyReportIsZero)
{
    EXPECT_EQ(ShiftFigures::fromServer(Json::object()), ShiftFigures{});
    EXPECT_EQ(ShiftFigures::fromServer(Json::parse(R"({"sales": null})")), ShiftFigures{});
    // 0.1 as a binary double is not 1/10; read through its shortest text it is.
    EXPECT_EQ(ShiftFigures::fromServer(Json::parse(R"({"expectedCash": 0.1})")).expectedCash, d("0.1"));
}

TEST(ShiftFigures, FromServerRejectsWrongShapes)
{
    const char* typeErrors[] = {
        R"({"sales": []})",
        R"({"sales": {"count": "3"}})",
        R"({"methods": {}})",
        R"({"methods": [1]})",
        R"({"drawer": "x"})",
        R"({"prepaid": [1]})",
        R"([])",
    };
    for (const char* text : typeErrors) {
        SCOPED_TRACE(text);
        EXPECT_THROW(ShiftFigures::fromServer(Json::parse(text)), TypeError);
    }
    // Amounts fail differently from sections: a value that is neither text nor number is an
    // ArgumentError, and a text that is no decimal is a FormatError.
    EXPECT_THROW(ShiftFigures::fromServer(Json::parse(R"({"expectedCash": true})")), ArgumentError);
    EXPECT_THROW(ShiftFigures::fromServer(Json::parse(R"({"expectedCash": "lots"})")), FormatError);
    // A count no 64-bit integer holds is damaged, never read as -1 or cut.
    for (const char* text : {R"({"sales": {"count": 18446744073709551615}})", R"({"sales": {"count": 1e300}})",
                             R"({"prepaid": {"giftCards": {"count": 9223372036854775808}}})"}) {
        // The first value is the largest unsigned 64-bit number, which a plain cast would turn
        // into -1; the last is one above the largest signed one.
        SCOPED_TRACE(text);
        EXPECT_THROW(ShiftFigures::fromServer(Json::parse(text)), FormatError);
    }
}

} // namespace
