#include "t1_ui/t1_scope.h"

#include <QHash>
#include <QWidget>

namespace t1ui {

namespace {

// Scopes by the widget they sit on. Looking a scope up walks the ancestors of
// a widget on every paint; scanning each ancestor's children instead costs
// time in proportion to their number (thousands under a product grid).
QHash<const QWidget*, T1Scope*>& scopes()
{
    static QHash<const QWidget*, T1Scope*> map;
    return map;
}

} // namespace

T1Scope::T1Scope(QWidget* root, T1Digits digits)
    : QObject(root)
    , m_digits(digits)
{
    scopes().insert(root, this);
    connect(this, &QObject::destroyed, [root] { scopes().remove(root); });
}

T1Scope* T1Scope::installOn(QWidget* root, T1Digits digits)
{
    T1Scope* scope = scopes().value(root);
    if (!scope)
        return new T1Scope(root, digits);
    scope->setDigits(digits);
    return scope;
}

T1Scope* T1Scope::maybeOf(const QWidget* widget)
{
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (T1Scope* scope = scopes().value(w))
            return scope;
    }
    return nullptr;
}

void T1Scope::setDigits(T1Digits digits)
{
    if (digits == m_digits)
        return;
    m_digits = digits;
    emit digitsChanged(digits);
}

} // namespace t1ui
