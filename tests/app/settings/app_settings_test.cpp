/*
 * Checks AppSettings against a real ini file in a temporary folder, and its static resolvers
 * against environment variables. The fixture tests follow one cycle: load an object, change it
 * through setters or applyDashboard, destroy it so that its writes reach the file, then read the
 * file back or load a second object. Signal spies count how often a change is announced. The
 * resolver tests share the process environment, so each one that sets a variable removes it at the
 * end.
 */
#include "settings/app_settings.h"

#include <QDir>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pos;
using t1ui::T1Digits;
using t1ui::T1Mode;

namespace {

class AppSettingsTest : public ::testing::Test {
protected:
    // Names a path without creating the file; a test that stores nothing first loads from a
    // missing file.
    QString file() const { return dir.filePath(QStringLiteral("prefs.ini")); }

    // What another process would read from the preferences file.
    QVariant storedValue(const QString& key) const
    {
        QSettings prefs(file(), QSettings::IniFormat);
        // A missing key gives an invalid QVariant, which is how a test tells "never written" from
        // "written as an empty text".
        return prefs.value(key);
    }
    void store(const QString& key, const QVariant& value) const
    {
        QSettings prefs(file(), QSettings::IniFormat);
        // The local QSettings writes its pending change when it is destroyed at the end of this
        // function, so a later loaded() finds it.
        prefs.setValue(key, value);
    }
    // Writes reach the file when the settings object lets go of it.
    std::unique_ptr<AppSettings> loaded() const
    {
        auto s = std::make_unique<AppSettings>(file());
        s->load();
        return s;
    }

    // Deleted with the fixture, after the locals of the test body, so a settings object still
    // alive at the end of a test can write into an existing folder.
    QTemporaryDir dir;
};

TEST_F(AppSettingsTest, FreshInstallation)
{
    AppSettings settings(file());
    QSignalSpy spy(&settings, &AppSettings::changed);
    // The spy has to exist before this call, so the object is built by hand here instead of
    // through loaded(). One notification is expected even though nothing was stored.
    settings.load();
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(settings.mode(), T1Mode::light);
    EXPECT_EQ(settings.locale(), "ar");
    EXPECT_EQ(settings.digits(), T1Digits::latin);
    EXPECT_TRUE(settings.dashboardValues().isEmpty());
}

TEST_F(AppSettingsTest, RoundTrip)
{
    {
        // The inner scope destroys the object, which puts its values in the file before they are
        // read back below.
        auto s = loaded();
        s->setMode(T1Mode::highContrast);
        s->setLocale(QStringLiteral("fil"));
        s->setDigits(T1Digits::arabicIndic);
    }
    // Modes and digits are stored by name, not by number, so these texts are a file format:
    // renaming one would lose the choice already saved on a device.
    EXPECT_EQ(storedValue(QStringLiteral("t1.mode")).toString(), "highContrast");
    EXPECT_EQ(storedValue(QStringLiteral("t1.locale")).toString(), "fil");
    EXPECT_EQ(storedValue(QStringLiteral("t1.digits")).toString(), "arabicIndic");
    auto again = loaded();
    EXPECT_EQ(again->mode(), T1Mode::highContrast);
    EXPECT_EQ(again->locale(), "fil");
    EXPECT_EQ(again->digits(), T1Digits::arabicIndic);
}

TEST_F(AppSettingsTest, UnknownStoredValuesKeepDefaults)
{
    store(QStringLiteral("t1.mode"), QStringLiteral("sepia"));
    store(QStringLiteral("t1.locale"), QStringLiteral("fr"));
    store(QStringLiteral("t1.digits"), QStringLiteral("roman"));
    // Each entry is split at its first equals sign: "a=b=c" becomes key "a" with value "b=c", and
    // "noequals" is dropped.
    store(QStringLiteral("t1.dash"), QStringList{QStringLiteral("a=b=c"), QStringLiteral("noequals"), QStringLiteral("theme=dark")});
    auto s = loaded();
    // The mode stays light although the remembered list holds theme=dark: loading that list does
    // not apply it again.
    EXPECT_EQ(s->mode(), T1Mode::light);
    EXPECT_EQ(s->locale(), "ar");
    EXPECT_EQ(s->digits(), T1Digits::latin);
    const QList<std::pair<QString, QString>> dash = {{QStringLiteral("a"), QStringLiteral("b=c")},
        {QStringLiteral("theme"), QStringLiteral("dark")}};
    EXPECT_EQ(s->dashboardValues(), dash);
}

// A preferences store that cannot be opened keeps the defaults, still
// notifies, and leaves the settings usable in memory.
TEST_F(AppSettingsTest, UnreadableStoreKeepsDefaults)
{
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("prefs.ini"))); // a directory where the file should be
    AppSettings settings(file());
    QSignalSpy spy(&settings, &AppSettings::changed);
    settings.load();
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(settings.mode(), T1Mode::light);
    EXPECT_EQ(settings.locale(), "ar");
    settings.setLocale(QStringLiteral("en"));
    settings.applyDashboard(Json{{"theme", "dark"}});
    EXPECT_EQ(settings.locale(), "en");
    EXPECT_EQ(settings.mode(), T1Mode::dark);
    // One notification each from load, setLocale and applyDashboard.
    EXPECT_EQ(spy.count(), 3);
}

