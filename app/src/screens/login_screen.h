#pragma once

#include <QWidget>

namespace t1ui {
class T1Button;
class T1IconHit;
}

namespace pos {

class AuthLayout;
class ErrorNotice;
class LabeledField;
class TextInput;

// The back-office account sign-in (identifier and password). It only calls
// the session controller and shows its failures; the router moves on when
// the session's status changes.
class LoginScreen : public QWidget {
    Q_OBJECT
public:
    explicit LoginScreen(QWidget* parent);

    bool busy() const { return m_busy; }

private:
    void submit();
    bool validate();
    void sync();

    TextInput* m_identifier;
    TextInput* m_password;
    LabeledField* m_identifierField;
    LabeledField* m_passwordField;
    t1ui::T1Button* m_reveal;
    ErrorNotice* m_error;
    t1ui::T1Button* m_submit;
    t1ui::T1Button* m_backToCode = nullptr;
    bool m_busy = false;
    bool m_hidden = true;
};

} // namespace pos
