/*
 * Checks the arithmetic behind a payment: what is still due, the change, the quick amounts, the
 * change shown while typing, how much of a stored value is already used, and the codes and texts
 * of a tender. Most tests walk a table of named cases, and the trace puts the case's name into a
 * failure message. Amounts are written as text and parsed to Dec, so an expected 376.55 is
 * compared as a decimal and not as a rounded binary fraction. No test shares state with another.
 */
#include "sale/payment_amounts.h"

#include <gtest/gtest.h>

using namespace pos;
using t1ui::T1PaymentMethod;

namespace {

Dec d(const char* text)
{
    return Dec::parse(QString::fromLatin1(text));
}

// Folds each chip into one string, with "=" marking the exact one, so that a single list
// comparison checks amounts, order and the exact flag together.
QStringList chipTexts(const QList<t1ui::T1QuickAmount>& chips)
{
    QStringList out;
    for (const t1ui::T1QuickAmount& chip : chips)
        out << chip.amount + (chip.exact ? QStringLiteral("=") : QString());
    return out;
}

} // namespace

TEST(PaymentAmounts, RemainingAndChangeNeverGoBelowZero)
{
    struct Case {
        const char* name;
        const char* payable;
        std::optional<Dec> tip;
        QList<Tender> tenders;
        const char* remaining;
        const char* change;
    };
    // Remaining is payable plus tip minus the tenders, and change is the excess the other way.
    // With 123.45 due and 500 paid the change is 376.55 and the remaining stops at 0; with 100
    // due, a tip of 10 and 100 paid, 10 is still owed.
    const Case cases[] = {
        {"nothing_paid", "123.45", std::nullopt, {}, "123.45", "0"},
        {"cash_over", "123.45", std::nullopt, {{"cash", d("500")}}, "0", "376.55"},
        {"split", "100", std::nullopt, {{"mada", d("30")}, {"cash", d("20")}}, "50", "0"},
        {"tip_added", "100", d("10"), {{"cash", d("100")}}, "10", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PaymentAmounts sums = PaymentAmounts::of(d(c.payable), c.tip, c.tenders);
        EXPECT_EQ(sums.remaining(), d(c.remaining));
        EXPECT_EQ(sums.change(), d(c.change));
    }
}

TEST(PaymentAmounts, QuickAmountsOfferTheExactAmountAndNotesAboveItForCash)
{
    struct Case {
        const char* name;
        T1PaymentMethod method;
        const char* payable;
        const char* paid;
        QStringList chips;
    };
    // Only notes strictly above the remaining amount follow the exact chip. At 150 due and 60
    // paid, 90 remains, so 100 is offered but 50 is not; at exactly 100 the note of 100 is left
    // out because the exact chip already covers it.
    const Case cases[] = {
        {"cash_120", T1PaymentMethod::cash, "120", "0", {"120.00=", "200", "500"}},
        {"cash_40", T1PaymentMethod::cash, "40", "0", {"40.00=", "50", "100", "200", "500"}},
        {"cash_part_paid", T1PaymentMethod::cash, "150", "60", {"90.00=", "100", "200", "500"}},
        {"cash_on_a_note", T1PaymentMethod::cash, "100", "0", {"100.00=", "200", "500"}},
        {"mada_exact_only", T1PaymentMethod::mada, "120", "0", {"120.00="}},
        {"wallet_exact_only", T1PaymentMethod::wallet, "40", "0", {"40.00="}},
        {"cash_nothing_left", T1PaymentMethod::cash, "40", "40", {"0.00=", "50", "100", "200", "500"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The paid part goes in as a cash tender even when it is 0 or the method under test is
        // mada, since only the remaining amount matters here.
        const PaymentAmounts sums = PaymentAmounts::of(d(c.payable), std::nullopt, {{"cash", d(c.paid)}});
        EXPECT_EQ(chipTexts(quickAmounts(c.method, sums)), c.chips);
    }
}

TEST(PaymentAmounts, KeypadChangeOnlyForCashAboveTheRemainingAmount)
{
    struct Case {
        const char* name;
        T1PaymentMethod method;
        QString entry;
        std::optional<QString> change;
    };
    // Having no value differs from a change of zero: an exact, short or empty cash entry gives
    // none, and so does a card entry above the due amount. An unfinished "200." counts as 200,
    // giving 200 - 123.45 = 76.55.
    const Case cases[] = {
        {"cash_over", T1PaymentMethod::cash, "500", QStringLiteral("376.55")},
        {"cash_exact", T1PaymentMethod::cash, "123.45", std::nullopt},
        {"cash_under", T1PaymentMethod::cash, "100", std::nullopt},
        {"cash_empty", T1PaymentMethod::cash, "", std::nullopt},
        {"cash_trailing_point", T1PaymentMethod::cash, "200.", QStringLiteral("76.55")},
        {"card_over", T1PaymentMethod::card, "500", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(keypadChange(c.method, c.entry, d("123.45")), c.change);
    }
}

TEST(PaymentAmounts, StoredValueUsedCountsOnlyTheSameCard)
{
    // The first two entries are one card in two spellings, so they add up to 30 + 20 = 50. The
    // third ends in the same 1234 and must stay apart.
    const QList<Tender> tenders{
        {"gift_card", d("30"), {}, {}, QStringLiteral("GC-AAAA-1234")},
        {"gift_card", d("20"), {}, {}, QStringLiteral("gc aaaa 1234")},
        {"gift_card", d("15"), {}, {}, QStringLiteral("GC-BBBB-1234")},
        {"wallet", d("12"), {}, {}, {}},
        {"cash", d("5")},
    };
    struct Case {
        const char* name;
        const char* method;
        std::optional<QString> code;
        const char* used;
    };
    const Case cases[] = {
        // Spelled differently, the same card.
        {"same_card", "gift_card", QStringLiteral("gc-aaaa-1234"), "50"},
        // Same last four characters, another card.
        {"same_last_four", "gift_card", QStringLiteral("GC-BBBB-1234"), "15"},
        {"new_card", "gift_card", QStringLiteral("GC-CCCC-9999"), "0"},
        {"wallet", "wallet", std::nullopt, "12"},
        {"loyalty_none", "loyalty", std::nullopt, "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(storedUsed(tenders, QString::fromLatin1(c.method), c.code), d(c.used));
    }
}

TEST(PaymentAmounts, WireCodesAndTenderTexts)
{
    // The codes do not all follow the enum names: onAccount is sent as "credit" and points as
    // "loyalty".
    const std::pair<T1PaymentMethod, const char*> wire[] = {
        {T1PaymentMethod::cash, "cash"},          {T1PaymentMethod::mada, "mada"},
        {T1PaymentMethod::card, "card"},          {T1PaymentMethod::onAccount, "credit"},
        {T1PaymentMethod::giftCard, "gift_card"}, {T1PaymentMethod::wallet, "wallet"},
        {T1PaymentMethod::points, "loyalty"},
    };
    for (const auto& [method, code] : wire)
        EXPECT_EQ(wireMethod(method), QString::fromLatin1(code));

    Tender card{QStringLiteral("mada"), d("80")};
    card.terminalRef = QStringLiteral("123456");
    Tender gift{QStringLiteral("gift_card"), d("10"), {}, {}, QStringLiteral("gc-aaaa-1234")};
    EXPECT_EQ(tenderText(card, false), QStringLiteral("mada · 123456"));
    EXPECT_EQ(tenderText(card, true), QStringLiteral("مدى · 123456"));
    EXPECT_EQ(tenderText(gift, false), QStringLiteral("Gift card · GC-••••-••••-1234"));
    // A method without a known label falls back to its own code as the text.
    EXPECT_EQ(tenderText(Tender{QStringLiteral("voucher"), d("1")}, false), QStringLiteral("voucher"));
}
