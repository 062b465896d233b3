#pragma once

#include "core/dec.h"
#include "core/tender.h"
#include "pos_controller/issued_doc.h"

#include <QList>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

class QWidget;

namespace pos {

class PrintService;

// Issues the sale for the given tenders, or throws (a PosError is shown in
// the dialog and the tenders stay).
using IssueSale = std::function<QCoro::Task<IssuedDoc>(QList<Tender>)>;

// Takes the payment of the till's cart ("payment-dialog"): tenders until
// they cover the amount due, then issues the sale (by default
// PosController::issueSale) and shows the done view. The issued document
// when the cashier leaves with "New sale"; nothing when left with Back
// before a sale was issued.
QCoro::Task<std::optional<IssuedDoc>> paymentDialog(QWidget* context, PrintService& printer, IssueSale issue = {},
                                                    std::optional<Dec> tip = std::nullopt);

} // namespace pos
