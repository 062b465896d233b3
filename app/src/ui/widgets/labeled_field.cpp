/*
 * Stacks a label, a control and a message line that starts hidden. The message label itself holds
 * the current text, so message() returns what setMessage() last put there.
 */
#include "ui/widgets/labeled_field.h"

#include "ui/common/pos_text.h"

#include <QVBoxLayout>

namespace pos {

LabeledField::LabeledField(const QString& label, QWidget* field, QWidget* parent)
    : QWidget(parent)
    , m_field(field)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(posText(label, &t1ui::T1Typography::label, &t1ui::T1Palette::textSecondary));
    layout->addWidget(field);
    m_message = posText(QString(), &t1ui::T1Typography::bodySm, &t1ui::T1Palette::badInk, nullptr, 2);
    m_message->hide();
    layout->addWidget(m_message);
}

void LabeledField::setMessage(const QString& message)
{
    m_message->setText(message);
    // A hidden widget takes no room in the layout, so the form grows only while there is a
    // message.
    m_message->setVisible(!message.isEmpty());
}

QString LabeledField::message() const
{
    return m_message->text();
}

} // namespace pos
