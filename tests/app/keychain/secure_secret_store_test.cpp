#include "core/secure_secret_store.h"

#include "async_wait.h"
#include "core/errors.h"

#include <QDir>
#include <QDirIterator>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

using namespace pos;

namespace {

bool keyringProvided()
{
    return qgetenv("T1_KEYCHAIN_TEST") == "1";
}

// A service name of its own per run, so runs never see each other's entries.
QString freshService()
{
    return QStringLiteral("sa.zrv.one.pos.test.") + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

} // namespace

// Needs a running, unlocked Secret Service; scripts/test.d/20-keychain.sh
// starts one on a private session bus.
TEST(SecureSecretStoreTest, StoresReplacesAndRemovesSecretsInTheKeychain)
{
    if (!keyringProvided())
        GTEST_SKIP() << "no Secret Service here; scripts/test.d/20-keychain.sh runs this with gnome-keyring";

    SecureSecretStore store(freshService());
    const QString token = QStringLiteral("t1.pos.token.u-17");
    const QString pin = QStringLiteral("t1.pos.pinv.u-17");

    EXPECT_EQ(test::await(store.read(token)), std::nullopt);
    test::await(store.write(token, QStringLiteral("tok-1")));
    test::await(store.write(pin, QStringLiteral("سر-١٢٣ ✓ {\"v\":1}")));
    EXPECT_EQ(test::await(store.read(token)), QStringLiteral("tok-1"));
    EXPECT_EQ(test::await(store.read(pin)), QStringLiteral("سر-١٢٣ ✓ {\"v\":1}"));

    test::await(store.write(token, QStringLiteral("tok-2")));
    EXPECT_EQ(test::await(store.read(token)), QStringLiteral("tok-2"));

    // A second store on the same service sees the same keychain entries.
    SecureSecretStore again(store);
    EXPECT_EQ(test::await(again.read(token)), QStringLiteral("tok-2"));

    test::await(store.remove(token));
    EXPECT_EQ(test::await(store.read(token)), std::nullopt);
    EXPECT_EQ(test::await(store.read(pin)), QStringLiteral("سر-١٢٣ ✓ {\"v\":1}")) << "other keys stay";
    EXPECT_NO_THROW(test::await(store.remove(token))) << "removing an absent key is not an error";
    test::await(store.remove(pin));
}

// Without any reachable keychain the store fails loudly and writes nothing
// to disk in its place.
TEST(SecureSecretStoreTest, WithoutAKeychainThrowsAndNeverFallsBackToFiles)
{
    if (keyringProvided())
        GTEST_SKIP() << "a Secret Service is running; this case needs none";

    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", QDir(home.path()).filePath(QStringLiteral("config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", QDir(home.path()).filePath(QStringLiteral("data")).toLocal8Bit());
    qputenv("DBUS_SESSION_BUS_ADDRESS", QByteArray("unix:path=") + home.path().toLocal8Bit() + "/no-bus");
    qunsetenv("DISPLAY");

    SecureSecretStore store(freshService());
    EXPECT_THROW(test::await(store.write(QStringLiteral("t1.pos.device"), QStringLiteral("secret-value"))), StateError);
    EXPECT_THROW(test::await(store.read(QStringLiteral("t1.pos.device"))), StateError);

    QDirIterator files(home.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    EXPECT_FALSE(files.hasNext()) << "written: " << files.next().toStdString();
}
