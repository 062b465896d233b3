#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace einvoice {

// Standard base64 with padding.
QByteArray base64Encode(QByteArrayView bytes);

// Decodes standard base64. Padding may be left out; any other character,
// white space included, is a FormatError.
QByteArray base64Decode(QByteArrayView text);

// The 32-byte SHA-256 digest.
QByteArray sha256(QByteArrayView bytes);

} // namespace einvoice
