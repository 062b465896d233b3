#pragma once

#include <QObject>

class QWidget;

namespace pos {

class PosController;

// How a screen finds the till controller: a small object attached to the
// root widget, found by walking up the parents. Screens that follow the
// controller connect to its changed() themselves (with the screen as the
// context object); read() exists for callbacks and asynchronous code, where
// no subscription is wanted.
class PosScope : public QObject {
    Q_OBJECT
public:
    static PosScope* installOn(QWidget* root, PosController& controller);
    static PosScope* maybeOf(const QWidget* widget);
    // The nearest scope's controller; throws StateError when there is none.
    static PosController& of(const QWidget* widget);
    static PosController& read(const QWidget* widget) { return of(widget); }

    PosController& controller() const { return *m_controller; }

private:
    PosScope(QWidget* root, PosController& controller);
    PosController* m_controller;
};

} // namespace pos
