#pragma once

#include <QByteArray>
#include <QString>

namespace einvoice {

// What the device puts into its certificate signing request.
struct CsrSubject
{
    QString commonName;
    QString environment; // "developer_portal", "simulation" or "core"
    QString industry;
    QString location;
    QString organisation;
    QString organisationUnit;
    QString serialNumber;
    QString vatNumber;
};

// The certificate template name requested for an environment, or an empty
// text for an environment the tax authority does not have.
QString certificateTemplateName(const QString& environment);

// A PKCS#10 request signed with `privateKeyPem`, as base64 of its PEM text
// (the final line feed included). Subject C=SA, OU, O, CN; extensions: the
// certificate template name of the environment and a subject alternative
// name with SN, UID, title "0100", registeredAddress and businessCategory.
// Throws ArgumentError for an unknown environment before anything is built,
// and the key reader's FormatError.
QString buildCsr(const QString& privateKeyPem, const CsrSubject& subject);

namespace detail {
// SET { SEQUENCE { OID, value } }.
QByteArray atv(const QString& oid, const QByteArray& value);
} // namespace detail

} // namespace einvoice
