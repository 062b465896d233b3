/*
 * Creates, finds and applies themes, one for the application and one for each widget subtree that
 * asks for its own. Installing reuses an existing theme or creates one, then setMode() rebuilds
 * its data, pushes palette and font into Qt, and emits changed(). Lookups climb from a widget
 * through its parents in a shared hash of subtree roots and end at the application theme. Neither
 * the hash nor the application pointer is guarded by a lock, so this belongs on the GUI thread.
 */
#include "t1_ui/foundation/t1_theme.h"

#include "t1_ui/foundation/t1_fonts.h"

#include <QApplication>
#include <QHash>
#include <QPointer>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

namespace t1ui {

namespace {

// Subtree themes by their root. Components look the theme up on every paint
// by walking their ancestors; a hash per ancestor stays cheap where scanning
// each ancestor's children would not (a product grid holds thousands).
QHash<const QWidget*, T1Theme*>& subtreeThemes()
{
    static QHash<const QWidget*, T1Theme*> map;
    return map;
}

QPointer<T1Theme>& appTheme()
{
    // A QPointer turns null when qApp deletes the theme, so a later installApp() creates a new one
    // instead of using a dangling pointer.
    static QPointer<T1Theme> theme;
    return theme;
}

QPalette qtPalette(const T1Palette& c)
{
    QPalette p;
    p.setColor(QPalette::Window, c.bg);
    p.setColor(QPalette::WindowText, c.text);
    p.setColor(QPalette::Base, c.surface);
    p.setColor(QPalette::AlternateBase, c.surfaceHover);
    p.setColor(QPalette::Text, c.text);
    p.setColor(QPalette::PlaceholderText, c.textMuted);
    p.setColor(QPalette::Button, c.surface);
    p.setColor(QPalette::ButtonText, c.text);
    p.setColor(QPalette::BrightText, c.onPrimary);
    p.setColor(QPalette::Highlight, c.selection);
    p.setColor(QPalette::HighlightedText, c.text);
    p.setColor(QPalette::Link, c.accentText);
    p.setColor(QPalette::LinkVisited, c.accentText);
    p.setColor(QPalette::ToolTipBase, c.inverseSurface);
    p.setColor(QPalette::ToolTipText, c.onInverse);
    p.setColor(QPalette::Light, c.surfaceRaised);
    p.setColor(QPalette::Midlight, c.border);
    p.setColor(QPalette::Mid, c.borderStrong);
    p.setColor(QPalette::Dark, c.borderStrong);
    p.setColor(QPalette::Shadow, Qt::black);
    // Has to follow the calls above: setColor() without a group writes the disabled group too and
    // would overwrite these.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, c.textDisabled);
    p.setColor(QPalette::Disabled, QPalette::Button, c.surfaceSunken);
    return p;
}

} // namespace

T1ThemeData T1Theme::build(T1Mode mode, bool latinFirst)
{
    T1ThemeData d;
    d.mode = mode;
    d.latinFirst = latinFirst;
    d.dark = mode != T1Mode::light;
    const T1Palette& palette = T1Palette::of(mode);
    // Touch is on here, unlike in T1Tokens::defaults(), so controlHeight() gives 56 under a built
    // theme whatever the density.
    d.tokens = T1Tokens{palette, mode, T1Density::comfortable, true};
    d.status = T1Status::fromPalette(palette);
    d.type = T1Typography::build(palette.text, latinFirst);
    d.palette = qtPalette(palette);
    d.font = d.type.body.font();
    return d;
}

// Leaves m_data at its defaults; both installers call setMode() straight afterwards to fill it.
T1Theme::T1Theme(QObject* parent, QWidget* root)
    : QObject(parent)
    , m_root(root)
{
    if (root) {
        subtreeThemes().insert(root, this);
        // The theme is a child of root and dies with it, which removes the entry before a new
        // widget at the same address could match it. The lambda uses root only as a key and never
        // dereferences it.
        connect(this, &QObject::destroyed, [root] { subtreeThemes().remove(root); });
    }
}

T1Theme* T1Theme::installApp(T1Mode mode, bool latinFirst)
{
    T1Theme* theme = appTheme();
    if (!theme) {
        theme = new T1Theme(qApp, nullptr);
        appTheme() = theme;
    }
    theme->setMode(mode, latinFirst);
    return theme;
}

T1Theme* T1Theme::installOn(QWidget* root, T1Mode mode, bool latinFirst)
{
    // Reusing the theme keeps existing connections to changed() alive.
    T1Theme* theme = subtreeThemes().value(root);
    if (!theme)
        theme = new T1Theme(root, root);
    theme->setMode(mode, latinFirst);
    return theme;
}

T1Theme* T1Theme::of(const QWidget* widget)
{
    // Starts at the widget itself, so a root finds its own theme. A null widget goes straight to
    // the application theme.
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (T1Theme* theme = subtreeThemes().value(w))
            return theme;
    }
    return appTheme();
}

void T1Theme::setMode(T1Mode mode, bool latinFirst)
{
    // Data first, then Qt, then the signal, so receivers of changed() read the new values. Setting
    // the same mode again repeats all three steps.
    m_data = build(mode, latinFirst);
    apply();
    emit changed();
}

void T1Theme::apply()
{
    if (m_root) {
        m_root->setPalette(m_data.palette);
        m_root->setFont(m_data.font);
        m_root->update();
        // Descendants are repainted explicitly because they read theme values while painting,
        // which a palette or font change alone need not trigger.
        for (QWidget* w : m_root->findChildren<QWidget*>())
            w->update();
        return;
    }
    // Without a QApplication there are no widgets to style; the theme data is still set and
    // changed() still emitted.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    // Skips recreating the style when Fusion is already active, as on later mode changes.
    if (QApplication::style()->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) != 0) {
        if (auto* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
            QApplication::setStyle(fusion);
    }
    QApplication::setPalette(m_data.palette);
    QApplication::setFont(m_data.font);
    for (QWidget* w : QApplication::allWidgets())
        w->update();
}

} // namespace t1ui
