/*
 * Maps root widgets to their scopes in one shared table, which lookups search from a widget
 * upwards.
 */
#include "ui/common/pos_scope.h"

#include "core/errors.h"

#include <QHash>
#include <QWidget>

namespace pos {

namespace {

QHash<const QWidget*, PosScope*>& scopes()
{
    static QHash<const QWidget*, PosScope*> map;
    return map;
}

} // namespace

PosScope::PosScope(QWidget* root, PosController& controller)
    : QObject(root)
    , m_controller(&controller)
{
    scopes().insert(root, this);
    // The scope is a child of root and dies with it; root serves here only as the key to remove
    // and is not dereferenced.
    connect(this, &QObject::destroyed, [root] { scopes().remove(root); });
}

PosScope* PosScope::installOn(QWidget* root, PosController& controller)
{
    // A second install on the same root keeps the scope and only switches its controller.
    if (PosScope* scope = scopes().value(root)) {
        scope->m_controller = &controller;
        return scope;
    }
    return new PosScope(root, controller);
}

PosScope* PosScope::maybeOf(const QWidget* widget)
{
    // Starts at the widget itself, so the nearest scope wins.
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (PosScope* scope = scopes().value(w))
            return scope;
    }
    return nullptr;
}

PosController& PosScope::of(const QWidget* widget)
{
    PosScope* scope = maybeOf(widget);
    if (!scope)
        throw StateError(QStringLiteral("no PosScope above this widget"));
    return *scope->m_controller;
}

} // namespace pos