TEST_F(AppSettingsTest, SettersNotifyOnlyOnChange)
{
    auto s = loaded();
    QSignalSpy spy(s.get(), &AppSettings::changed);
    // "fr" is not a supported locale and is ignored; the next three calls set what is already in
    // force.
    s->setLocale(QStringLiteral("fr"));
    s->setLocale(QStringLiteral("ar"));
    s->setMode(T1Mode::light);
    s->setDigits(T1Digits::latin);
    EXPECT_EQ(spy.count(), 0);
    s->setLocale(QStringLiteral("en"));
    s->setMode(T1Mode::dark);
    EXPECT_EQ(spy.count(), 2);
    // Destroying the object brings its writes to the file before the checks below read it.
    s.reset();
    EXPECT_FALSE(storedValue(QStringLiteral("t1.locale")).toString() == "fr");
    EXPECT_EQ(storedValue(QStringLiteral("t1.locale")).toString(), "en");
}

// Until load() has run, a setter changes the value in memory but leaves the file alone.
TEST_F(AppSettingsTest, BeforeLoadNothingIsWritten)
{
    {
        AppSettings s(file());
        s.setMode(T1Mode::dark);
        EXPECT_EQ(s.mode(), T1Mode::dark);
    }
    EXPECT_FALSE(storedValue(QStringLiteral("t1.mode")).isValid());
}

// A dashboard value takes effect when it differs from the last one received, not when it differs
// from the current setting. That lets a choice made on the device survive the same value being
// sent again.
TEST_F(AppSettingsTest, DashboardValueIsAppliedOnce)
{
    auto s = loaded();
    const Json dark = {{"theme", "dark"}};
    s->applyDashboard(dark);
    EXPECT_EQ(s->mode(), T1Mode::dark);
    s->setMode(T1Mode::light); // the user's own choice on the device
    QSignalSpy spy(s.get(), &AppSettings::changed);
    s->applyDashboard(dark);
    EXPECT_EQ(s->mode(), T1Mode::light);
    EXPECT_EQ(spy.count(), 0);
    // The dashboard spells this "high_contrast", while the preferences file uses "highContrast".
    s->applyDashboard(Json{{"theme", "high_contrast"}});
    EXPECT_EQ(s->mode(), T1Mode::highContrast);
    // An unknown theme moves the mode from high contrast back to light, and is still remembered,
    // replacing the earlier theme entry.
    s->applyDashboard(Json{{"theme", "sepia"}});
    EXPECT_EQ(s->mode(), T1Mode::light);
    s.reset();
    EXPECT_EQ(storedValue(QStringLiteral("t1.dash")).toStringList(), QStringList{QStringLiteral("theme=sepia")});
}

