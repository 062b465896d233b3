#pragma once

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <typeinfo>

namespace pos::test {

// Walks what a person meets on a screen: the texts shown and the objects a
// screen reader reaches. Header-only, for the tests that build screens.

// The visible windows of the application: the main one and each dialog,
// sheet or menu over it.
inline QList<QWidget*> shownWindows()
{
    QList<QWidget*> out;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible())
            out << w;
    }
    return out;
}

struct ShownText {
    QString where; // the object's key, or its class when it has none
    QString text;
};

inline QString placeOf(const QObject* object)
{
    QStringList path;
    for (const QObject* o = object; o; o = o->parent()) {
        if (!o->objectName().isEmpty())
            path.prepend(o->objectName());
    }
    QString kind = QString::fromLatin1(object->metaObject()->className());
    // A painted class without Q_OBJECT reports its base's name.
    if (typeid(*object) != typeid(QWidget) && kind == u"QWidget")
        kind += u'(' + QString::fromLatin1(typeid(*object).name()) + u')';
    path << kind;
    return path.join(QLatin1Char('/'));
}

inline bool isPrivateUse(QChar c)
{
    return c.unicode() >= 0xE000 && c.unicode() <= 0xF8FF;
}

inline bool hasPrivateUse(const QString& text)
{
    for (QChar c : text) {
        if (isPrivateUse(c))
            return true;
    }
    return false;
}

// Arabic letters (not digits or punctuation, which the Latin interface may
// show through the digit setting or a product's name).
inline bool hasArabicLetters(const QString& text)
{
    for (QChar c : text) {
        const ushort u = c.unicode();
        const bool arabicBlock = (u >= 0x0600 && u <= 0x06FF) || (u >= 0x0750 && u <= 0x077F)
                                 || (u >= 0xFB50 && u <= 0xFDFF) || (u >= 0xFE70 && u <= 0xFEFF);
        if (arabicBlock && c.isLetter())
            return true;
    }
    return false;
}

// Calls `visit` for each accessible object under the interface that is not
// reported invisible, depth first.
inline void walkAccessible(QAccessibleInterface* iface, const std::function<void(QAccessibleInterface*)>& visit,
                           int depth = 0)
{
    if (!iface || !iface->isValid() || iface->state().invisible || depth > 60)
        return;
    visit(iface);
    for (int i = 0; i < iface->childCount(); ++i)
        walkAccessible(iface->child(i), visit, depth + 1);
}

// Every text a person sees or hears in the window: the own texts of its
// visible widgets (labels, buttons, fields and their hints, tooltips, window
// titles) and the name, description and value of every accessible object.
inline QList<ShownText> shownTexts(QWidget* window)
{
    QList<ShownText> out;
    auto add = [&](const QObject* o, const QString& text) {
        if (!text.isEmpty())
            out.append({placeOf(o), text});
    };
    QList<QWidget*> widgets = window->findChildren<QWidget*>();
    widgets.prepend(window);
    for (QWidget* w : std::as_const(widgets)) {
        if (!w->isVisible())
            continue;
        add(w, w->toolTip());
        add(w, w->windowTitle());
        if (auto* label = qobject_cast<QLabel*>(w))
            add(w, label->text());
        if (auto* button = qobject_cast<QAbstractButton*>(w))
            add(w, button->text());
        if (auto* edit = qobject_cast<QLineEdit*>(w))
            add(w, edit->placeholderText());
    }
    walkAccessible(QAccessible::queryAccessibleInterface(window), [&](QAccessibleInterface* iface) {
        for (QAccessible::Text kind : {QAccessible::Name, QAccessible::Description, QAccessible::Value})
            add(iface->object(), iface->text(kind));
    });
    return out;
}

// What a screen reader cannot use in the window's accessible tree: a name,
// description or value that carries an icon-font glyph (a private-use
// character), a control, text, picture or dialog without a name, and a
// painted widget reported as a bare client without a name.
inline QStringList accessibilityFaults(QWidget* window)
{
    QStringList faults;
    walkAccessible(QAccessible::queryAccessibleInterface(window), [&](QAccessibleInterface* iface) {
        const QString where = placeOf(iface->object());
        for (QAccessible::Text kind : {QAccessible::Name, QAccessible::Description, QAccessible::Value}) {
            if (hasPrivateUse(iface->text(kind)))
                faults << where + QStringLiteral(": icon glyph in the text \"%1\"").arg(iface->text(kind).toHtmlEscaped());
        }
        switch (iface->role()) {
        case QAccessible::PushButton:
        case QAccessible::CheckBox:
        case QAccessible::RadioButton:
        case QAccessible::ComboBox:
        case QAccessible::Link:
        case QAccessible::PageTab:
        case QAccessible::StaticText:
        case QAccessible::Heading:
        case QAccessible::Graphic:
        case QAccessible::Dialog:
        case QAccessible::EditableText:
            if (iface->text(QAccessible::Name).trimmed().isEmpty())
                faults << where + QStringLiteral(": no name");
            break;
        case QAccessible::Client: {
            // A widget of its own kind with nothing under it paints what it
            // shows (a figure, a picture): it needs a role and a name, or to
            // be hidden from the bus when it only decorates.
            // (typeid, not the meta-object: a painted class need not be a
            // Q_OBJECT.)
            auto* widget = qobject_cast<QWidget*>(iface->object());
            if (widget && iface->childCount() == 0 && !widget->size().isEmpty() && typeid(*widget) != typeid(QWidget)
                && typeid(*widget) != typeid(QFrame) && iface->text(QAccessible::Name).trimmed().isEmpty())
                faults << where + QStringLiteral(": painted, no role or name");
            break;
        }
        default:
            break;
        }
    });
    return faults;
}

// Texts of the visible windows with Arabic words in them once the shop's
// own data (names it gave in Arabic only) is taken out.
inline QStringList arabicTextsShown(QStringList data)
{
    // Longest first, so a full name goes before its first word.
    std::sort(data.begin(), data.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
    QStringList found;
    for (QWidget* window : shownWindows()) {
        for (const ShownText& shown : shownTexts(window)) {
            QString rest = shown.text;
            for (const QString& d : std::as_const(data)) {
                if (!d.isEmpty())
                    rest.replace(d, QString());
            }
            if (hasArabicLetters(rest))
                found << shown.where + QStringLiteral(": ") + shown.text;
        }
    }
    found.removeDuplicates();
    return found;
}

// accessibilityFaults of every visible window.
inline QStringList accessibilityFaultsShown()
{
    QStringList faults;
    for (QWidget* window : shownWindows())
        faults << accessibilityFaults(window);
    faults.removeDuplicates();
    return faults;
}

} // namespace pos::test
