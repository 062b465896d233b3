#pragma once

// How a segmented control that offers one choice among its segments reads
// on the accessibility bus: a group of radio buttons, each named by its
// label, the chosen one checked.
#include "t1_ui/forms/t1_segmented.h"
#include "t1_ui/foundation/t1_accessible.h"
#include "t1_ui/pos/t1_pos_pressable.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QStringList>
#include <QTest>

namespace pos::test {

// What keeps the control from reading as one choice: a segment that is not a
// radio button, has no name or not its label's, cannot be checked, or whose
// checked state is not that of the chosen segment. Empty when none.
inline QStringList singleChoiceFaults(const t1ui::T1Segmented* control)
{
    if (!control)
        return {QStringLiteral("no control")};
    QStringList faults;
    const QString where = control->objectName();
    for (int i = 0; i < control->segments().size(); ++i) {
        t1ui::T1PosPressable* segment = control->segmentAt(i);
        const QString at = where + QLatin1Char('[') + QString::number(i) + QLatin1Char(']');
        if (!segment) {
            faults << at + QStringLiteral(": no segment");
            continue;
        }
        if (t1ui::T1A11y::role(segment) != QAccessible::RadioButton)
            faults << at + QStringLiteral(": role %1, not a radio button").arg(int(t1ui::T1A11y::role(segment)));
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(segment);
        const QString name = iface ? iface->text(QAccessible::Name) : QString();
        if (name.trimmed().isEmpty() || name != control->segments()[i].label)
            faults << at + QStringLiteral(": named \"%1\", labelled \"%2\"").arg(name, control->segments()[i].label);
        const auto state = t1ui::T1A11y::state(segment);
        if (!state.checkable)
            faults << at + QStringLiteral(": not checkable");
        if (bool(state.checked) != (i == control->selectedIndex()))
            faults << at + (state.checked ? QStringLiteral(": checked, not chosen") : QStringLiteral(": chosen, not checked"));
    }
    return faults;
}

// singleChoiceFaults of the control as it opens and after a tap on each of
// its enabled segments in turn, from the last to the first (found again
// after each tap: a screen may build its controls afresh). Also a fault: a
// tap that does not make its segment the chosen one.
template <typename Find>
QStringList singleChoiceFaultsAsTapped(Find find)
{
    t1ui::T1Segmented* control = find();
    QStringList faults = singleChoiceFaults(control);
    if (!control)
        return faults;
    for (int i = int(control->segments().size()) - 1; i >= 0; --i) {
        control = find();
        if (!control)
            return faults << QStringLiteral("the control went after a tap");
        if (!control->segments()[i].enabled)
            continue;
        t1ui::T1PosPressable* segment = control->segmentAt(i);
        if (!segment)
            continue;
        QTest::mouseClick(segment, Qt::LeftButton, {}, segment->rect().center());
        // The choice may come back through the screen's owner: wait for it
        // (the deadline only ends a wait for what never comes).
        QElapsedTimer waited;
        waited.start();
        do {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            control = find();
        } while (control && control->selectedIndex() != i && waited.elapsed() < 10'000);
        if (!control)
            return faults << QStringLiteral("the control went after a tap");
        if (control->selectedIndex() != i)
            faults << control->objectName() + QStringLiteral(": segment %1 tapped, %2 chosen").arg(i).arg(control->selectedIndex());
        faults << singleChoiceFaults(control);
    }
    return faults;
}

} // namespace pos::test
