#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <vector>

namespace einvoice {

// Big integers cross this package as unsigned big-endian bytes.
using BigBytes = QByteArray;

// One decoded DER element. The encoding and the content are views into the
// parsed input, which every element keeps alive.
struct Asn1
{
    int tag = 0;              // the single identifier byte
    QByteArray input;         // the whole parsed input (shared, not copied)
    qsizetype start = 0;      // position of the identifier byte
    qsizetype contentStart = 0;
    qsizetype end = 0;        // position just after the element
    bool constructed = false; // bit 0x20 of the tag
    std::vector<Asn1> children;

    QByteArrayView encoding() const { return QByteArrayView(input).sliced(start, end - start); }
    QByteArrayView content() const { return QByteArrayView(input).sliced(contentStart, end - contentStart); }
};

// --- Encoders: each returns the bytes of one DER element. ---
QByteArray tlv(quint8 tag, QByteArrayView content);
QByteArray seq(const QList<QByteArray>& elements);
QByteArray set(const QList<QByteArray>& elements); // kept in the given order
QByteArray ctx(int tagNumber, const QList<QByteArray>& elements); // 0xA0 + n, constructed
QByteArray octet(QByteArrayView bytes);
QByteArray bitString(QByteArrayView bytes); // no unused bits
QByteArray utf8Str(const QString& text);
QByteArray printable(const QString& text);
// A dotted object identifier; throws ArgumentError for text that is not one.
QByteArray oid(const QString& dotted);
// INTEGER of an unsigned big-endian magnitude, minimal, with a leading 0x00
// when the top bit is set.
QByteArray intBytes(QByteArrayView magnitude);
// INTEGER of a small value; a negative value throws ArgumentError "negative INTEGER".
QByteArray intBytes(qint64 value);
// Exactly 32 bytes: the lowest 256 bits, left-padded with zeros.
QByteArray bigIntToBytes(QByteArrayView magnitude);
QByteArray concat(const QList<QByteArray>& parts);
// RFC 7468 block: BEGIN line, base64 in 64-character lines, END line, final line feed.
QString pem(const QString& label, QByteArrayView bytes);

namespace detail {
// The DER length bytes for `length`.
QByteArray derLength(qsizetype length);
} // namespace detail

// --- Decoders. ---

// Decodes the element at `position`. Each child is bounded by its parent's
// end; a length running past it or past the input is FormatError "truncated
// DER", an indefinite or over-long length FormatError "unsupported DER length".
Asn1 parseDer(const QByteArray& bytes, qsizetype position = 0);

// The magnitude without leading zero bytes (empty for zero).
BigBytes bytesToBigInt(QByteArrayView bytes);
// Decimal text of an unsigned big-endian magnitude.
QString bigIntToDecimal(QByteArrayView magnitude);
// Dotted text of OID content bytes.
QString oidToString(QByteArrayView content);
// The bytes of the first PEM block in `text`, or of the whole text when it
// holds none; white space is ignored, anything else that is not base64 is a
// FormatError.
QByteArray dePem(const QString& text);

} // namespace einvoice
