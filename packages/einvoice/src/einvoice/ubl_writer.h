#pragma once

#include "einvoice/e_invoice_input.h"
#include "einvoice/xml_writer.h"

#include <QString>

namespace einvoice {

// The text of the unsigned UBL 2.1 invoice for `input`: the XML declaration
// line, one line feed and the root `Invoice`, written byte for byte the same
// for the same input (the invoice hash and the signature depend on it). The
// signature extension and the QR reference are not written here; the signer
// inserts them after the root start tag and before "<cac:Signature>".
// Throws FormatError for an amount, price, quantity or rate that is not a
// decimal text or has more decimals than its element allows.
QString buildInvoiceXml(const EInvoiceInput& input);

// The root element that buildInvoiceXml writes after the declaration line.
XEl invoiceTree(const EInvoiceInput& input);

// The declaration line and line feed before the root.
inline constexpr char kXmlDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

// The subtype followed by one digit per flag (thirdParty, nominal, export,
// summary, selfBilled): "0200000" for a plain simplified invoice.
QString typeName(const EInvoiceInput& input);

// Free-text normalisation: characters XML does not allow are removed
// (xmlChars), CR LF and lone CR become LF, then jsTrim.
QString txt(const QString& text);

} // namespace einvoice
