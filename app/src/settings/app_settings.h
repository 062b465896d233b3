#pragma once

#include "core/json.h"

#include "t1_ui/t1_enums.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>
#include <utility>

class QSettings;

namespace pos {

// The till's UI settings: theme mode, UI language and digit shapes. They
// live in the preferences store under "t1.mode", "t1.locale", "t1.digits"
// and "t1.dash", can be changed on the device and be pushed from the back
// office's dashboard. Listeners are told through changed(), synchronously
// and before the preference is written. Preference writes are not awaited
// and their failures ignored; before load() has opened the store, setters
// change the settings in memory only.
class AppSettings : public QObject {
    Q_OBJECT

public:
    // settingsFile: an INI file to use as the preferences store; empty means
    // the platform's preferences for the current user.
    explicit AppSettings(QString settingsFile = {}, QObject* parent = nullptr);
    ~AppSettings() override;

    static const QList<t1ui::T1Mode>& supportedModes();
    // "ar", "en", "ur", "hi", "bn", "fil", in this order.
    static const QStringList& supportedLocales();

    // The back office's base address ("https://" and its host, no path);
    // API paths, which all begin with "/v1/", are appended to it. The
    // environment variable T1_API_URL may name another one (a demo or staging
    // back office): https, or http to this machine only.
    static QUrl resolveApiUrl();

    // The kitchen hub's TCP port on the branch network, on the main device
    // and on the devices that join it: 8766, unless the environment variable
    // T1_LAN_PORT names another one (1 to 65535; anything else is ignored),
    // so that several branches can run side by side on one machine.
    static quint16 resolveLanPort();

    // The customer display hub's TCP port, on the till and on the display
    // that joins it by address alone: 8765, unless the environment variable
    // T1_DISPLAY_PORT names another one (1 to 65535; anything else is
    // ignored), so that several tills can run side by side on one machine.
    static quint16 resolveDisplayPort();

    // Opens the preferences store and reads the settings. Stored values that
    // name nothing known keep the current ones; a failure keeps what was read
    // so far. Always notifies.
    void load();

    t1ui::T1Mode mode() const { return m_mode; }
    QString locale() const { return m_locale; }
    t1ui::T1Digits digits() const { return m_digits; }
    // The last value applied from the dashboard for "language", "theme" and
    // "digits", in the order first seen.
    const QList<std::pair<QString, QString>>& dashboardValues() const { return m_dashboard; }

    void setMode(t1ui::T1Mode mode);
    // Ignores a language code outside supportedLocales().
    void setLocale(const QString& languageCode);
    void setDigits(t1ui::T1Digits digits);

    // Applies the device settings pushed from the dashboard ("language",
    // "theme": "dark"/"high_contrast"/other = light, "digits": "arabic"/other
    // = latin). Each value is applied once: only a value that differs from
    // the last one applied for its key changes anything, so a later change
    // on the device stays until the dashboard's value itself changes.
    void applyDashboard(const Json& deviceSettings);

signals:
    void changed();

private:
    void writePreference(const QString& key, const QVariant& value);
    QString dashboardValue(const QString& key) const;
    void rememberDashboardValue(const QString& key, const QString& value);

    QString m_settingsFile;
    std::unique_ptr<QSettings> m_prefs;
    t1ui::T1Mode m_mode = t1ui::T1Mode::light;
    QString m_locale = QStringLiteral("ar");
    t1ui::T1Digits m_digits = t1ui::T1Digits::latin;
    QList<std::pair<QString, QString>> m_dashboard;
};

} // namespace pos