TEST_F(AppSettingsTest, DashboardLanguageAndDigits)
{
    auto s = loaded();
    s->setDigits(T1Digits::arabicIndic);
    s->applyDashboard(Json{{"language", "de"}, {"digits", "latin"}, {"theme", ""}, {"other", "x"}});
    EXPECT_EQ(s->locale(), "ar"); // unsupported: remembered, nothing visible changes
    EXPECT_EQ(s->digits(), T1Digits::latin);
    // A theme that is a number is ignored, as the empty one was above; neither leaves an entry in
    // the stored list, nor does the unknown key "other".
    s->applyDashboard(Json{{"digits", "arabic"}, {"language", "en"}, {"theme", 5}});
    EXPECT_EQ(s->digits(), T1Digits::arabicIndic);
    EXPECT_EQ(s->locale(), "en");
    s.reset();
    EXPECT_EQ(storedValue(QStringLiteral("t1.dash")).toStringList(),
        (QStringList{QStringLiteral("language=en"), QStringLiteral("digits=arabic")}));
    auto again = loaded();
    // s is empty after the reset above, so this just hands over the newly loaded object, which
    // stands for a restart of the program.
    s = std::move(again);
    QSignalSpy spy(s.get(), &AppSettings::changed);
    s->applyDashboard(Json{{"language", "en"}, {"digits", "arabic"}});
    EXPECT_EQ(spy.count(), 0);
}

TEST(AppSettings, ApiUrl)
{
    const QUrl url = AppSettings::resolveApiUrl();
    EXPECT_EQ(url.scheme(), "https");
    EXPECT_FALSE(url.host().isEmpty());
    EXPECT_TRUE(url.path().isEmpty());
    // QUrl reports -1 when the address names no port.
    EXPECT_EQ(url.port(), -1);
}

TEST(AppSettings, ApiUrlFromTheEnvironmentOnlyWhenSafe)
{
    // Read before the variable is set, so refused values can be compared with the built-in address
    // without repeating it here.
    const QUrl builtIn = AppSettings::resolveApiUrl();
    struct Case {
        const char* value;
        const char* expected;  // nullptr: the built-in address
    };
    const Case cases[] = {
        {"https://staging.example.test", "https://staging.example.test"},
        {"http://127.0.0.1:8080", "http://127.0.0.1:8080"},
        {"http://127.0.0.2:8080", "http://127.0.0.2:8080"},
        {"http://localhost:9", "http://localhost:9"},
        {"http://[::1]:8080", "http://[::1]:8080"},
        {"http://staging.example.test", nullptr},
        {"http://192.168.1.5:8080", nullptr},
        {"ftp://127.0.0.1", nullptr},
        {"https://x.test/v1", nullptr},
        {"not a url", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        qputenv("T1_API_URL", c.value);
        EXPECT_EQ(AppSettings::resolveApiUrl(), c.expected ? QUrl(c.expected) : builtIn);
    }
    // Without this the last case would stay in the environment of the tests that run later in this
    // process.
    qunsetenv("T1_API_URL");
    EXPECT_EQ(AppSettings::resolveApiUrl(), builtIn);
}

} // namespace

TEST(AppSettings, KitchenHubPortFromTheEnvironment)
{
    struct Case {
        const char* value;
        quint16 expected;
    };
    // A port is a whole decimal number from 1 to 65535, with blanks around it allowed. 65536 must
    // fall back to 8766 instead of wrapping to 0 in a quint16, and "80a" must not be read as 80.
    const Case cases[] = {
        {"", 8766},
        {"18766", 18766},
        {" 9000 ", 9000},
        {"1", 1},
        {"65535", 65535},
        {"0", 8766},
        {"65536", 8766},
        {"-5", 8766},
        {"80a", 8766},
        {"0x50", 8766},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        qputenv("T1_LAN_PORT", c.value);
        EXPECT_EQ(AppSettings::resolveLanPort(), c.expected);
    }
    qunsetenv("T1_LAN_PORT");
    EXPECT_EQ(AppSettings::resolveLanPort(), 8766);
}

// The same parsing rules as for the kitchen hub, but with a separate variable and the fallback
// 8765, so the two defaults do not collide.
TEST(AppSettings, DisplayHubPortFromTheEnvironment)
{
    struct Case {
        const char* value;
        quint16 expected;
    };
    const Case cases[] = {
        {"", 8765},
        {"18765", 18765},
        {" 9000 ", 9000},
        {"1", 1},
        {"65535", 65535},
        {"0", 8765},
        {"65536", 8765},
        {"-5", 8765},
        {"80a", 8765},
        {"0x50", 8765},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        qputenv("T1_DISPLAY_PORT", c.value);
        EXPECT_EQ(AppSettings::resolveDisplayPort(), c.expected);
    }
    qunsetenv("T1_DISPLAY_PORT");
    EXPECT_EQ(AppSettings::resolveDisplayPort(), 8765);
}
