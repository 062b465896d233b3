/*
 * Checks the PBKDF2 key derivation against known results, then the PIN verifier text built on it.
 * makePinVerifier joins scheme, iteration count, salt and key with $ signs; checkPinVerifier
 * splits that text, derives a key from the offered PIN and compares. A wrong PIN or a text of the
 * wrong form gives false, whereas broken base64 is an error.
 */
#include "core/pin_verifier.h"

#include "core/errors.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace pos;

namespace {

TEST(Pbkdf2Sha256, PublishedVectors)
{
    struct Case {
        const char* password;
        const char* salt;
        int iterations;
        const char* keyHex;
    };
    // A key of 64 bytes takes two SHA-256 blocks of 32 bytes, so these rows also prove that the
    // blocks are numbered and joined correctly.
    const Case cases[] = {
        {"passwd", "salt", 1,
            "55170f0ee8516657bf1f2bc68e39ab8d1c4756796dde0465e68b9d57c20dacbc49ca9cccf179b645991664b39d77ef317c71b845b1e30bd5"
            "09112041d3a19783"},
        {"Password", "NaCl", 80000,
            "4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56a1d425a1225833549adb841b51c9b3176a272bdebba1d078"
            "478f62b397f33c8d"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.password);
        EXPECT_EQ(pbkdf2Sha256(c.password, c.salt, c.iterations, 64).toHex(), QByteArray(c.keyHex));
    }
    // A shorter key is the start of the longer one: these 20 bytes open the first result above.
    EXPECT_EQ(pbkdf2Sha256("passwd", "salt", 1, 20).toHex(), QByteArray("55170f0ee8516657bf1f2bc68e39ab8d1c475679"));
    // Zero iterations would derive nothing from the password, so the count is refused.
    EXPECT_THROW(pbkdf2Sha256("p", "s", 0, 32), ArgumentError);
}

TEST(PinVerifier, MadeVerifiersCheckTheirPinOnly)
{
    const QString a = makePinVerifier(QStringLiteral("1234"));
    const QString b = makePinVerifier(QStringLiteral("1234"));
    EXPECT_NE(a, b); // fresh salt each time
    const QStringList fields = a.split(QLatin1Char('$'));
    // The field count is asserted first because the lines below index into the list.
    ASSERT_EQ(fields.size(), 4);
    EXPECT_EQ(fields[0], "pbkdf2");
    EXPECT_EQ(fields[1], "60000");
    // In padded base64, a 16-byte salt takes 24 characters and a 32-byte key takes 44.
    EXPECT_EQ(fields[2].size(), 24);
    EXPECT_EQ(fields[3].size(), 44);
    for (const QString& v : {a, b}) {
        EXPECT_TRUE(checkPinVerifier(v, QStringLiteral("1234")));
        // The PIN is compared as typed; a trailing blank is not trimmed away.
        EXPECT_FALSE(checkPinVerifier(v, QStringLiteral("1234 ")));
        EXPECT_FALSE(checkPinVerifier(v, QStringLiteral("4321")));
        EXPECT_FALSE(checkPinVerifier(v, QString()));
    }
}

// Made by another writer: 1000 iterations, a 19-byte salt, PIN 1234.
const QString kForeign = QStringLiteral("pbkdf2$1000$MDEyMzQ1Njc4OWFiY2RlZlhZWg==$gZqHxIZFO0kMQmpEU+0nYeJhDvYmBVr58WjDWvBG4Hw=");

TEST(PinVerifier, ForeignIterationCountAndSaltLength)
{
    // The count and the salt have to be taken from the verifier itself: this one has 1000
    // iterations where makePinVerifier writes 60000.
    EXPECT_TRUE(checkPinVerifier(kForeign, QStringLiteral("1234")));
    EXPECT_FALSE(checkPinVerifier(kForeign, QStringLiteral("1235")));
}

TEST(PinVerifier, MalformedVerifiersAreFalse)
{
    const QString salt = QStringLiteral("MDEyMzQ1Njc4OWFiY2RlZlhZWg==");
    const QString key = QStringLiteral("gZqHxIZFO0kMQmpEU+0nYeJhDvYmBVr58WjDWvBG4Hw=");
    // The derived key of PIN 1234 changed in one byte: the compare must keep
    // every byte's difference, the first as much as the last.
    const auto changedAt = [&](int index) {
        // Flipping one bit keeps the key at its full length and its base64 valid, so only the byte
        // comparison can tell it from the right key.
        QByteArray bytes = QByteArray::fromBase64(key.toLatin1());
        bytes[index] = char(bytes[index] ^ 0x01);
        return QString::fromLatin1(bytes.toBase64());
    };
    // Besides the changed keys, the rows break one part at a time: the count, the number of
    // fields, the case of the scheme name, the key. The empty key matters because comparing zero
    // bytes with zero bytes would match whatever the PIN. Since the PIN offered is the right one
    // for the salt and key above, a false result comes from the damage alone.
    const QString cases[] = {
        QStringLiteral("pbkdf2$1000$") + salt + QLatin1Char('$') + changedAt(0),
        QStringLiteral("pbkdf2$1000$") + salt + QLatin1Char('$') + changedAt(31),
        QStringLiteral("pbkdf2$0$") + salt + QLatin1Char('$') + key,
        QStringLiteral("pbkdf2$-1000$") + salt + QLatin1Char('$') + key,
        QStringLiteral("pbkdf2$many$") + salt + QLatin1Char('$') + key,
        QStringLiteral("pbkdf2$1000$") + salt,
        QStringLiteral("pbkdf2$1000$") + salt + QLatin1Char('$') + key + QStringLiteral("$x"),
        QStringLiteral("PBKDF2$1000$") + salt + QLatin1Char('$') + key,
        QStringLiteral("pbkdf2$1000$") + salt + QLatin1Char('$'),
        QString(),
        // Beyond the caps: refused without doing the work.
        QStringLiteral("pbkdf2$2000000000$") + salt + QLatin1Char('$') + key,
        QStringLiteral("pbkdf2$600001$") + salt + QLatin1Char('$') + key,
        QStringLiteral("pbkdf2$1000$") + salt + QLatin1Char('$') + QString::fromLatin1(QByteArray(65, 'k').toBase64()),
    };
    for (const QString& v : cases) {
        SCOPED_TRACE(v.toStdString());
        EXPECT_FALSE(checkPinVerifier(v, QStringLiteral("1234")));
    }
}

TEST(PinVerifier, BadBase64IsAFormatError)
{
    // The field count is right here, so decoding is reached and fails loudly instead of looking
    // like a wrong PIN. The second line has a readable salt, which shows that the key is checked
    // too.
    EXPECT_THROW(checkPinVerifier(QStringLiteral("pbkdf2$1000$***$gZqHxIZFO0kMQmpEU+0nYeJhDvYmBVr58WjDWvBG4Hw="), QStringLiteral("1")),
        FormatError);
    EXPECT_THROW(checkPinVerifier(QStringLiteral("pbkdf2$1000$MDEy$gZqH!"), QStringLiteral("1")), FormatError);
}

} // namespace
