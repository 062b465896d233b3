#pragma once

#include "core/json.h"
#include "router/pos_router.h"
#include "screens/printer_lists.h"
#include "update/update_controller.h"

#include <QHash>
#include <QPointer>
#include <QStringList>
#include <QUrlQuery>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QStackedLayout;

namespace pos {

class AppScope;
class AppSettings;
class ControllerPrintHost;
class PosController;
class PrintService;
class RestaurantController;
class SessionController;

// The root of the UI: shows the screen of the current route and moves to
// the route the redirect decides whenever the till, the account session or
// the settings change. Routes form a stack: a pushed route lies over the
// one it was opened from, which stays as it was and shows again when the
// pushed one is popped; going to a route replaces the whole stack, and so
// does every redirect. It owns the print service, which it installs as the
// till's receipt printer.
class PosApp : public QWidget {
    Q_OBJECT
public:
    // Makes the screen for a route; the query holds the route's parameters.
    using ScreenFactory = std::function<QWidget*(PosApp& app, const QUrlQuery& query)>;

    PosApp(SessionController& session, AppSettings& settings, PosController& controller, QWidget* parent = nullptr);
    ~PosApp() override;

    // Goes to a location ("/sell", "/display?preview=1") in place of every
    // route shown so far; the redirect may send it elsewhere.
    void navigate(const QString& location);
    // Opens a location on top of the current route. When the redirect sends
    // it elsewhere, the redirect wins and replaces the stack.
    void push(const QString& location);
    // Closes the top route and shows the one under it again (which the
    // redirect may still send elsewhere); false when there is none.
    bool pop();
    bool canPop() const { return m_pages.size() > 1; }

    QString currentPath() const { return m_pages.isEmpty() ? QString() : m_pages.last().path; }
    QWidget* currentScreen() const { return m_pages.isEmpty() ? nullptr : m_pages.last().screen.data(); }
    // The routes on the stack, the bottom one first.
    QStringList stackPaths() const;

    // Replaces the screen a route shows (screens that are not built yet show
    // a placeholder); a route on top of the stack is shown again at once.
    void setScreen(const QString& path, ScreenFactory factory);

    SessionController& session() const { return m_session; }
    AppSettings& settings() const { return m_settings; }
    PosController& controller() const { return m_controller; }
    PrintService& printService() const { return *m_printService; }
    // Where the printer settings find this machine's printers and ports;
    // screens made from now on use them.
    void setPrinterLists(PrinterLists lists) { m_printerLists = std::move(lists); }
    const PrinterLists& printerLists() const { return m_printerLists; }
    // The app-wide update controller, made once the till has started; the
    // language screen shows its banner from then on. Null: none.
    void setUpdates(UpdateController* updates) { m_updates = updates; }

    RouteState routeState() const;

signals:
    void routeChanged(const QString& path);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Page {
        QString path;
        QUrlQuery query;
        QPointer<QWidget> screen;
    };

    void refresh();
    void applyDashboard();
    // The route a location must show, after the redirect; redirected tells
    // whether the redirect changed it.
    Page resolve(const QString& location, bool* redirected) const;
    // Shows path as the only route; keeps the screen of a route already on
    // the stack with the same path and query.
    void replaceAll(const QString& path, const QUrlQuery& query);
    QWidget* makeScreen(const QString& path, const QUrlQuery& query);
    void dropPage(const Page& page);
    void showTop();
    void applySettings();
    // Makes every page whose screen does not follow a language change anew.
    void remakeForLanguage();

    SessionController& m_session;
    AppSettings& m_settings;
    PosController& m_controller;
    std::unique_ptr<ControllerPrintHost> m_printHost;
    std::unique_ptr<PrintService> m_printService;
    PrinterLists m_printerLists;
    QPointer<UpdateController> m_updates;
    QHash<QString, ScreenFactory> m_screens;
    QStackedLayout* m_stack = nullptr;
    AppScope* m_appScope = nullptr;
    // The bottom route first; the last one is shown.
    QList<Page> m_pages;
    QPointer<QWidget> m_shown;
    bool m_refreshing = false;
    // The restaurant side whose screen choice the routes follow.
    void followRestaurant();
    QPointer<RestaurantController> m_followedRestaurant;
    bool m_restaurantShown = false;
    // Replacements of the display code the cashier was already told about.
    int m_displayCodeReplacementsShown = 0;
    // The device settings last handed to the UI settings: the dashboard's
    // language, theme and digits apply when new ones arrive, not on every
    // change of the till.
    std::optional<Json> m_lastDeviceSettings;
    // The UI language last applied (empty before the first).
    QString m_language;
};

} // namespace pos
