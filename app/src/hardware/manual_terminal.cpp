/*
 * Two payment terminals that talk to no card machine. ManualTerminal waits for the cashier to type
 * an approval code and turns it into a result, while UnconfiguredTerminal answers each charge with
 * a message on what its vendor still needs. Neither keeps a record of charges.
 */
#include "hardware/manual_terminal.h"

namespace pos {

ManualTerminal::ManualTerminal(AskCode askCode)
    : m_askCode(std::move(askCode))
{
}

QCoro::Task<TerminalResult> ManualTerminal::charge(QString amount, QString method, QString)
{
    const std::optional<QString> typed = co_await m_askCode(amount, method);
    TerminalResult result;
    // No value means the entry was cancelled. An empty text is a value and ends below as declined.
    if (!typed) {
        result.outcome = TerminalOutcome::cancelled;
        co_return result;
    }
    const QString code = typed->trimmed();
    // Length is the sole check, made after trimming: " 123 " is declined, " 1234 " is approved
    // with reference "1234".
    if (code.size() < 4) {
        result.outcome = TerminalOutcome::declined;
        result.messageAr = QStringLiteral("رقم الموافقة قصير — اكتبه كما هو في إيصال جهاز الشبكة.");
        result.messageEn = QStringLiteral("The approval code is too short — type it as printed on the terminal slip.");
        co_return result;
    }
    result.outcome = TerminalOutcome::approved;
    result.reference = code;
    result.provider = QStringLiteral("manual");
    co_return result;
}

// With no record to look in, the answer is none for any transaction id.
QCoro::Task<std::optional<TerminalResult>> ManualTerminal::status(QString)
{
    co_return std::nullopt;
}

UnconfiguredTerminal::UnconfiguredTerminal(TerminalVendor vendor)
    : m_vendor(vendor)
{
}

QCoro::Task<TerminalResult> UnconfiguredTerminal::charge(QString, QString, QString)
{
    TerminalResult result;
    // Reported as unavailable, not declined, since no charge was attempted.
    result.outcome = TerminalOutcome::unavailable;
    result.messageAr = QStringLiteral("ربط ") + terminalVendorNameAr(m_vendor) + QStringLiteral(" يحتاج: ")
        + terminalVendorRequirementAr(m_vendor) + QStringLiteral(". استخدم الإدخال اليدوي لرقم الموافقة.");
    result.messageEn = terminalVendorNameEn(m_vendor)
        + QStringLiteral(" needs its SDK and the merchant account. Use the manual approval code meanwhile.");
    co_return result;
}

QCoro::Task<std::optional<TerminalResult>> UnconfiguredTerminal::status(QString)
{
    co_return std::nullopt;
}

} // namespace pos
