/*
 * Holds the till's mode, language and digit shapes in memory, with a QSettings store behind them
 * that load() opens. Each setter compares with the current value, changes the member, emits
 * changed() and then hands the value to writePreference(). Dashboard pushes go through those same
 * setters, but only after a comparison with m_dashboard, the remembered list of values pushed
 * before, which is itself saved and reloaded. The static resolvers stand apart from this state and
 * read the environment on each call.
 */
#include "settings/app_settings.h"

#include <QHostAddress>
#include <QSettings>

#include <algorithm>

namespace pos {
namespace {

// These names are part of the stored data: after a rename, values saved under the old name are no
// longer found and the setting starts from its default.
const QString kModeKey = QStringLiteral("t1.mode");
const QString kLocaleKey = QStringLiteral("t1.locale");
const QString kDigitsKey = QStringLiteral("t1.digits");
const QString kDashKey = QStringLiteral("t1.dash");

// The back office's host, fixed per build of the till.
const QString kApiHost = QStringLiteral("api.tavlo.one");

} // namespace

AppSettings::AppSettings(QString settingsFile, QObject* parent)
    : QObject(parent)
    , m_settingsFile(std::move(settingsFile))
{
}

// Defined here because the header only forward-declares QSettings, and the unique_ptr member needs
// the complete type to delete it.
AppSettings::~AppSettings() = default;

const QList<t1ui::T1Mode>& AppSettings::supportedModes()
{
    static const QList<t1ui::T1Mode> modes = {t1ui::T1Mode::light, t1ui::T1Mode::dark, t1ui::T1Mode::highContrast};
    return modes;
}

const QStringList& AppSettings::supportedLocales()
{
    static const QStringList locales = {QStringLiteral("ar"), QStringLiteral("en"), QStringLiteral("ur"), QStringLiteral("hi"),
        QStringLiteral("bn"), QStringLiteral("fil")};
    return locales;
}

QUrl AppSettings::resolveApiUrl()
{
    // A demo or staging back office can be named by the environment; plain
    // http is accepted only for an address on this machine.
    const QString override = qEnvironmentVariable("T1_API_URL");
    if (!override.isEmpty()) {
        // StrictMode makes a malformed value invalid instead of letting Qt repair it. The path
        // test below also refuses a trailing slash, since that gives the path "/" and API paths
        // bring their own leading slash.
        const QUrl url(override, QUrl::StrictMode);
        const QString host = url.host();
        const bool loopback = host == u"localhost" || QHostAddress(host).isLoopback();
        if (url.isValid() && !host.isEmpty() && url.path().isEmpty() && url.query().isEmpty()
            && (url.scheme() == u"https" || (url.scheme() == u"http" && loopback)))
            return url;
        qWarning("T1_API_URL is not an https address (or http on this machine); using the built-in back office");
    }
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(kApiHost);
    return url;
}

namespace {

// A port named by an environment value, or the given one when it names none
// (or none that is a port).
quint16 portFromEnvironment(const char* name, quint16 fallback, const char* whose)
{
    const QString override = qEnvironmentVariable(name).trimmed();
    if (override.isEmpty())
        return fallback;
    bool ok = false;
    // Text such as "80a" clears ok. 0 and 70000 do parse, and the range test turns them down
    // before the cast, which would otherwise wrap 70000 to 4464.
    const uint port = override.toUInt(&ok, 10);
    if (ok && port >= 1 && port <= 65535)
        return static_cast<quint16>(port);
    qWarning("%s is not a port number (1 to 65535); using the %s's port %u", name, whose, unsigned(fallback));
    return fallback;
}

} // namespace

quint16 AppSettings::resolveLanPort()
{
    return portFromEnvironment("T1_LAN_PORT", 8766, "kitchen hub");
}

quint16 AppSettings::resolveDisplayPort()
{
    return portFromEnvironment("T1_DISPLAY_PORT", 8765, "customer display hub");
}

void AppSettings::load()
{
    try {
        // The store stays in a local until its status is known, so m_prefs never takes one that
        // reported an error on opening.
        auto prefs = m_settingsFile.isEmpty() ? std::make_unique<QSettings>()
                                              : std::make_unique<QSettings>(m_settingsFile, QSettings::IniFormat);
        // A store that cannot be read is left alone rather than overwritten.
        if (prefs->status() == QSettings::NoError) {
            m_prefs = std::move(prefs);

            if (const auto mode = t1ui::parseMode(m_prefs->value(kModeKey).toString()))
                m_mode = *mode;
            const QString locale = m_prefs->value(kLocaleKey).toString();
            if (supportedLocales().contains(locale))
                m_locale = locale;
            if (const auto digits = t1ui::parseDigits(m_prefs->value(kDigitsKey).toString()))
                m_digits = *digits;

            // Each entry is split at its first '=', so "theme=a=b" gives the key "theme" and the
            // value "a=b"; an entry without '=' is skipped. A repeated key keeps its first
            // position but takes the last value. The list replaces m_dashboard as a whole, so a
            // second load() does not mix old and new entries.
            QList<std::pair<QString, QString>> dashboard;
            for (const QString& entry : m_prefs->value(kDashKey).toStringList()) {
                const qsizetype eq = entry.indexOf(QLatin1Char('='));
                if (eq < 0)
                    continue;
                const QString key = entry.left(eq);
                const QString value = entry.mid(eq + 1);
                auto it = std::find_if(dashboard.begin(), dashboard.end(), [&](const auto& kv) { return kv.first == key; });
                if (it != dashboard.end())
                    it->second = value;
                else
                    dashboard.append({key, value});
            }
            m_dashboard = std::move(dashboard);
        }
    } catch (...) {
        // Unreadable preferences keep the defaults; the till must still start.
    }
    emit changed();
}

void AppSettings::setMode(t1ui::T1Mode mode)
{
    // Besides saving a needless write, this ends the recursion when a listener of changed() sets
    // the same mode again.
    if (mode == m_mode)
        return;
    m_mode = mode;
    emit changed();
    writePreference(kModeKey, t1ui::modeName(mode));
}

void AppSettings::setLocale(const QString& languageCode)
{
    if (languageCode == m_locale || !supportedLocales().contains(languageCode))
        return;
    m_locale = languageCode;
    emit changed();
    writePreference(kLocaleKey, languageCode);
}

void AppSettings::setDigits(t1ui::T1Digits digits)
{
    if (digits == m_digits)
        return;
    m_digits = digits;
    emit changed();
    writePreference(kDigitsKey, t1ui::digitsName(digits));
}

void AppSettings::applyDashboard(const Json& deviceSettings)
{
    if (!deviceSettings.is_object())
        return;
    bool remembered = false;
    // The keys are handled in this order whatever the order in the JSON. Each setter that changes
    // something emits changed() itself, so one push can notify up to three times.
    for (const char* key : {"language", "theme", "digits"}) {
        const auto it = deviceSettings.find(key);
        if (it == deviceSettings.end() || !it->is_string())
            continue;
        const QString value = qstr(it->get<std::string>());
        const QString name = QString::fromLatin1(key);
        // After a push of "dark" and a switch to light on the till, a second "dark" equals the
        // remembered value and stops here. Empty text is skipped too, as dashboardValue() returns
        // an empty string for a key it has not seen.
        if (value.isEmpty() || dashboardValue(name) == value)
            continue;
        // Remembered before the setter runs, so listeners already find the new value in
        // dashboardValues(). It is also kept when the setter refuses it: an unsupported language
        // is tried once, not on every push.
        rememberDashboardValue(name, value);
        remembered = true;
        if (name == QLatin1String("language")) {
            setLocale(value); // an unsupported code changes nothing
        } else if (name == QLatin1String("theme")) {
            setMode(value == QLatin1String("dark")            ? t1ui::T1Mode::dark
                    : value == QLatin1String("high_contrast") ? t1ui::T1Mode::highContrast
                                                              : t1ui::T1Mode::light);
        } else {
            setDigits(value == QLatin1String("arabic") ? t1ui::T1Digits::arabicIndic : t1ui::T1Digits::latin);
        }
    }
    // The list is saved once after the loop, in the "key=value" form that load() splits again.
    if (remembered) {
        QStringList entries;
        for (const auto& [key, value] : m_dashboard)
            entries.append(key + QLatin1Char('=') + value);
        writePreference(kDashKey, entries);
    }
}

void AppSettings::writePreference(const QString& key, const QVariant& value)
{
    // setValue() only changes QSettings' in-memory copy, which Qt writes out later, so a disk
    // error does not show up here.
    if (m_prefs)
        m_prefs->setValue(key, value);
}

QString AppSettings::dashboardValue(const QString& key) const
{
    for (const auto& [k, v] : m_dashboard) {
        if (k == key)
            return v;
    }
    return QString();
}

void AppSettings::rememberDashboardValue(const QString& key, const QString& value)
{
    for (auto& entry : m_dashboard) {
        if (entry.first == key) {
            entry.second = value;
            return;
        }
    }
    m_dashboard.append({key, value});
}

} // namespace pos
