#pragma once

#include "core/json.h"
#include "hardware/payment_terminal.h"

#include <QPointer>

#include <chrono>
#include <functional>

namespace pos {

class DisplayHub;

// Hands a card charge to the customer display's own terminal: the pay request
// goes into the state frame, and the display's pay result decides the charge.
class DisplayPaymentTerminal : public PaymentTerminal {
public:
    // Puts a pay request into the display state (none withdraws it) and
    // publishes at once.
    using Show = std::function<void(std::optional<Json> payRequest)>;

    static constexpr std::chrono::seconds kDefaultLimit{180};

    DisplayPaymentTerminal(Show show, DisplayHub* hub, std::chrono::milliseconds limit = kDefaultLimit);

    TerminalVendor vendor() const override { return TerminalVendor::manual; }
    // The first pay result for this id decides. No result within the limit,
    // or the hub stopping, gives outcome unknown: the display may have
    // charged the card, so the cashier has to check before charging again.
    QCoro::Task<TerminalResult> charge(QString amount, QString method, QString transactionId) override;
    QCoro::Task<std::optional<TerminalResult>> status(QString transactionId) override;

    // A received pay result as a terminal answer.
    static TerminalResult resultOf(const Json& frame);
    // The pay result frame a display sends for a charge.
    static Json replyOf(const QString& id, const TerminalResult& result);

private:
    Show m_show;
    QPointer<DisplayHub> m_hub;
    std::chrono::milliseconds m_limit;
};

} // namespace pos
