#pragma once

#include "core/dec.h"
#include "core/tender.h"

#include <QString>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

class QWidget;

namespace pos {

class PosController;

// One card payment of `amount` on the payment terminal, with the cashier's
// decisions when the terminal cannot be used or gives no answer. The tender
// to add (already recorded as an approved terminal transaction), or nothing;
// `onMessage` receives each text the cashier must read.
QCoro::Task<std::optional<Tender>> chargeCardFlow(QWidget* context, PosController& controller, Dec amount,
                                                  QString method, std::function<void(const QString&)> onMessage);

// Whether a tender may be removed before the sale is issued: a card tender
// from the terminal only after the cashier confirms it was voided there
// ("void-card"), which is recorded.
QCoro::Task<bool> confirmVoidCard(QWidget* context, PosController& controller, Tender tender);

} // namespace pos
