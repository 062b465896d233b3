/*
 * Reads an X.509 certificate from the text forms a security token can take and pulls out the
 * fields an invoice signature needs. The text is first reduced to DER bytes, by way of PEM, base64
 * or base64 wrapped in another layer; those are parsed into an ASN.1 tree whose children are
 * picked by position. Names and times are then turned into text by the helpers. Bad input found
 * along the way is reported by throwing, so no partly filled result is returned.
 */
#include "einvoice/cert_info.h"

#include "einvoice/codec.h"
#include "einvoice/errors.h"

#include <QRegularExpression>
#include <QStringList>
#include <QUtf8StringView>

namespace einvoice {

namespace {

const char* const kBegin = "-----BEGIN";

QString attributeName(const QString& oid)
{
    static const QList<std::pair<QString, QString>> names = {
        {QStringLiteral("2.5.4.3"), QStringLiteral("CN")},
        {QStringLiteral("2.5.4.4"), QStringLiteral("SURNAME")},
        {QStringLiteral("2.5.4.5"), QStringLiteral("SERIALNUMBER")},
        {QStringLiteral("2.5.4.6"), QStringLiteral("C")},
        {QStringLiteral("2.5.4.7"), QStringLiteral("L")},
        {QStringLiteral("2.5.4.8"), QStringLiteral("ST")},
        {QStringLiteral("2.5.4.9"), QStringLiteral("STREET")},
        {QStringLiteral("2.5.4.10"), QStringLiteral("O")},
        {QStringLiteral("2.5.4.11"), QStringLiteral("OU")},
        {QStringLiteral("2.5.4.12"), QStringLiteral("T")},
        {QStringLiteral("2.5.4.15"), QStringLiteral("BUSINESSCATEGORY")},
        {QStringLiteral("2.5.4.26"), QStringLiteral("REGISTEREDADDRESS")},
        {QStringLiteral("0.9.2342.19200300.100.1.25"), QStringLiteral("DC")},
        {QStringLiteral("0.9.2342.19200300.100.1.1"), QStringLiteral("UID")},
        {QStringLiteral("1.2.840.113549.1.9.1"), QStringLiteral("EMAILADDRESS")},
    };
    for (const auto& [o, n] : names) {
        if (o == oid)
            return n;
    }
    // A type that is not in the table is shown by its dotted OID.
    return oid;
}

QByteArray base64OfText(const QString& text)
{
    // Line breaks and other white space go first, so wrapped base64 decodes like a single line.
    QString s = text;
    static const QRegularExpression space(QStringLiteral("\\s"));
    s.remove(space);
    return base64Decode(s.toLatin1());
}

// A certificate field that the structure must have.
const Asn1& field(const Asn1& e, size_t index)
{
    // The result refers into `e`, so the tree must outlive it.
    if (index >= e.children.size())
        throw FormatError(QStringLiteral("certificate is missing a field"));
    return e.children[index];
}

[[noreturn]] void notACertificate()
{
    throw FormatError(QStringLiteral("binarySecurityToken is not a certificate"));
}

bool looksLikeDer(const QByteArray& bytes)
{
    // 0x30 is the tag of an ASN.1 SEQUENCE, the outermost element of a certificate. Only this byte
    // is tested; the structure is left to parseDer.
    return !bytes.isEmpty() && bytes[0] == 0x30;
}

} // namespace

namespace detail {

QString escRdn(const QString& value)
{
    if (value.isEmpty())
        return value;
    QString out;
    out.reserve(value.size() + 4);
    for (const QChar c : value) {
        // These characters separate or quote parts of a name, so "A, B" becomes "A\, B" and cannot
        // be taken for two entries.
        if (c == u',' || c == u'+' || c == u'"' || c == u'\\' || c == u'<' || c == u'>' || c == u';' || c == u'=')
            out += u'\\';
        out += c;
    }
    // A space or "#" is special only at the start: "#1" becomes "\#1", while "a#1" stays.
    if (out.startsWith(u' ') || out.startsWith(u'#'))
        out.prepend(u'\\');
    if (out.endsWith(u' ')) {
        out.chop(1);
        out += QStringLiteral("\\ ");
    }
    return out;
}

QString timeText(const Asn1& time)
{
    const QByteArrayView c = time.content();
    const bool utc = time.tag == 0x17;
    // Tag 0x17 is UTCTime with a two-digit year, 12 digits up to the seconds; any other tag is
    // read with a four-digit year, 14 digits.
    const qsizetype need = utc ? 12 : 14;
    if (c.size() < need)
        throw FormatError(QStringLiteral("malformed certificate time"));
    for (qsizetype i = 0; i < need; ++i) {
        if (c[i] < '0' || c[i] > '9')
            throw FormatError(QStringLiteral("malformed certificate time"));
    }
    const auto part = [&](qsizetype from, qsizetype len) { return QString::fromLatin1(c.sliced(from, len)); };
    QString year;
    qsizetype o = 0;
    if (utc) {
        const int yy = part(0, 2).toInt();
        // Two-digit years pivot at 50: 49 is 2049 and 50 is 1950.
        year = QString::number(yy < 50 ? 2000 + yy : 1900 + yy);
        o = 2;
    } else {
        year = part(0, 4);
        o = 4;
    }
    // `o` is where the month starts, so both forms share these offsets: "250131120000Z" gives
    // 2025-01-31T12:00:00Z.
    return year + u'-' + part(o, 2) + u'-' + part(o + 2, 2) + u'T' + part(o + 4, 2) + u':' + part(o + 6, 2) + u':'
           + part(o + 8, 2) + u'Z';
}

QString stringValue(const Asn1& value)
{
    const QByteArrayView c = value.content();
    // 0x1E is BMPString, two bytes per character with the high byte first: 00 41 is "A". An odd
    // last byte is ignored.
    if (value.tag == 0x1E) {
        QString out;
        for (qsizetype i = 0; i + 1 < c.size(); i += 2)
            out += QChar(char16_t((quint8(c[i]) << 8) | quint8(c[i + 1])));
        return out;
    }
    return QString::fromUtf8(c);
}

} // namespace detail

QString dnString(const Asn1& name)
{
    QStringList rdns;
    for (const Asn1& rdn : name.children) {
        QStringList atvs;
        for (const Asn1& atv : rdn.children) {
            const Asn1& type = field(atv, 0);
            const Asn1& value = field(atv, 1);
            if (type.tag != 0x06)
                throw FormatError(QStringLiteral("certificate name is malformed"));
            atvs << attributeName(oidToString(type.content())) + u'=' + detail::escRdn(detail::stringValue(value));
        }
        // Prepending reverses the encoded order, so a name stored as C, O, CN reads "CN=...,
        // O=..., C=...".
        rdns.prepend(atvs.join(QStringLiteral(" + ")));
    }
    return rdns.join(QStringLiteral(", "));
}

QByteArray certDerFrom(const QString& text)
{
    const QString trimmed = text.trimmed();
    // PEM is tested first because its header line is not base64.
    if (trimmed.contains(QLatin1String(kBegin)))
        return dePem(trimmed);
    const QByteArray bytes = base64OfText(trimmed);
    if (looksLikeDer(bytes))
        return bytes;
    // A security token may be base64 of a base64 or PEM certificate. A
    // decoding failure on the way says what is wrong with the token, so it is
    // passed on as it is; "not a certificate" is kept for decoded bytes that
    // are no DER.
    if (!QUtf8StringView(bytes).isValidUtf8())
        throw FormatError(QStringLiteral("invalid UTF-8 text"));
    // The UTF-8 check has to precede this, since fromUtf8 replaces bad bytes instead of failing.
    const QString inner = QString::fromUtf8(bytes).trimmed();
    if (inner.contains(QLatin1String(kBegin)))
        return dePem(inner);
    const QByteArray der = base64OfText(inner);
    if (!looksLikeDer(der))
        notACertificate();
    return der;
}

CertInfo parseCertificate(const QString& text)
{
    const QByteArray der = certDerFrom(text);
    const Asn1 cert = parseDer(der);
    const Asn1& tbs = field(cert, 0);
    // Tag 0xA0 marks the optional version field. When it is present, everything after it moves up
    // by one: the serial number is child 1, the issuer 3, the validity 4 and the public key 6.
    const size_t first = !tbs.children.empty() && tbs.children[0].tag == 0xA0 ? 1 : 0;
    const Asn1& serial = field(tbs, first);
    const Asn1& issuer = field(tbs, first + 2);
    const Asn1& validity = field(tbs, first + 3);
    const Asn1& spki = field(tbs, first + 5);
    const Asn1& signature = field(cert, 2);

    CertInfo info;
    info.serialNumber = bigIntToDecimal(bytesToBigInt(serial.content()));
    info.issuerName = dnString(issuer);
    detail::timeText(field(validity, 0)); // a malformed notBefore fails the reading too
    info.notAfter = detail::timeText(field(validity, 1));
    info.publicKey = spki.encoding().toByteArray();
    const QByteArrayView sig = signature.content();
    // The first content byte of a BIT STRING counts its unused bits and is not part of the
    // signature. sliced(1) needs at least one byte, hence the test for empty.
    info.certificateSignature = sig.isEmpty() ? QByteArray() : sig.sliced(1).toByteArray();
    // Encoded again from the DER, so the text is the same whichever form the input had.
    info.certificateText = QString::fromLatin1(base64Encode(der));
    return info;
}

} // namespace einvoice
