#pragma once

#include <QString>

namespace einvoice {

// Formatting of the decimal texts written into an invoice. The input must be
// an optional sign, digits, and optionally a point with digits; anything else
// is a FormatError "not a decimal string: \"...\"".

// The value with exactly `places` decimals. Fails with the FormatError
// "<label> <text> has more than <places> decimals" when that would drop a
// non-zero digit; trailing zeros beyond `places` are accepted.
QString exact(const QString& text, int places, const QString& label = QStringLiteral("amount"));

// exact with `most` places, then trailing zeros of the fraction cut
// down to `least` places (no point at all when the fraction becomes empty).
QString trimmed(const QString& text, int least, int most, const QString& label);

} // namespace einvoice
