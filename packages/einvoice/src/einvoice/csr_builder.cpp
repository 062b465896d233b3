/*
 * Assembles a certificate request from the inside out with the DER encoders, signs it and wraps
 * the result as text. The public key is derived from the private key that also signs, so the two
 * always match. The environment selects the template name that goes into the extensions.
 */
#include "einvoice/csr_builder.h"

#include "einvoice/codec.h"
#include "einvoice/der.h"
#include "einvoice/errors.h"
#include "einvoice/keys.h"

namespace einvoice {

namespace detail {

// With one SET per attribute, each becomes a relative name of its own, so the order of the calls
// in buildCsr is the order of the names in the encoding.
QByteArray atv(const QString& oidText, const QByteArray& value)
{
    return set({seq({oid(oidText), value})});
}

} // namespace detail

QString certificateTemplateName(const QString& environment)
{
    if (environment == u"developer_portal")
        return QStringLiteral("TSTZATCA-Code-Signing");
    if (environment == u"simulation")
        return QStringLiteral("PREZATCA-Code-Signing");
    if (environment == u"core")
        return QStringLiteral("ZATCA-Code-Signing");
    // The empty text is what buildCsr turns into its ArgumentError. The comparisons above are
    // case-sensitive.
    return {};
}

QString buildCsr(const QString& privateKeyPem, const CsrSubject& s)
{
    using detail::atv;
    const QString templateName = certificateTemplateName(s.environment);
    if (templateName.isEmpty())
        throw ArgumentError(QStringLiteral("unknown e-invoicing environment: ") + s.environment);

    const BigBytes d = readPrivateKey(privateKeyPem);
    const QByteArray subject = seq({atv(QStringLiteral("2.5.4.6"), printable(QStringLiteral("SA"))),
                                    atv(QStringLiteral("2.5.4.11"), utf8Str(s.organisationUnit)),
                                    atv(QStringLiteral("2.5.4.10"), utf8Str(s.organisation)),
                                    atv(QStringLiteral("2.5.4.3"), utf8Str(s.commonName))});
    const QByteArray directoryName = seq({atv(QStringLiteral("2.5.4.4"), utf8Str(s.serialNumber)),
                                          atv(QStringLiteral("0.9.2342.19200300.100.1.1"), utf8Str(s.vatNumber)),
                                          atv(QStringLiteral("2.5.4.12"), utf8Str(QStringLiteral("0100"))),
                                          atv(QStringLiteral("2.5.4.26"), utf8Str(s.location)),
                                          atv(QStringLiteral("2.5.4.15"), utf8Str(s.industry))});
    // An extension value is itself DER inside an OCTET STRING. 0xA4 is the constructed context tag
    // [4], which marks a directoryName among the alternative names.
    const QByteArray extensions =
        seq({seq({oid(QStringLiteral("1.3.6.1.4.1.311.20.2")), octet(utf8Str(templateName))}),
             seq({oid(QStringLiteral("2.5.29.17")), octet(seq({tlv(0xA4, directoryName)}))})});
    const QByteArray attributes = ctx(0, {seq({oid(QStringLiteral("1.2.840.113549.1.9.14")), set({extensions})})});
    // Version 0 denotes the first PKCS#10 version. The signature covers exactly these bytes, so
    // request must embed info unchanged.
    const QByteArray info = seq({intBytes(qint64(0)), subject, spkiDer(publicKeyOf(d)), attributes});
    // ECDSA with SHA-256 takes no parameters, so the OID stands alone, without a NULL.
    const QByteArray algorithm = seq({oid(QStringLiteral("1.2.840.10045.4.3.2"))});
    const QByteArray request = seq({info, algorithm, bitString(ecdsaSign(d, info))});
    return QString::fromLatin1(base64Encode(pem(QStringLiteral("CERTIFICATE REQUEST"), request).toUtf8()));
}

} // namespace einvoice
