#pragma once

#include "core/json.h"
#include "router/pos_router.h"

#include <QHash>
#include <QPointer>
#include <QUrlQuery>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QStackedLayout;

namespace pos {

class AppSettings;
class ControllerPrintHost;
class PosController;
class PrintService;
class SessionController;

// The root of the UI: shows the screen of the current route and moves to
// the route the redirect decides whenever the till, the account session or
// the settings change. It owns the print service, which it installs as the
// till's receipt printer.
class PosApp : public QWidget {
    Q_OBJECT
public:
    // Makes the screen for a route; the query holds the route's parameters.
    using ScreenFactory = std::function<QWidget*(PosApp& app, const QUrlQuery& query)>;

    PosApp(SessionController& session, AppSettings& settings, PosController& controller, QWidget* parent = nullptr);
    ~PosApp() override;

    // Goes to a location ("/sell", "/display?preview=1"); the redirect may
    // send it elsewhere.
    void navigate(const QString& location);
    QString currentPath() const { return m_path; }
    QWidget* currentScreen() const { return m_screen; }

    // Replaces the screen a route shows (screens that are not built yet show
    // a placeholder).
    void setScreen(const QString& path, ScreenFactory factory);

    SessionController& session() const { return m_session; }
    AppSettings& settings() const { return m_settings; }
    PosController& controller() const { return m_controller; }
    PrintService& printService() const { return *m_printService; }

    RouteState routeState() const;

signals:
    void routeChanged(const QString& path);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void applyDashboard();
    void show(const QString& path, const QUrlQuery& query);
    void applySettings();

    SessionController& m_session;
    AppSettings& m_settings;
    PosController& m_controller;
    std::unique_ptr<ControllerPrintHost> m_printHost;
    std::unique_ptr<PrintService> m_printService;
    QHash<QString, ScreenFactory> m_screens;
    QStackedLayout* m_stack = nullptr;
    QPointer<QWidget> m_screen;
    QString m_path;
    QUrlQuery m_query;
    bool m_refreshing = false;
    // Replacements of the display code the cashier was already told about.
    int m_displayCodeReplacementsShown = 0;
    // The device settings last handed to the UI settings: the dashboard's
    // language, theme and digits apply when new ones arrive, not on every
    // change of the till.
    std::optional<Json> m_lastDeviceSettings;
};

} // namespace pos
