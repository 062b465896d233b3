/*
 * Turns a PIN into a storable text verifier and later checks a typed PIN against it.
 * makePinVerifier draws a salt, derives a key and joins tag, count, salt and key with '$'.
 * checkPinVerifier splits that text again and repeats the derivation with the stored salt, count
 * and key length, so both paths meet in pbkdf2Sha256. Cheap field checks run before the costly
 * derivation.
 */
#include "core/pin_verifier.h"

#include "core/errors.h"
#include "core/secure_random.h"

#include <QStringList>

#include <openssl/evp.h>

namespace pos {
namespace {

const QString kTag = QStringLiteral("pbkdf2");

QByteArray decodeBase64(const QString& text)
{
    // The abort option makes a stray character an error; the default decoding would skip it and
    // yield different bytes.
    const auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    bool ascii = true;
    for (QChar c : text)
        ascii = ascii && c.unicode() < 0x80;
    if (!decoded || !ascii)
        throw FormatError(QStringLiteral("not base64"), text);
    return *decoded;
}

} // namespace

QByteArray pbkdf2Sha256(const QByteArray& password, const QByteArray& salt, int iterations, int keyLength)
{
    // Both arguments are checked before the zero-length return, so a bad iteration count throws
    // even when no key bytes are wanted.
    if (iterations < 1)
        throw ArgumentError(QStringLiteral("PBKDF2 needs at least one iteration"));
    if (keyLength < 0)
        throw ArgumentError(QStringLiteral("negative PBKDF2 key length"));
    QByteArray key(keyLength, Qt::Uninitialized);
    if (keyLength == 0)
        return key;
    if (PKCS5_PBKDF2_HMAC(password.constData(), int(password.size()), reinterpret_cast<const unsigned char*>(salt.constData()),
            int(salt.size()), iterations, EVP_sha256(), keyLength, reinterpret_cast<unsigned char*>(key.data()))
        != 1)
        throw StateError(QStringLiteral("PBKDF2 failed"));
    return key;
}

QString makePinVerifier(const QString& pin)
{
    const QByteArray salt = secureRandomBytes(16);
    const QByteArray key = pbkdf2Sha256(pin.toUtf8(), salt, kPinVerifierIterations, 32);
    // The base64 alphabet has no '$', so the text splits back into exactly four fields: 16 salt
    // bytes give 24 characters and 32 key bytes give 44.
    return kTag + QLatin1Char('$') + QString::number(kPinVerifierIterations) + QLatin1Char('$')
        + QString::fromLatin1(salt.toBase64()) + QLatin1Char('$') + QString::fromLatin1(key.toBase64());
}

bool checkPinVerifier(const QString& verifier, const QString& pin)
{
    const QStringList fields = verifier.split(QLatin1Char('$'));
    if (fields.size() != 4 || fields[0] != kTag)
        return false;
    bool ok = false;
    const qint64 iterations = fields[1].toLongLong(&ok);
    // The cap also keeps the count within int for the cast below.
    if (!ok || iterations <= 0 || iterations > kPinVerifierMaxIterations)
        return false;
    const QByteArray salt = decodeBase64(fields[2]);
    const QByteArray expected = decodeBase64(fields[3]);
    if (expected.isEmpty() || expected.size() > kPinVerifierMaxKeyBytes)
        return false;
    const QByteArray derived = pbkdf2Sha256(pin.toUtf8(), salt, int(iterations), int(expected.size()));
    // Look at every byte so the time taken does not tell where they differ.
    unsigned char diff = 0;
    // OR-ing the XORs leaves diff at zero only if all bytes match.
    for (qsizetype i = 0; i < expected.size(); ++i)
        diff |= static_cast<unsigned char>(expected[i] ^ derived[i]);
    return diff == 0;
}

} // namespace pos
