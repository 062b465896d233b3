#include "t1_ui/t1_scope.h"

#include <QWidget>

namespace t1ui {

T1Scope::T1Scope(QWidget* root, T1Digits digits)
    : QObject(root)
    , m_digits(digits)
{
}

T1Scope* T1Scope::installOn(QWidget* root, T1Digits digits)
{
    auto* scope = root->findChild<T1Scope*>(QString(), Qt::FindDirectChildrenOnly);
    if (!scope)
        return new T1Scope(root, digits);
    scope->setDigits(digits);
    return scope;
}

T1Scope* T1Scope::maybeOf(const QWidget* widget)
{
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (auto* scope = w->findChild<T1Scope*>(QString(), Qt::FindDirectChildrenOnly))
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
