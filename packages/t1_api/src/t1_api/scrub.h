#pragma once

#include <QRegularExpression>
#include <QString>

namespace t1api {

// Every text an error report carries (error type and text, stack locations,
// tag values) passes through scrubText before it leaves the device.
//
// The text is first cut to 8000 UTF-16 units plus "…" (never inside a
// surrogate pair), stray surrogates become U+FFFD, and then secrets and
// personal data are replaced by fixed markers, in this order: URL query
// values, JSON web tokens, credentials after bearer/basic/token, our API keys,
// passwords and secrets (blanks and commas included), every cookie of a
// "cookie:" line, values of secret-named keys ("password": "…", pin=…,
// x-t1-device: …), e-mail addresses (any script), Saudi IBANs, VAT numbers,
// card numbers (Luhn-valid runs of 13 to 19 digits, wherever they stand,
// grouped by blanks, dashes or dots, ASCII or Arabic-Indic digits), Saudi and
// other phone numbers, national ids and commercial registration numbers.
// Never throws for any input.
QString scrubText(const QString& text);

// The Luhn check of a card number. Characters other than ASCII digits are
// ignored; fewer than 13 or more than 19 digits is never a card.
bool luhn(const QString& digits);

// Matches (anywhere, any case) the names of tags whose value alone is
// sensitive: customer_phone, Email, card_number, pin, token, ... The reporter
// sends such tags as "[redacted]" whatever their value.
const QRegularExpression& sensitiveKey();

// Scrubbing limits.
inline constexpr int kScrubMaxLength = 8000;

} // namespace t1api
