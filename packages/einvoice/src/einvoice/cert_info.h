#pragma once

#include "einvoice/der.h"

#include <QByteArray>
#include <QString>

namespace einvoice {

// A device certificate as the signature, the signed properties and the QR
// data need it. Read only; neither its signature nor its chain is checked.
struct CertInfo
{
    QString certificateText;         // base64 of the DER, no line breaks
    QString serialNumber;            // unsigned decimal
    QString issuerName;              // RFC 4514 order: "CN=..., DC=..., DC=..."
    QString notAfter;                // "YYYY-MM-DDTHH:mm:ssZ"
    QByteArray publicKey;            // the whole SubjectPublicKeyInfo element
    QByteArray certificateSignature; // signatureValue without its unused-bits byte
};

// Reads a certificate given as PEM, as base64 DER, or as base64 of either
// (the form of a binary security token). Throws FormatError
// "binarySecurityToken is not a certificate" when no form yields DER, the
// decoding's own FormatError ("invalid base64 text", "invalid UTF-8 text", a
// PEM or DER error) when a form cannot be decoded, and FormatError for a
// structure that lacks a field.
CertInfo parseCertificate(const QString& text);
QByteArray certDerFrom(const QString& text);

// The distinguished name as text: relative names in reverse order joined by
// ", ", attributes of one relative name by " + ", values escaped.
QString dnString(const Asn1& name);

namespace detail {
QString escRdn(const QString& value);
QString timeText(const Asn1& time);
QString stringValue(const Asn1& value);
} // namespace detail

} // namespace einvoice
