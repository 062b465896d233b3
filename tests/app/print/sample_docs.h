#pragma once

#include "core/shift_figures.h"
#include "print/pre_bill.h"
#include "print/receipt_source.h"
#include "store/local_doc.h"
#include "store/local_shift.h"

#include <QString>

namespace pos::test {

// Stored documents and till data as issuing writes them, for the receipt
// builders, the views and the benchmark. arabic picks Arabic or English
// product and shop names (the paper's labels stay Arabic either way).
ReceiptSource sampleSource(bool arabic = true);
LocalDoc sampleSale(bool arabic = true, int lines = 3);
LocalDoc sampleRefund(bool arabic = true);
LocalDoc samplePrepaid(bool arabic = true);
LocalShift sampleShift();
ShiftFigures sampleFigures();
PreBillOrder samplePreBill();

// A base64 TLV text shaped like an e-invoice QR (seller, VAT number, time,
// total, VAT, hash, signature, key).
QString sampleInvoiceQr();

} // namespace pos::test
