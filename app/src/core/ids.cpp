/*
 * Builds random UUIDs and zero-padded document numbers; the sequence comes from the caller and is
 * not tracked here.
 */
#include "core/ids.h"

#include "core/secure_random.h"

namespace pos {
namespace {

QString padded(qint64 value, int width)
{
    // The width is a minimum: at width 6, 42 gives 000042 and 1234567 stays whole.
    return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0'));
}

} // namespace

QString uuidV4()
{
    QByteArray bytes = secureRandomBytes(16);
    // Byte 6 gets version 4 in its high nibble and byte 8 gets the variant bits 10 on top, so a
    // byte 8 of 0xFF becomes 0xBF.
    bytes[6] = char((bytes[6] & 0x0F) | 0x40);
    bytes[8] = char((bytes[8] & 0x3F) | 0x80);
    const QString hex = QString::fromLatin1(bytes.toHex());
    return hex.mid(0, 8) + QLatin1Char('-') + hex.mid(8, 4) + QLatin1Char('-') + hex.mid(12, 4) + QLatin1Char('-')
        + hex.mid(16, 4) + QLatin1Char('-') + hex.mid(20, 12);
}

QString saleNumber(const QString& prefix, qint64 sequence)
{
    return prefix + QLatin1Char('-') + padded(sequence, 6);
}

QString refundNumber(const QString& prefix, qint64 sequence)
{
    return prefix + QStringLiteral("-R") + padded(sequence, 5);
}

} // namespace pos
