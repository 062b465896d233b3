#pragma once

#include "hardware/payment_terminal.h"

#include <QList>
#include <QObject>

#include <coroutine>
#include <memory>
#include <optional>

namespace pos::test {

// A card terminal that plays a script, one step per charge: answer at once,
// never answer, or hold the answer until the test releases it (an answer
// that comes late). status() answers what the test set, none by default.
class ScriptedPaymentTerminal final : public PaymentTerminal {
public:
    enum class Step { answer, never, late };

    explicit ScriptedPaymentTerminal(TerminalVendor vendor = TerminalVendor::manual) : m_vendor(vendor) {}
    TerminalVendor vendor() const override { return m_vendor; }
    QCoro::Task<TerminalResult> charge(QString amount, QString method, QString transactionId) override;
    QCoro::Task<std::optional<TerminalResult>> status(QString transactionId) override;

    void answer(TerminalResult result) { m_steps.append({Step::answer, std::move(result)}); }
    void neverAnswer() { m_steps.append({Step::never, {}}); }
    // The charge waits until release() hands it this result.
    void answerLate(TerminalResult result) { m_steps.append({Step::late, std::move(result)}); }
    // Lets the held charge answer (through the event loop).
    void release();
    bool holding() const { return bool(m_held); }
    void setStatus(std::optional<TerminalResult> result) { m_status = std::move(result); }

    QStringList chargedIds() const { return m_ids; }
    QStringList statusAsked() const { return m_statusAsked; }

    static TerminalResult approved(const QString& reference);
    static TerminalResult declined();

private:
    struct Entry {
        Step step;
        TerminalResult result;
    };
    TerminalVendor m_vendor;
    QList<Entry> m_steps;
    QStringList m_ids;
    QStringList m_statusAsked;
    std::optional<TerminalResult> m_status;
    std::coroutine_handle<> m_held;
    QObject m_context;
};

} // namespace pos::test
