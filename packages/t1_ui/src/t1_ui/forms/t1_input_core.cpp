/*
 * Gives a QLineEdit the theme's look and lets an owner handle key presses before the line edit
 * does. restyle() sets font and colours from the current tokens, and runs on construction, on a
 * theme change and after a move to another parent.
 */
#include "t1_ui/forms/t1_input_core.h"

#include "t1_ui/foundation/t1_paint.h"
#include "t1_ui/foundation/t1_theme.h"
#include "t1_ui/t1_context.h"

#include <QKeyEvent>

namespace t1ui {

T1InputCore::T1InputCore(QWidget* parent)
    : QLineEdit(parent)
{
    setFrame(false);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    restyle();
}

// Can be called repeatedly: the unique connection keeps calls from stacking up on the same theme.
void T1InputCore::restyle()
{
    // Follow the theme: a new mode brings new colours for text and hint.
    if (T1Theme* theme = T1Theme::of(this))
        connect(theme, &T1Theme::changed, this, &T1InputCore::restyle, Qt::UniqueConnection);
    const T1Tokens tokens = t1(this);
    const T1Palette& c = tokens.palette;
    setFont(T1Paint::font(t1Type(this).body, tokens.touch ? 16 : 0));
    // Starts from the current palette, so roles not set below keep their colours.
    QPalette pal = palette();
    pal.setColor(QPalette::Base, Qt::transparent);
    pal.setColor(QPalette::Window, Qt::transparent);
    pal.setColor(QPalette::Text, c.text);
    pal.setColor(QPalette::PlaceholderText, c.textMuted);
    pal.setColor(QPalette::Highlight, c.selection);
    pal.setColor(QPalette::HighlightedText, c.text);
    setPalette(pal);
}

void T1InputCore::keyPressEvent(QKeyEvent* event)
{
    if (m_keys && m_keys(event)) {
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void T1InputCore::changeEvent(QEvent* event)
{
    QLineEdit::changeEvent(event);
    // Reacting to font or palette changes here could recurse, since restyle() causes them itself.
    if (event->type() == QEvent::ParentChange)
        restyle();
}

} // namespace t1ui
