#pragma once

#include "einvoice/e_invoice_input.h"
#include "einvoice/qr_data.h"
#include "einvoice/xml_writer.h"

#include <QByteArray>

#include <optional>
#include <string>

namespace einvoice {

// An invoice as this package's writer produced it, with what signing needs
// that the writer already knows: the canonical form that is hashed and the
// QR values. Signing it needs no XML parser.
struct WrittenInvoice
{
    QByteArray xml; // UTF-8, byte for byte buildInvoiceXml(input).toUtf8()
    // Both none when a text of the invoice needs a parser to settle (a
    // character XML does not allow, ...): signing then parses `xml`.
    std::optional<std::string> canonical;
    std::optional<QrFields> qrFields;
};

// Writes the invoice as buildInvoiceXml does. Throws what it throws.
WrittenInvoice writeInvoice(const EInvoiceInput& input);

// The declaration line and `root` written as buildInvoiceXml writes its tree.
WrittenInvoice writeInvoiceTree(const XEl& root);

} // namespace einvoice
