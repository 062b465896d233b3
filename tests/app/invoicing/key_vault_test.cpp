#include "invoicing/key_vault.h"

#include "async_wait.h"
#include "core/errors.h"
#include "core/in_memory_secret_store.h"

#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

#include <chrono>

using namespace pos;

namespace {

class KeyVaultTest : public ::testing::Test {
protected:
    template <typename T>
    T await(QCoro::Task<T> task)
    {
        return pos::test::await(std::move(task));
    }

    InMemorySecretStore secrets;
    KeyVault vault{secrets};
};

TEST_F(KeyVaultTest, SealedFormAndRoundTrip)
{
    const QString plain(223, u'k');
    const QString sealed = await(vault.seal(plain, QStringLiteral("egs:unit-1")));
    const QStringList parts = sealed.split(u'.');
    ASSERT_EQ(parts.size(), 3);
    EXPECT_EQ(parts[0], QStringLiteral("v1"));
    EXPECT_EQ(parts[1].size(), 16);
    EXPECT_EQ(QByteArray::fromBase64(parts[2].toLatin1()).size(), 223 + 16);
    EXPECT_EQ(await(vault.open(sealed, QStringLiteral("egs:unit-1"))), plain);

    const QString wrap = secrets.values().value(QStringLiteral("t1.egs.wrap"));
    EXPECT_EQ(wrap.size(), 44);
    EXPECT_EQ(QByteArray::fromBase64(wrap.toLatin1()).size(), 32);
    EXPECT_FALSE(sealed.contains(QStringLiteral("kkkk")));
}

TEST_F(KeyVaultTest, TwoSealsDifferAndBothOpen)
{
    const QString a = await(vault.seal(QStringLiteral("-----BEGIN EC PRIVATE KEY-----"), QStringLiteral("egs:u")));
    const QString b = await(vault.seal(QStringLiteral("-----BEGIN EC PRIVATE KEY-----"), QStringLiteral("egs:u")));
    EXPECT_NE(a.section(u'.', 1, 1), b.section(u'.', 1, 1));
    EXPECT_NE(a.section(u'.', 2, 2), b.section(u'.', 2, 2));
    EXPECT_EQ(await(vault.open(a, QStringLiteral("egs:u"))), await(vault.open(b, QStringLiteral("egs:u"))));
}

TEST_F(KeyVaultTest, AnotherUnitsDataDoesNotOpenAndKeepsTheWrapKey)
{
    const QString sealed = await(vault.seal(QStringLiteral("secret"), QStringLiteral("egs:unit-1")));
    const QString wrap = secrets.values().value(QStringLiteral("t1.egs.wrap"));
    EXPECT_THROW(await(vault.open(sealed, QStringLiteral("egs:unit-2"))), StateError);
    EXPECT_EQ(secrets.values().value(QStringLiteral("t1.egs.wrap")), wrap);
}

TEST_F(KeyVaultTest, ChangedTextDoesNotOpen)
{
    const QString sealed = await(vault.seal(QStringLiteral("secret"), QStringLiteral("egs:u")));
    QByteArray body = QByteArray::fromBase64(sealed.section(u'.', 2, 2).toLatin1());
    body[0] = char(body[0] ^ 1);
    const QString changed = sealed.section(u'.', 0, 1) + u'.' + QString::fromLatin1(body.toBase64());
    EXPECT_THROW(await(vault.open(changed, QStringLiteral("egs:u"))), StateError);
}

TEST_F(KeyVaultTest, UnknownFormsAreRefused)
{
    const QString sealed = await(vault.seal(QStringLiteral("secret"), QStringLiteral("egs:u")));
    const QString cases[] = {
        QStringLiteral("v2.") + sealed.section(u'.', 1),
        sealed.section(u'.', 0, 1),
        sealed + QStringLiteral(".AAAA"),
        QString(),
    };
    for (const QString& text : cases) {
        SCOPED_TRACE(text.toStdString());
        try {
            await(vault.open(text, QStringLiteral("egs:u")));
            ADD_FAILURE() << "opened";
        } catch (const FormatError& e) {
            EXPECT_STREQ(e.what(), "unknown sealed format");
        }
    }
    EXPECT_THROW(await(vault.open(QStringLiteral("v1.@@@.AAAA"), QStringLiteral("egs:u"))), FormatError);
}

TEST_F(KeyVaultTest, LostWrapKeyMakesANewOneAndOldTextsStayClosed)
{
    const QString old = await(vault.seal(QStringLiteral("old"), QStringLiteral("egs:u")));
    await(secrets.remove(QStringLiteral("t1.egs.wrap")));
    const QString fresh = await(vault.seal(QStringLiteral("new"), QStringLiteral("egs:u")));
    EXPECT_EQ(await(vault.open(fresh, QStringLiteral("egs:u"))), QStringLiteral("new"));
    EXPECT_THROW(await(vault.open(old, QStringLiteral("egs:u"))), StateError);
}

// A keychain that answers later, as the system one does: two first uses
// overlap in their awaits.
class SlowSecretStore final : public SecretStore {
public:
    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        co_return co_await m_inner.read(key);
    }
    QCoro::Task<void> write(QString key, QString value) override
    {
        ++writes;
        co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        co_await m_inner.write(key, value);
    }
    QCoro::Task<void> remove(QString key) override { co_await m_inner.remove(key); }

