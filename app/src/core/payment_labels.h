#pragma once

#include <QString>

namespace pos {

// The label of a payment method code in Arabic or English; an unknown code
// is returned unchanged.
QString methodLabel(const QString& method, bool arabic);

// A gift-card code as shown on screens and receipts: "GC-••••-••••-" and its
// last 4 characters, after upper-casing and removing blanks and dashes.
QString maskGiftCode(const QString& code);

} // namespace pos
