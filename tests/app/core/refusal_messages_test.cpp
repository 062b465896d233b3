/*
 * Pins the English and Arabic sentences that errorEn and errorAr give for a server refusal code. A
 * code in the table must yield its own sentence; other codes fall back to a general refusal that
 * carries the code in brackets. Both languages are looked up by the same code string, so the two
 * must be kept in step when a code is added.
 */
#include "core/refusal_messages.h"

#include <gtest/gtest.h>

namespace {

TEST(RefusalMessages, KnownCodesHaveTheirTexts)
{
    EXPECT_EQ(pos::errorEn(QStringLiteral("perm.denied")), "You don't have permission for this action. Ask your administrator.");
    EXPECT_EQ(pos::errorAr(QStringLiteral("shift.not_found")), QStringLiteral("الوردية غير موجودة. افتح وردية قبل البيع."));
    EXPECT_EQ(pos::errorEn(QStringLiteral("internal")), "Something went wrong on our side. Retry, and contact support if it persists.");
    EXPECT_EQ(pos::errorAr(QStringLiteral("device.invalid")), QStringLiteral("الجهاز غير مربوط أو موقوف. اربطه من جديد من الإعدادات ← الأجهزة."));
    EXPECT_EQ(pos::errorEn(QStringLiteral("wallet.customer_required")), "Paying from the wallet or with points needs the customer.");
    EXPECT_EQ(pos::errorAr(QStringLiteral("wallet.customer_required")), QStringLiteral("الدفع من المحفظة أو بالنقاط يحتاج اختيار العميل."));
}

TEST(RefusalMessages, EveryCodeOfTheTableIsKnown)
{
    const char* codes[] = {"sync.total_mismatch", "shift.not_found", "shift.already_open", "shift.closed", "pos.underpaid",
        "pos.change_without_cash", "pos.qty_too_large", "pos.original_not_found", "pos.refund_amount_mismatch", "pos.supervisor_required",
        "pos.pin_invalid", "pos.payout_account_required", "document.return_exceeds", "document.below_min_price",
        "wallet.customer_required", "customer.blocked", "customer.credit_limit", "approvals.same_approver", "perm.denied", "auth.session_expired",
        "device.invalid", "internal"};
    for (const char* code : codes) {
        SCOPED_TRACE(code);
        // The lookup does not fail on a missing entry, it answers with the general sentence. Its
        // opening words are therefore the sign of a gap, and if that sentence is reworded these
        // prefixes must change too, or the loop would pass for absent codes.
        EXPECT_FALSE(pos::errorEn(QString::fromLatin1(code)).startsWith("The server refused"));
        EXPECT_FALSE(pos::errorAr(QString::fromLatin1(code)).startsWith(QStringLiteral("رفض الخادم")));
    }
}

TEST(RefusalMessages, UnknownCodesNameTheCode)
{
    EXPECT_EQ(pos::errorEn(QStringLiteral("sale.odd")), "The server refused this operation (sale.odd).");
    EXPECT_EQ(pos::errorAr(QStringLiteral("sale.odd")), QStringLiteral("رفض الخادم العملية (sale.odd)."));
    // Matching is exact, letter case included.
    EXPECT_EQ(pos::errorEn(QStringLiteral("Perm.Denied")), "The server refused this operation (Perm.Denied).");
    // A null code gets no special treatment: it takes the fallback and leaves the brackets empty.
    EXPECT_EQ(pos::errorEn(QString()), "The server refused this operation ().");
}

} // namespace
