#pragma once

#include "core/dec.h"
#include "core/tender.h"
#include "hardware/manual_terminal.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

class QWidget;

namespace pos {

class PosController;

// One card payment of `amount` on the payment terminal, with the cashier's
// decisions when the terminal cannot be used or gives no answer. The tender
// to add (already recorded as an approved terminal transaction), or nothing;
// `onMessage` receives each text the cashier must read. One flow at a time
// per till: a call while another one runs (its charge, its cashier's
// decision on an unanswered charge) is refused through `onMessage` and
// charges nothing. Failures of the terminal or the store pass through.
QCoro::Task<std::optional<Tender>> chargeCardFlow(QWidget* context, PosController& controller, Dec amount,
                                                  QString method, std::function<void(const QString&)> onMessage);

// Picks the terminal of one charge, handed the flow's approval-code prompt
// for a terminal that needs the cashier to type the code.
using CardTerminalPick = std::function<std::shared_ptr<PaymentTerminal>(ManualTerminal::AskCode prompt)>;

// The same flow on the terminal `pick` gives in place of the till's own
// choice (the customer display's terminal, else the device's vendor).
QCoro::Task<std::optional<Tender>> chargeCardFlowWith(QWidget* context, PosController& controller, Dec amount,
                                                      QString method, std::function<void(const QString&)> onMessage,
                                                      CardTerminalPick pick);

// The flow for a self-service device, where the one at the terminal is a
// guest with no slip to read: only a terminal that reports its own result
// takes the card, and no approval code is ever asked. A terminal that
// cannot be used ends the flow with its message; an unanswered charge ends
// it saying that no payment was added (the charge stays in the terminal
// reconciliation, and an approval that comes late joins the late approvals).
QCoro::Task<std::optional<Tender>> chargeCardSelfService(QWidget* context, PosController& controller, Dec amount,
                                                         QString method, std::function<void(const QString&)> onMessage,
                                                         CardTerminalPick pick);

// Whether a tender may be removed before the sale is issued: a card tender
// from the terminal only after the cashier confirms it was voided there
// ("void-card"), which is recorded.
QCoro::Task<bool> confirmVoidCard(QWidget* context, PosController& controller, Tender tender);

} // namespace pos
