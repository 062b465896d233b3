#pragma once

#include <QString>
#include <QWidget>

namespace t1ui {
class T1Text;
}

namespace pos {

// A control under its label (label style, textSecondary), 6 apart, stretched
// to the width; an optional message line under the control (validation).
class LabeledField : public QWidget {
    Q_OBJECT
public:
    LabeledField(const QString& label, QWidget* field, QWidget* parent = nullptr);

    QWidget* field() const { return m_field; }
    // Shows a validation message under the field (empty: none).
    void setMessage(const QString& message);
    QString message() const;

private:
    QWidget* m_field;
    t1ui::T1Text* m_message;
};

} // namespace pos
