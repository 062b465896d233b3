/*
 * Wraps the design system's line edit in its box and field, and passes text, focus and the Enter
 * key through to the owner. The line edit holds the text; this class keeps only the submit action.
 */
#include "ui/widgets/text_input.h"

#include "t1_ui/forms/t1_field.h"
#include "t1_ui/forms/t1_input_box.h"
#include "t1_ui/forms/t1_input_core.h"

#include <QKeyEvent>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace pos {

TextInput::TextInput(const QString& key, const QString& hint, QWidget* parent)
    : QWidget(parent)
{
    m_input = new t1ui::T1InputCore;
    m_input->setObjectName(key);
    m_input->setPlaceholderText(hint);
    // The placeholder disappears once text is typed, so the hint is also set as the accessible
    // name.
    m_input->setAccessibleName(hint);
    m_input->setKeyHandler([this](QKeyEvent* e) {
        // The action is looked up at each key press, so setOnSubmit() may come later or replace
        // it. With no action set, Enter is reported as not handled.
        if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && m_onSubmit) {
            m_onSubmit();
            return true;
        }
        return false;
    });
    m_box = new t1ui::T1InputBox(m_input, 0);
    auto* field = new t1ui::T1Field(m_box, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(field);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Giving focus to the wrapper puts the cursor in the line edit.
    setFocusProxy(m_input);
    // Also fires when setText() changes the text, not just on typing.
    connect(m_input, &QLineEdit::textChanged, this, &TextInput::textChanged);
}

QString TextInput::text() const
{
    return m_input->text();
}

void TextInput::setText(const QString& text)
{
    m_input->setText(text);
}

void TextInput::setDigitsOnly(int maxDigits, bool spaced)
{
    // With maxDigits 6 the pattern is [0-9]{0,6}: an empty field is accepted, digits of other
    // scripts are not.
    m_input->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,%1}").arg(maxDigits)), m_input));
    m_input->setMaxLength(maxDigits);
    m_input->setInputMethodHints(Qt::ImhDigitsOnly);
    m_input->setAlignment(Qt::AlignCenter);
    if (spaced) {
        QFont font = m_input->font();
        font.setLetterSpacing(QFont::AbsoluteSpacing, 6);
        m_input->setFont(font);
    }
    // Digits must keep their reading order in an Arabic layout too.
    setLeftToRight();
}

void TextInput::setLeftToRight()
{
    m_input->setLayoutDirection(Qt::LeftToRight);
}

void TextInput::setOnSubmit(std::function<void()> onSubmit)
{
    m_onSubmit = std::move(onSubmit);
}

void TextInput::setInputEnabled(bool enabled)
{
    m_input->setEnabled(enabled);
}

} // namespace pos
