#include "t1_ui/foundation/t1_theme.h"

#include "t1_ui/foundation/t1_fonts.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

namespace t1ui {

namespace {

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
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, c.textDisabled);
    p.setColor(QPalette::Disabled, QPalette::Button, c.surfaceSunken);
    return p;
}

QString rgba(const QColor& c)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

QString fontCss(const T1TextStyle& s)
{
    QStringList quoted;
    for (const QString& f : s.families)
        quoted << QLatin1Char('"') + f + QLatin1Char('"');
    return QStringLiteral("font-family: %1; font-size: %2px; font-weight: %3;")
        .arg(quoted.join(QLatin1Char(',')))
        .arg(s.size)
        .arg(s.weight);
}

// Component defaults of the theme in Qt style-sheet form.
QString styleSheet(const T1Palette& c, const T1Typography& t)
{
    QString css;
    css += QStringLiteral("QToolTip { background: %1; color: %2; border: none; border-radius: 4px; padding: 4px 8px; %3 }\n")
               .arg(rgba(c.inverseSurface), rgba(c.onInverse), fontCss(t.caption));
    css += QStringLiteral("QScrollBar:vertical { width: 6px; background: transparent; margin: 0; }\n"
                          "QScrollBar:horizontal { height: 6px; background: transparent; margin: 0; }\n"
                          "QScrollBar::handle { background: %1; border-radius: 3px; min-height: 24px; min-width: 24px; }\n"
                          "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }\n"
                          "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }\n")
               .arg(rgba(c.borderStrong));
    css += QStringLiteral("QLineEdit, QPlainTextEdit, QTextEdit, QSpinBox, QComboBox { background: %1; color: %2; "
                          "border: 1px solid %3; border-radius: 8px; padding: 10px 12px; selection-background-color: %4; %5 }\n"
                          "QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus, QSpinBox:focus, QComboBox:focus { border: 1.5px solid %6; }\n"
                          "QLineEdit:disabled, QPlainTextEdit:disabled, QTextEdit:disabled, QSpinBox:disabled, QComboBox:disabled { border-color: %7; color: %8; }\n")
               .arg(rgba(c.surface), rgba(c.text), rgba(c.borderStrong), rgba(c.selection), fontCss(t.body), rgba(c.focus),
                    rgba(c.border), rgba(c.textDisabled));
    css += QStringLiteral("QDialog { background: %1; }\n").arg(rgba(c.surfaceRaised));
    css += QStringLiteral("QMenu { background: %1; color: %2; border: 1px solid %3; border-radius: 8px; %4 }\n"
                          "QMenu::item:selected { background: %5; }\n")
               .arg(rgba(c.surfaceRaised), rgba(c.text), rgba(c.border), fontCss(t.body), rgba(c.surfaceHover));
    css += QStringLiteral("QProgressBar { background: %1; border: none; border-radius: 2px; }\n"
                          "QProgressBar::chunk { background: %2; border-radius: 2px; }\n")
               .arg(rgba(c.surfaceSunken), rgba(c.accent));
    css += QStringLiteral("QFrame[frameShape=\"4\"], QFrame[frameShape=\"5\"] { color: %1; }\n").arg(rgba(c.border));
    return css;
}

} // namespace

T1ThemeData T1Theme::build(T1Mode mode, bool latinFirst)
{
    T1ThemeData d;
    d.mode = mode;
    d.latinFirst = latinFirst;
    d.dark = mode != T1Mode::light;
    const T1Palette& palette = T1Palette::of(mode);
    d.tokens = T1Tokens{palette, mode, T1Density::comfortable, true};
    d.status = T1Status::fromPalette(palette);
    d.type = T1Typography::build(palette.text, latinFirst);
    d.palette = qtPalette(palette);
    d.font = d.type.body.font();
    d.styleSheet = styleSheet(palette, d.type);
    return d;
}

T1Theme::T1Theme(QObject* parent, QWidget* root)
    : QObject(parent)
    , m_root(root)
{
}

T1Theme* T1Theme::installApp(T1Mode mode, bool latinFirst)
{
    auto* theme = qApp->findChild<T1Theme*>(QString(), Qt::FindDirectChildrenOnly);
    if (!theme)
        theme = new T1Theme(qApp, nullptr);
    theme->setMode(mode, latinFirst);
    return theme;
}

T1Theme* T1Theme::installOn(QWidget* root, T1Mode mode, bool latinFirst)
{
    auto* theme = root->findChild<T1Theme*>(QString(), Qt::FindDirectChildrenOnly);
    if (!theme)
        theme = new T1Theme(root, root);
    theme->setMode(mode, latinFirst);
    return theme;
}

T1Theme* T1Theme::of(const QWidget* widget)
{
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (auto* theme = w->findChild<T1Theme*>(QString(), Qt::FindDirectChildrenOnly))
            return theme;
    }
    return qApp ? qApp->findChild<T1Theme*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

void T1Theme::setMode(T1Mode mode, bool latinFirst)
{
    m_data = build(mode, latinFirst);
    apply();
    emit changed();
}

void T1Theme::apply()
{
    if (m_root) {
        m_root->setPalette(m_data.palette);
        m_root->setFont(m_data.font);
        m_root->setStyleSheet(m_data.styleSheet);
        m_root->update();
        for (QWidget* w : m_root->findChildren<QWidget*>())
            w->update();
        return;
    }
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app)
        return;
    if (QApplication::style()->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) != 0) {
        if (auto* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
            QApplication::setStyle(fusion);
    }
    QApplication::setPalette(m_data.palette);
    QApplication::setFont(m_data.font);
    app->setStyleSheet(m_data.styleSheet);
    for (QWidget* w : QApplication::allWidgets())
        w->update();
}

} // namespace t1ui
