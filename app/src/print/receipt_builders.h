#pragma once

#include "core/json.h"
#include "print/receipt_data.h"
#include "print/receipt_source.h"
#include "store/local_doc.h"

#include <QString>

#include <optional>

namespace pos {

// The shop name of the header: the tenant's "nameAr", else the paired
// device's name, else empty.
QString sellerName(const ReceiptSource& source);
// The branch line: the branch's "nameAr" when it is a text, else the device's
// branch name, else nothing.
std::optional<QString> branchLine(const ReceiptSource& source);
// The receipt logo when the printer settings ask for it.
std::optional<QImage> receiptLogo(const ReceiptSource& source);

// The printed label of one stored tender: the method's Arabic label and, for
// a gift card with a reference, " ••" and the last 4 characters of its mask.
QString tenderLabel(const Json& tender);

// The receipt of a stored sale, refund or prepaid document. Any other kind is
// laid out as a sale. Throws when a member the layout needs has an unusable
// value (a line quantity that is not a decimal, a text member that is not a
// text); the print service reports that as a printing error.
ReceiptData receiptFromDoc(const ReceiptSource& source, const LocalDoc& doc, bool copy = false, bool gift = false);

// The money receipt of a gift-card sale or wallet top-up.
ReceiptData prepaidReceipt(const ReceiptSource& source, const LocalDoc& doc, bool copy);

} // namespace pos
