#pragma once

#include "einvoice/c14n.h"
#include "einvoice/cert_info.h"
#include "einvoice/written_invoice.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace einvoice {

struct Signed
{
    QString xml;               // the signed invoice text
    QString hash;              // base64 SHA-256 of the canonical form (44 characters)
    std::optional<QString> qr; // base64 TLV text, when asked for
    QByteArray xmlUtf8;        // the signed invoice text as UTF-8, as signed
};

// Signs an invoice written by buildInvoiceXml: hashes its canonical form,
// signs the hash with `privateKeyPem` (SEC1 or PKCS#8), inserts the XAdES
// signature extension right after the root start tag and, with `withQr`, the
// QR reference right before "<cac:Signature>", then checks that the hash did
// not change. `signingTime` is YYYY-MM-DDTHH:mm:ss with an optional Z.
// Throws FormatError (time, XML, key, missing root or cac:Signature),
// StateError ("XML is already signed", hash changed) or ArgumentError (a QR
// field over 255 bytes). Pure: a failure leaves nothing behind.
Signed signInvoice(const QString& xml, const CertInfo& cert, const QString& privateKeyPem, const QString& signingTime,
                   bool withQr);

// signInvoice of an invoice that writeInvoice produced, with the very same
// result, without parsing it: the canonical form and the QR values come from
// the writer. Falls back to signInvoice when the writer could not tell them.
Signed signWrittenInvoice(const WrittenInvoice& written, const CertInfo& cert, const QString& privateKeyPem,
                          const QString& signingTime, bool withQr);
// signWrittenInvoice for a caller that needs only the bytes: xmlUtf8 is set,
// xml may be left empty (the text is not decoded again).
Signed signWrittenInvoiceUtf8(const WrittenInvoice& written, const CertInfo& cert, const QString& privateKeyPem,
                              const QString& signingTime, bool withQr);

// base64 SHA-256 of the UTF-8 canonical form, without the signature
// extension, cac:Signature and the QR reference.
QString invoiceHash(const QString& xml);
QString invoiceHashOfDoc(const XmlDocument& doc);

// The xades:SignedProperties text as written into the signature block.
QString signedPropertiesXml(const QString& signingTime, const QString& certDigest, const QString& issuerName,
                            const QString& serialNumber);
// The signed properties with the namespace declarations each element
// inherits in the signed invoice, as they are digested.
QString signedPropertiesForDigest(const QString& signedProperties);
QString signedPropertiesHash(const QString& signedProperties);
// hexB64 of the certificate's base64 text itself.
QString certHashOf(const QString& certificateText);
// base64 of the 64 lowercase hex digits of SHA-256 (88 characters).
QString hexB64(QByteArrayView bytes);

namespace detail {
QString hex(QByteArrayView bytes);
QString ind(int count);
QString ublExtensions(const QString& hash, const QString& signedPropertiesDigest, const QString& signature,
                      const QString& certificateText, const QString& signedProperties);
} // namespace detail

} // namespace einvoice
