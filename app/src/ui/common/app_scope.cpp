/*
 * Ties a scope object to a root widget through one shared map, so that any widget below can reach
 * the session and settings by walking up its parents. Navigation calls only emit signals; a
 * listener does the actual page change.
 */
#include "ui/common/app_scope.h"

#include "core/errors.h"

#include <QHash>
#include <QWidget>

namespace pos {

namespace {

// Scopes by the widget they sit on: a lookup walks the ancestors and asks
// this map at each step instead of scanning every ancestor's children.
QHash<const QWidget*, AppScope*>& scopes()
{
    static QHash<const QWidget*, AppScope*> map;
    return map;
}

} // namespace

AppScope::AppScope(QWidget* root, SessionController& session, AppSettings& settings)
    : QObject(root)
    , m_session(&session)
    , m_settings(&settings)
{
    scopes().insert(root, this);
    // The scope is a child of root and dies with it. Its entry must go too, or a later widget at
    // the same address would find a dangling scope. The lambda uses root only as a key and never
    // dereferences it.
    connect(this, &QObject::destroyed, [root] { scopes().remove(root); });
}

AppScope* AppScope::installOn(QWidget* root, SessionController& session, AppSettings& settings)
{
    if (AppScope* scope = scopes().value(root)) {
        // The existing object is kept and only repointed, so pointers to it and signal connections
        // stay valid.
        scope->m_session = &session;
        scope->m_settings = &settings;
        return scope;
    }
    return new AppScope(root, session, settings);
}

AppScope* AppScope::maybeOf(const QWidget* widget)
{
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (AppScope* scope = scopes().value(w))
            return scope;
    }
    return nullptr;
}

AppScope& AppScope::of(const QWidget* widget)
{
    AppScope* scope = maybeOf(widget);
    if (!scope)
        throw StateError(QStringLiteral("no AppScope above this widget"));
    return *scope;
}

void AppScope::go(const QString& path)
{
    emit navigationRequested(path, true);
}

void AppScope::push(const QString& path)
{
    emit navigationRequested(path, false);
}

void AppScope::pop()
{
    if (m_canPop)
        emit popRequested();
}

} // namespace pos
