#pragma once

#include <QAccessible>
#include <QString>

class QWidget;

namespace t1ui {

// Screen-reader identity of the design-system controls. Qt gives a plain
// QWidget the role "client"; a control that calls T1A11y::set is reported
// with the role and name given here, and with the checked and selected
// states it records, so assistive tools and tests find it the way a user
// would describe it ("the Pay button", "the checked Remember me box").
namespace T1A11y {

void set(QWidget* widget, QAccessible::Role role, const QString& name);
void setName(QWidget* widget, const QString& name);
// A control that has an on/off state (checkbox, switch).
void setChecked(QWidget* widget, bool checkable, bool checked);
void setSelected(QWidget* widget, bool selected);
// Announced when shown or changed (inline alert of the bad tone, spinner, keypad display).
void setLive(QWidget* widget, bool live);
bool isLive(const QWidget* widget);
// A picture that only decorates (an icon glyph beside its own words, an
// avatar inside a named chip): reported invisible and without a name, so a
// screen reader passes over it. A picture that means something gets
// set(widget, QAccessible::Graphic, name) instead.
void setDecorative(QWidget* widget);
bool isDecorative(const QWidget* widget);

QAccessible::Role role(const QWidget* widget);
// The state the accessibility interface reports.
QAccessible::State state(const QWidget* widget);

} // namespace T1A11y

} // namespace t1ui
