#pragma once

#include "hardware/payment_terminal.h"

#include <functional>

namespace pos {

// The cashier charges the card on a stand-alone terminal and types the
// approval code printed on its slip.
class ManualTerminal : public PaymentTerminal {
public:
    // Given the amount and the method, asks for the code; none when the
    // prompt was dismissed. A failure of the prompt passes to the caller.
    using AskCode = std::function<QCoro::Task<std::optional<QString>>(QString amount, QString method)>;

    explicit ManualTerminal(AskCode askCode);

    TerminalVendor vendor() const override { return TerminalVendor::manual; }
    QCoro::Task<TerminalResult> charge(QString amount, QString method, QString transactionId) override;
    QCoro::Task<std::optional<TerminalResult>> status(QString transactionId) override;

private:
    AskCode m_askCode;
};

// A vendor whose integration this system does not have: every charge answers
// unavailable with what the integration needs; the caller falls back to the
// manual approval code.
class UnconfiguredTerminal : public PaymentTerminal {
public:
    explicit UnconfiguredTerminal(TerminalVendor vendor);

    TerminalVendor vendor() const override { return m_vendor; }
    QCoro::Task<TerminalResult> charge(QString amount, QString method, QString transactionId) override;
    QCoro::Task<std::optional<TerminalResult>> status(QString transactionId) override;

private:
    TerminalVendor m_vendor;
};

} // namespace pos
