#pragma once

#include "t1_ui/t1_enums.h"

#include <QObject>

class QWidget;

namespace t1ui {

// The user's choice of digit shapes for everything below a widget (the app
// root places one above all screens). Components that show numbers follow
// digitsChanged; a change of calendar alone notifies nobody.
class T1Scope : public QObject {
    Q_OBJECT
public:
    // Places (or updates) the scope on root.
    static T1Scope* installOn(QWidget* root, T1Digits digits);
    // The nearest scope on the widget or its ancestors, or null.
    static T1Scope* maybeOf(const QWidget* widget);

    T1Digits digits() const { return m_digits; }
    T1CalendarSystem calendar() const { return T1CalendarSystem::gregorian; }
    void setDigits(T1Digits digits);

signals:
    void digitsChanged(t1ui::T1Digits digits);

private:
    explicit T1Scope(QWidget* root, T1Digits digits);
    T1Digits m_digits;
};

} // namespace t1ui
