#pragma once

#include "hardware/payment_terminal.h"

#include <QList>

namespace pos::test {

// A card terminal that answers each charge with the next scripted result
// (approved with reference "REF-<n>" when nothing is scripted).
class FakePaymentTerminal final : public PaymentTerminal {
public:
    struct Charge {
        QString amount;
        QString method;
        QString transactionId;
    };

    explicit FakePaymentTerminal(TerminalVendor vendor = TerminalVendor::manual) : m_vendor(vendor) {}

    TerminalVendor vendor() const override { return m_vendor; }
    QCoro::Task<TerminalResult> charge(QString amount, QString method, QString transactionId) override;
    QCoro::Task<std::optional<TerminalResult>> status(QString) override { co_return std::nullopt; }

    void script(TerminalResult result) { m_script.append(std::move(result)); }
    const QList<Charge>& charges() const { return m_charges; }

private:
    TerminalVendor m_vendor;
    QList<TerminalResult> m_script;
    QList<Charge> m_charges;
};

} // namespace pos::test
