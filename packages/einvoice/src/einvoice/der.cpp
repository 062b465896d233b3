/*
 * Writes and reads the DER used for keys, certificates and signing requests. The element encoders
 * return finished bytes that can serve as the content of an enclosing element, and tlv puts the
 * tag and length in front. parseDer goes the other way and builds a tree by recursion, whose nodes
 * hold offsets into one shared input instead of copies. Big integers stay unsigned big-endian
 * bytes, and a BIGNUM is used only to produce decimal text.
 */
#include "einvoice/der.h"

#include "einvoice/codec.h"
#include "einvoice/errors.h"

#include <QRegularExpression>

#include <openssl/bn.h>

#include <limits>

namespace einvoice {

namespace {

// Nesting deeper than any certificate or key needs is refused so that hostile
// input cannot exhaust the stack.
constexpr int kMaxDepth = 64;

[[noreturn]] void truncated()
{
    throw FormatError(QStringLiteral("truncated DER"));
}

// limit is the end of the enclosing element, or of the input at the top level. Bytes after the
// element are not an error there, so a caller that needs the whole input consumed has to compare
// end itself.
Asn1 parseAt(const QByteArray& bytes, qsizetype p, qsizetype limit, int depth)
{
    if (depth > kMaxDepth)
        throw FormatError(QStringLiteral("DER nested too deeply"));
    if (p < 0 || p + 2 > limit)
        truncated();
    const auto at = [&](qsizetype i) { return static_cast<quint8>(bytes[i]); };
    Asn1 e;
    e.input = bytes;
    e.start = p;
    e.tag = at(p);
    const quint8 first = at(p + 1);
    qsizetype contentStart = p + 2;
    quint64 length = first;
    // Below 0x80 the byte is the length itself; otherwise its low 7 bits count the length bytes
    // that follow, so 82 01 0A means two bytes and a length of 266. A count of zero is the
    // indefinite form, which DER forbids, and at most four bytes keep the value within 32 bits.
    if (first >= 0x80) {
        const int k = first & 0x7F;
        if (k == 0 || k > 4)
            throw FormatError(QStringLiteral("unsupported DER length"));
        if (contentStart + k > limit)
            truncated();
        length = 0;
        for (int i = 0; i < k; ++i)
            length = (length << 8) | at(contentStart + i);
        contentStart += k;
    }
    // Compares with the space left instead of adding to contentStart, so no sum can overflow. The
    // checks above keep contentStart within limit, hence the difference is not negative.
    if (length > quint64(limit - contentStart))
        truncated();
    e.contentStart = contentStart;
    e.end = contentStart + qsizetype(length);
    e.constructed = (e.tag & 0x20) != 0;
    // Primitive elements are not descended into, so DER carried inside an OCTET STRING needs a
    // parseDer call of its own.
    if (e.constructed) {
        qsizetype pos = e.contentStart;
        // A child takes at least two bytes and cannot pass e.end, so the loop advances each time
        // and stops exactly at e.end.
        while (pos < e.end) {
            e.children.push_back(parseAt(bytes, pos, e.end, depth + 1));
            pos = e.children.back().end;
        }
    }
    return e;
}

QByteArray wrap(quint8 tag, const QList<QByteArray>& elements)
{
    return tlv(tag, concat(elements));
}

} // namespace

namespace detail {

QByteArray derLength(qsizetype length)
{
    QByteArray out;
    if (length < 128) {
        out.append(char(length));
        return out;
    }
    // Prepending byte by byte leaves no leading zero, which gives the shortest form that DER
    // demands: 300 is 0x012C and becomes 82 01 2C.
    QByteArray be;
    for (quint64 v = quint64(length); v > 0; v >>= 8)
        be.prepend(char(v & 0xFF));
    out.append(char(0x80 | be.size()));
    out.append(be);
    return out;
}

} // namespace detail

QByteArray tlv(quint8 tag, QByteArrayView content)
{
    QByteArray out;
    out.reserve(content.size() + 6);
    out.append(char(tag));
    out.append(detail::derLength(content.size()));
    out.append(content);
    return out;
}

QByteArray concat(const QList<QByteArray>& parts)
{
    QByteArray out;
    qsizetype n = 0;
    for (const auto& p : parts)
        n += p.size();
    out.reserve(n);
    for (const auto& p : parts)
        out.append(p);
    return out;
}

QByteArray seq(const QList<QByteArray>& elements)
{
    return wrap(0x30, elements);
}

QByteArray set(const QList<QByteArray>& elements)
{
    return wrap(0x31, elements);
}

QByteArray ctx(int tagNumber, const QList<QByteArray>& elements)
{
    // tagNumber must lie between 0 and 30, because 0xBF would announce an identifier of several
    // bytes.
    return wrap(quint8(0xA0 + tagNumber), elements);
}

QByteArray octet(QByteArrayView bytes)
{
    return tlv(0x04, bytes);
}

QByteArray bitString(QByteArrayView bytes)
{
    // The first content byte of a BIT STRING counts the unused bits at its end, which is zero for
    // whole bytes.
    QByteArray content(1, '\0');
    content.append(bytes);
    return tlv(0x03, content);
}

QByteArray utf8Str(const QString& text)
{
    return tlv(0x0C, text.toUtf8());
}

QByteArray printable(const QString& text)
{
    return tlv(0x13, text.toLatin1());
}

QByteArray oid(const QString& dotted)
{
    const QStringList parts = dotted.split(u'.');
    QList<quint64> arcs;
    for (const QString& part : parts) {
        bool ok = false;
        const quint64 v = part.toULongLong(&ok);
        if (!ok)
            throw ArgumentError(QStringLiteral("not an object identifier: ") + dotted);
        arcs.append(v);
    }
    // The first two arcs share one byte, 40 * first + second, so 1.2 gives 42 and 2.5 gives 85. A
    // sum that would not fit in 7 bits is refused. arcs[1] is bounded before the addition so that
    // a huge arc cannot wrap the sum around.
    if (arcs.size() < 2 || arcs[0] > 2 || arcs[1] >= 128 || arcs[0] * 40 + arcs[1] >= 128)
        throw ArgumentError(QStringLiteral("not an object identifier: ") + dotted);
    QByteArray content;
    content.append(char(arcs[0] * 40 + arcs[1]));
    for (qsizetype i = 2; i < arcs.size(); ++i) {
        // Each later arc is written in base 128, highest group first, with the top bit set on all
        // bytes but the last: 840 = 6 * 128 + 72 becomes 86 48.
        QByteArray group;
        quint64 v = arcs[i];
        group.prepend(char(v & 0x7F));
        v >>= 7;
        while (v > 0) {
            group.prepend(char(0x80 | (v & 0x7F)));
            v >>= 7;
        }
        content.append(group);
    }
    return tlv(0x06, content);
}

QByteArray intBytes(QByteArrayView magnitude)
{
    // Zeros are stripped first and at most one is put back. Zero itself needs a content byte, and
    // INTEGER is signed, so a lone 80 would read as -128 and is written as 00 80.
    QByteArray m = bytesToBigInt(magnitude);
    if (m.isEmpty())
        m.append('\0');
    if (static_cast<quint8>(m[0]) & 0x80)
        m.prepend('\0');
    return tlv(0x02, m);
}

QByteArray intBytes(qint64 value)
{
    if (value < 0)
        throw ArgumentError(QStringLiteral("negative INTEGER"));
    QByteArray be;
    // Zero leaves be empty, which the other overload turns into a single 00 byte.
    for (quint64 v = quint64(value); v > 0; v >>= 8)
        be.prepend(char(v & 0xFF));
    return intBytes(QByteArrayView(be));
}

QByteArray bigIntToBytes(QByteArrayView magnitude)
{
    // This also removes the 00 sign byte from a 33-byte INTEGER content.
    if (magnitude.size() >= 32)
        return magnitude.last(32).toByteArray();
    QByteArray out(32 - magnitude.size(), '\0');
    out.append(magnitude);
    return out;
}

QString pem(const QString& label, QByteArrayView bytes)
{
    const QByteArray b64 = base64Encode(bytes);
    QString out = QStringLiteral("-----BEGIN ") + label + QStringLiteral("-----\n");
    for (qsizetype i = 0; i < b64.size(); i += 64) {
        out += QString::fromLatin1(b64.mid(i, 64));
        out += u'\n';
    }
    if (b64.isEmpty())
        out += u'\n';
    out += QStringLiteral("-----END ") + label + QStringLiteral("-----\n");
    return out;
}

Asn1 parseDer(const QByteArray& bytes, qsizetype position)
{
    return parseAt(bytes, position, bytes.size(), 0);
}

BigBytes bytesToBigInt(QByteArrayView bytes)
{
    qsizetype i = 0;
    while (i < bytes.size() && bytes[i] == '\0')
        ++i;
    return bytes.sliced(i).toByteArray();
}

QString bigIntToDecimal(QByteArrayView magnitude)
{
    BIGNUM* bn = BN_bin2bn(reinterpret_cast<const unsigned char*>(magnitude.data()), int(magnitude.size()), nullptr);
    if (!bn)
        throw FormatError(QStringLiteral("number too large"));
    char* dec = BN_bn2dec(bn);
    const QString out = QString::fromLatin1(dec);
    // The text comes from OpenSSL's allocator and has to be returned to it, which is possible now
    // that out holds a copy.
    OPENSSL_free(dec);
    BN_free(bn);
    return out;
}

QString oidToString(QByteArrayView content)
{
    QStringList arcs;
    quint64 value = 0;
    bool first = true;
    for (const char ch : content) {
        const quint8 b = static_cast<quint8>(ch);
        // Tested before the shift, which would otherwise push set bits out of the top.
        if (value > (std::numeric_limits<quint64>::max() >> 7))
            throw FormatError(QStringLiteral("object identifier arc too large"));
        value = (value << 7) | (b & 0x7F);
        if (b & 0x80)
            continue;
        if (first) {
            // Undoes 40 * first + second. Only under first arc 2 may the second exceed 39, so
            // everything from 80 on belongs to 2: 85 gives 2.5, while 42 gives 1.2.
            if (value > 79) {
                arcs << QStringLiteral("2") << QString::number(value - 80);
            } else {
                arcs << QString::number(value / 40) << QString::number(value % 40);
            }
            first = false;
        } else {
            arcs << QString::number(value);
        }
        value = 0;
    }
    return arcs.join(u'.');
}

QByteArray dePem(const QString& text)
{
    static const QRegularExpression block(
        QStringLiteral("-----BEGIN ([^-\\r\\n]*)-----([\\s\\S]*?)-----END [^\\r\\n]*?-----"));
    const QRegularExpressionMatch m = block.match(text);
    QString body = m.hasMatch() ? m.captured(2) : text;
    static const QRegularExpression space(QStringLiteral("\\s"));
    // base64Decode refuses white space, so the line breaks of a PEM body have to go first.
    body.remove(space);
    return base64Decode(body.toLatin1());
}

} // namespace einvoice
