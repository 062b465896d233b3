#include "t1_ui/foundation/t1_accessible.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QVariant>
#include <QWidget>

namespace t1ui {

namespace {

const char* const kRole = "t1Role";
const char* const kCheckable = "t1Checkable";
const char* const kChecked = "t1Checked";
const char* const kSelected = "t1Selected";
const char* const kLive = "t1Live";
const char* const kDecorative = "t1Decorative";

class T1Accessible : public QAccessibleWidget {
public:
    explicit T1Accessible(QWidget* w)
        : QAccessibleWidget(w, T1A11y::role(w))
    {
        if (qobject_cast<QAbstractButton*>(w))
            addControllingSignal(QStringLiteral("clicked(bool)"));
    }

    // Read at each call, as the state is: a reader may have asked for the
    // widget before its role was settled (a push button that became one of
    // a group of radio buttons).
    QAccessible::Role role() const override { return T1A11y::role(widget()); }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        const QAccessible::State own = T1A11y::state(widget());
        s.checkable = own.checkable;
        s.checked = own.checked;
        s.selectable = s.selectable || own.selected;
        s.selected = own.selected;
        if (T1A11y::isDecorative(widget()))
            s.invisible = true;
        return s;
    }

    QStringList actionNames() const override
    {
        // A radio row is chosen by pressing it, as a touch chooses it; so is
        // a menu's row, and anything pressable whatever role it was given.
        const QAccessible::Role r = role();
        if (r == QAccessible::Button || r == QAccessible::CheckBox || r == QAccessible::Link
            || r == QAccessible::RadioButton || r == QAccessible::MenuItem || qobject_cast<QAbstractButton*>(widget())) {
            if (!widget()->isEnabled())
                return {};
            QStringList names{pressAction()};
            if (widget()->property("t1LongPress").toBool())
                names << longPressAction();
            return names;
        }
        return QAccessibleWidget::actionNames();
    }

    void doAction(const QString& name) override
    {
        if (!widget()->isEnabled())
            return;
        if (name == pressAction()) {
            if (auto* b = qobject_cast<QAbstractButton*>(widget()))
                b->click();
        } else if (name == longPressAction() && widget()->property("t1LongPress").toBool()) {
            QMetaObject::invokeMethod(widget(), "runLongPress");
        }
    }

    static QString longPressAction() { return QStringLiteral("longPress"); }
};

QAccessibleInterface* factory(const QString&, QObject* object)
{
    auto* w = qobject_cast<QWidget*>(object);
    if (w && w->property(kRole).isValid())
        return new T1Accessible(w);
    return nullptr;
}

void installOnce()
{
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace

namespace T1A11y {

void set(QWidget* widget, QAccessible::Role role, const QString& name)
{
    installOnce();
    widget->setProperty(kRole, int(role));
    // An unchanged name sends nothing: a widget just made would otherwise
    // announce its empty name, and have its interface made, before it is
    // even shown.
    if (widget->accessibleName() != name)
        widget->setAccessibleName(name);
}

void setName(QWidget* widget, const QString& name)
{
    if (widget->accessibleName() != name)
        widget->setAccessibleName(name);
}

void setChecked(QWidget* widget, bool checkable, bool checked)
{
    widget->setProperty(kCheckable, checkable);
    widget->setProperty(kChecked, checked);
}

void setSelected(QWidget* widget, bool selected)
{
    widget->setProperty(kSelected, selected);
}

void setLive(QWidget* widget, bool live)
{
    widget->setProperty(kLive, live);
}

bool isLive(const QWidget* widget)
{
    return widget->property(kLive).toBool();
}

void setDecorative(QWidget* widget)
{
    set(widget, QAccessible::Graphic, QString());
    widget->setProperty(kDecorative, true);
}

bool isDecorative(const QWidget* widget)
{
    return widget->property(kDecorative).toBool();
}

QAccessible::Role role(const QWidget* widget)
{
    const QVariant v = widget->property(kRole);
    return v.isValid() ? QAccessible::Role(v.toInt()) : QAccessible::Client;
}

QAccessible::State state(const QWidget* widget)
{
    QAccessible::State s;
    s.disabled = !widget->isEnabled();
    s.checkable = widget->property(kCheckable).toBool();
    s.checked = widget->property(kChecked).toBool();
    s.selected = widget->property(kSelected).toBool();
    return s;
}

} // namespace T1A11y

} // namespace t1ui
