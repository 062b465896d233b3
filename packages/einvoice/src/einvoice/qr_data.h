#pragma once

#include "einvoice/c14n.h"

#include <QByteArray>
#include <QString>

namespace einvoice {

// The five QR values read from a parsed invoice.
struct QrFields
{
    QString sellerName;
    QString vatNumber;
    QString timestamp; // IssueDate "T" IssueTime, no zone added
    QString total;     // PayableAmount
    QString vat;       // TaxAmount of the chosen TaxTotal
};

// Reads the QR values by namespace URI. Throws FormatError when the invoice
// has no cbc:DocumentCurrencyCode.
QrFields qrFieldsFromDoc(const XmlDocument& doc);

// The base64 text of the nine TLV fields (tags 1 to 9). Throws ArgumentError
// "QR tag <n> is longer than 255 bytes"; the seller name is cut instead.
QString buildQr(QByteArrayView certificateSignature, const QString& invoiceHash, QByteArrayView publicKey,
                const QrFields& fields, const QString& signature);

// Tag byte, length byte, value.
QByteArray qrField(int tag, QByteArrayView value);

// UTF-8 bytes, cut to at most 255 at a character boundary.
QByteArray utf8Truncate(const QString& text);

// The additional document reference with ID "QR" that carries `qr`, as six
// lines whose first line has no indent of its own.
QString qrBlock(const QString& qr);

} // namespace einvoice