    int writes = 0;

private:
    InMemorySecretStore m_inner;
};

TEST(KeyVaultConcurrencyTest, OverlappingFirstUsesShareOneKey)
{
    SlowSecretStore slow;
    KeyVault vault(slow);
    auto a = vault.seal(QStringLiteral("a"), QStringLiteral("egs:u"));
    auto b = vault.seal(QStringLiteral("b"), QStringLiteral("egs:u"));
    const QString sa = pos::test::await(std::move(a));
    const QString sb = pos::test::await(std::move(b));
    EXPECT_EQ(slow.writes, 1);
    EXPECT_EQ(pos::test::await(vault.open(sa, QStringLiteral("egs:u"))), QStringLiteral("a"));
    EXPECT_EQ(pos::test::await(vault.open(sb, QStringLiteral("egs:u"))), QStringLiteral("b"));
}

TEST(KeyVaultAesGcmTest, KnownAnswer)
{
    // NIST GCM test vector (AES-256, 96-bit IV, with additional data).
    const QByteArray key = QByteArray::fromHex("feffe9928665731c6d6a8f9467308308feffe9928665731c6d6a8f9467308308");
    const QByteArray iv = QByteArray::fromHex("cafebabefacedbaddecaf888");
    const QByteArray plain = QByteArray::fromHex(
        "d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a721c3c0c95956809532fcf0e2449a6b525b16aedf5aa0de657ba637b39");
    const QByteArray aad = QByteArray::fromHex("feedfacedeadbeeffeedfacedeadbeefabaddad2");
    const QByteArray expected = QByteArray::fromHex(
        "522dc1f099567d07f47f37a32a84427d643a8cdcbfe5c0c97598a2bd2555d1aa8cb08e48590dbb3da7b08b1056828838c5f61e6393ba7a0abcc9f662"
        "76fc6ece0f4e1768cddf8853bb2d551b");
    const QByteArray sealed = KeyVault::aesGcm(KeyVault::Direction::encrypt, key, iv, plain, aad);
    EXPECT_EQ(sealed.toHex(), expected.toHex());
    EXPECT_EQ(KeyVault::aesGcm(KeyVault::Direction::decrypt, key, iv, sealed, aad), plain);
    EXPECT_THROW(KeyVault::aesGcm(KeyVault::Direction::decrypt, key, iv, sealed, QByteArray("x")), StateError);
    EXPECT_THROW(KeyVault::aesGcm(KeyVault::Direction::encrypt, key.left(16), iv, plain, aad), ArgumentError);
}

} // namespace
