#pragma once

#include "store/local_doc.h"

#include <qcoro/qcorotask.h>

class QWidget;

namespace pos {

// Sends the link of an issued document to the customer by WhatsApp, SMS or
// e-mail ("send-receipt", then "receipt-sent" once the back office took the
// request). The address starts as the phone of the sale's catalog customer;
// Send needs the customer's consent for this document and an address of at
// least 5 characters (spaces around it not counted). Refusals stay in the
// dialog for a retry. Completes when the dialog closes.
QCoro::Task<void> sendReceiptDialog(QWidget* context, LocalDoc doc);

} // namespace pos
