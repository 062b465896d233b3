#pragma once

#include "t1_ui/foundation/t1_status.h"
#include "t1_ui/foundation/t1_tokens.h"
#include "t1_ui/foundation/t1_typography.h"
#include "t1_ui/t1_enums.h"

#include <QFont>
#include <QObject>
#include <QPalette>
#include <QPointer>
#include <QString>

class QWidget;

namespace t1ui {

// Everything one mode means for the UI: the design-system values and the Qt
// form of the application theme (palette with the theme's roles, default
// font). No style sheet: Qt style sheets override widget palettes, so a
// widget given its own colours (a printed page, a tone badge) would lose
// them; components paint from the lookups instead.
struct T1ThemeData {
    T1Mode mode = T1Mode::light;
    bool latinFirst = false;
    bool dark = false; // brightness
    T1Tokens tokens;
    T1Status status;
    T1Typography type;
    QPalette palette;
    QFont font;
};

// The theme in force for the whole application or for one widget subtree.
// Widgets find the nearest one with T1Theme::of (their own ancestors first,
// then the application); changing the mode re-applies palette, font and the
// Fusion style, repaints, and emits changed(). Components read values through the
// lookups t1, t1c, t1Type and t1Status (t1_ui/t1_context.h).
class T1Theme : public QObject {
    Q_OBJECT
public:
    static T1ThemeData build(T1Mode mode, bool latinFirst = false);

    // The application-wide theme (created on first call, a child of qApp).
    static T1Theme* installApp(T1Mode mode, bool latinFirst = false);
    // A theme for one subtree (a child object of root).
    static T1Theme* installOn(QWidget* root, T1Mode mode, bool latinFirst = false);
    // Nearest theme above the widget, or the application's, or null.
    static T1Theme* of(const QWidget* widget);

    const T1ThemeData& data() const { return m_data; }
    void setMode(T1Mode mode, bool latinFirst);

signals:
    void changed();

private:
    explicit T1Theme(QObject* parent, QWidget* root);
    void apply();

    QPointer<QWidget> m_root; // null: the whole application
    T1ThemeData m_data;
};

} // namespace t1ui
