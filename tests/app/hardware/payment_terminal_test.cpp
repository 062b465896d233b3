/*
 * Table checks of the card payment types: vendor names to enum values, outcomes to status words,
 * and the manual and unconfigured terminals. The manual terminal gets its approval code from a
 * callback coroutine, while the unconfigured one answers with a message in two languages on what
 * the vendor still needs. Charges are coroutines, so the tests wait for them with test::await
 * before they look at the result.
 */
#include "hardware/manual_terminal.h"
#include "hardware/payment_terminal.h"

#include "async_wait.h"

#include <gtest/gtest.h>

namespace pos {
namespace {

TEST(PaymentTerminalTest, VendorNamesParseExactly)
{
    // No near match is accepted: "Geidea" with a capital gives manual, as do empty, unknown and
    // absent names. "softpos" is a second name for nearpay.
    const std::pair<std::optional<QString>, TerminalVendor> cases[] = {
        {QStringLiteral("softpos"), TerminalVendor::nearpay}, {QStringLiteral("hala"), TerminalVendor::hala},
        {QStringLiteral("nearpay"), TerminalVendor::nearpay}, {QStringLiteral("Geidea"), TerminalVendor::manual},
        {QStringLiteral(""), TerminalVendor::manual},         {QStringLiteral("none"), TerminalVendor::manual},
        {std::nullopt, TerminalVendor::manual},
    };
    for (const auto& [text, vendor] : cases)
        EXPECT_EQ(parseTerminalVendor(text), vendor) << text.value_or("<none>").toStdString();
}

TEST(PaymentTerminalTest, StatusWordsForTheBackOffice)
{
    // Six outcomes fold into four words: unavailable is reported as cancelled and unknown as
    // timeout, so neither one reads as declined.
    const std::pair<TerminalOutcome, const char*> cases[] = {
        {TerminalOutcome::approved, "approved"},   {TerminalOutcome::declined, "declined"},
        {TerminalOutcome::cancelled, "cancelled"}, {TerminalOutcome::unavailable, "cancelled"},
        {TerminalOutcome::timeout, "timeout"},     {TerminalOutcome::unknown, "timeout"},
    };
    for (const auto& [outcome, word] : cases) {
        TerminalResult result;
        result.outcome = outcome;
        EXPECT_EQ(result.txnStatus(), QString::fromLatin1(word)) << word;
    }
}

TEST(PaymentTerminalTest, ManualTerminalChecksTheTypedCode)
{
    struct Case {
        const char* name;
        std::optional<QString> typed;
        TerminalOutcome outcome;
        std::optional<QString> reference;
        bool shortCodeText;
    };
    // Length is checked after trimming: "  1234 " leaves four characters and passes, while " 12  "
    // is five characters as typed but two once trimmed, so it is declined.
    const Case cases[] = {
        {"trimmed_code", QStringLiteral("  1234 "), TerminalOutcome::approved, QStringLiteral("1234"), false},
        {"too_short", QStringLiteral("123"), TerminalOutcome::declined, std::nullopt, true},
        {"blank_padded_short", QStringLiteral(" 12  "), TerminalOutcome::declined, std::nullopt, true},
        {"dismissed", std::nullopt, TerminalOutcome::cancelled, std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QString askedAmount, askedMethod;
        // Stands in for the prompt. It captures locals by reference, which holds because the
        // charge is awaited to its end within the same loop pass.
        ManualTerminal terminal([&](QString amount, QString method) -> QCoro::Task<std::optional<QString>> {
            askedAmount = amount;
            askedMethod = method;
            co_return c.typed;
        });
        const TerminalResult r = test::await(terminal.charge("12.50", "mada", "txn-1"));
        EXPECT_EQ(askedAmount, "12.50");
        EXPECT_EQ(askedMethod, "mada");
        EXPECT_EQ(r.outcome, c.outcome);
        EXPECT_EQ(r.reference, c.reference);
        EXPECT_EQ(r.provider, c.outcome == TerminalOutcome::approved ? std::optional<QString>("manual") : std::nullopt);
        if (c.shortCodeText) {
            EXPECT_EQ(r.messageEn, "The approval code is too short — type it as printed on the terminal slip.");
            EXPECT_EQ(r.messageAr, "رقم الموافقة قصير — اكتبه كما هو في إيصال جهاز الشبكة.");
        } else {
            EXPECT_FALSE(r.messageEn);
        }
        // Status has nothing to report for a manual charge, not even after an approved one.
        EXPECT_FALSE(test::await(terminal.status("txn-1")));
    }
}

TEST(PaymentTerminalTest, UnconfiguredVendorAnswersUnavailableWithItsNeeds)
{
    UnconfiguredTerminal terminal(TerminalVendor::hala);
    EXPECT_EQ(terminal.vendor(), TerminalVendor::hala);
    const TerminalResult r = test::await(terminal.charge("5.00", "card", "t"));
    EXPECT_EQ(r.outcome, TerminalOutcome::unavailable);
    EXPECT_EQ(r.messageEn, "HALA needs its SDK and the merchant account. Use the manual approval code meanwhile.");
    EXPECT_EQ(r.messageAr, QStringLiteral("ربط ") + "HALA" + QStringLiteral(" يحتاج: ") + QStringLiteral("HALA Pay SDK + حساب تاجر من هلا")
                               + QStringLiteral(". استخدم الإدخال اليدوي لرقم الموافقة."));
    EXPECT_FALSE(r.reference);
    EXPECT_FALSE(r.provider);
    // HALA's texts are pinned word for word above; for these vendors it is enough that both
    // languages have one. The manual vendor needs nothing, so its text is empty.
    for (auto vendor : {TerminalVendor::geidea, TerminalVendor::neoleap, TerminalVendor::nearpay}) {
        EXPECT_FALSE(terminalVendorRequirementAr(vendor).isEmpty());
        EXPECT_FALSE(terminalVendorRequirementEn(vendor).isEmpty());
    }
    EXPECT_TRUE(terminalVendorRequirementEn(TerminalVendor::manual).isEmpty());
}

} // namespace
} // namespace pos
