#pragma once

#include <QObject>
#include <QString>

class QWidget;

namespace pos {

// The property a screen sets (true) when it follows a change of the UI
// language by itself; the root view makes every other screen on its stack
// anew in the new language.
inline constexpr char kFollowsLanguage[] = "t1FollowsLanguage";

class AppSettings;
class SessionController;

// What every screen reaches of the account session and the UI settings: a
// small object attached to the root widget, found by walking up the parents
// (the same way the design system finds its T1Scope). The root view installs
// one above every routed page.
//
// Navigation also leaves a screen through here: screens ask for a path
// (navigationRequested) or a step back (popRequested), and the root view's
// router decides where they land. The router keeps a stack of pages: go()
// replaces the whole stack, push() adds a page that pop() takes off again.
class AppScope : public QObject {
    Q_OBJECT
public:
    // Places (or replaces the values of) the scope on root.
    static AppScope* installOn(QWidget* root, SessionController& session, AppSettings& settings);
    // The nearest scope on the widget or its ancestors, or null.
    static AppScope* maybeOf(const QWidget* widget);
    // The same; throws StateError when the widget lies under no scope.
    static AppScope& of(const QWidget* widget);

    SessionController& session() const { return *m_session; }
    AppSettings& settings() const { return *m_settings; }

    // Replaces every page with the one of path ("/pin").
    void go(const QString& path);
    // Opens path on top of the current page; pop() returns to that page.
    void push(const QString& path);
    // Closes the current page and shows the one under it again; does
    // nothing when the current page was not pushed (see canPop()).
    void pop();
    // Whether the current page was pushed over another one.
    bool canPop() const { return m_canPop; }
    // Set by the router whenever its stack of pages changes.
    void setCanPop(bool canPop) { m_canPop = canPop; }

signals:
    // replace: go() (true) or push() (false).
    void navigationRequested(const QString& path, bool replace);
    void popRequested();

private:
    AppScope(QWidget* root, SessionController& session, AppSettings& settings);

    SessionController* m_session;
    AppSettings* m_settings;
    bool m_canPop = false;
};

} // namespace pos
