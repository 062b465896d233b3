/*
 * Plays scripted steps for charge(): answer at once, hold the answer until release(), or never
 * answer. A held charge is a suspended coroutine whose handle sits in m_held. status() answers
 * from m_status instead, apart from the script, so a charge can hang while its outcome is asked
 * for.
 */
#include "scripted_payment_terminal.h"

#include <QMetaObject>

namespace pos::test {

namespace {

// Suspends unconditionally and leaves the coroutine's handle in slot; whoever holds that handle
// decides when to resume.
struct Park {
    std::coroutine_handle<>& slot;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) noexcept { slot = h; }
    void await_resume() const noexcept {}
};

} // namespace

QCoro::Task<TerminalResult> ScriptedPaymentTerminal::charge(QString, QString, QString transactionId)
{
    m_ids.append(transactionId);
    const Entry entry = m_steps.isEmpty() ? Entry{Step::answer, approved(QStringLiteral("REF-%1").arg(m_ids.size()))}
                                          : m_steps.takeFirst();
    if (entry.step == Step::never) {
        // The handle goes to a local that nothing reads, so this charge stays suspended.
        std::coroutine_handle<> never;
        co_await Park{never};
    }
    if (entry.step == Step::late)
        co_await Park{m_held};
    TerminalResult result = entry.result;
    co_return result;
}

QCoro::Task<std::optional<TerminalResult>> ScriptedPaymentTerminal::status(QString transactionId)
{
    m_statusAsked.append(transactionId);
    std::optional<TerminalResult> result = m_status;
    co_return result;
}

void ScriptedPaymentTerminal::release()
{
    // The slot is emptied first, so a second release() does nothing. The queued call resumes the
    // charge from the event loop, not inside release().
    if (auto h = std::exchange(m_held, nullptr))
        QMetaObject::invokeMethod(&m_context, [h] { h.resume(); }, Qt::QueuedConnection);
}

TerminalResult ScriptedPaymentTerminal::approved(const QString& reference)
{
    TerminalResult result;
    result.outcome = TerminalOutcome::approved;
    result.reference = reference;
    result.provider = QStringLiteral("geidea");
    result.authCode = QStringLiteral("A1B2C3");
    result.cardLast4 = QStringLiteral("4242");
    return result;
}

TerminalResult ScriptedPaymentTerminal::declined()
{
    TerminalResult result;
    result.outcome = TerminalOutcome::declined;
    result.messageAr = QStringLiteral("رفض البنك العملية.");
    result.messageEn = QStringLiteral("The bank declined the card.");
    return result;
}

} // namespace pos::test
