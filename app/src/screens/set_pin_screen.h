#pragma once

#include <QString>
#include <QWidget>

#include <optional>

namespace t1ui {
class T1Button;
}

namespace pos {

class AuthLayout;
class ErrorNotice;
class PinDots;
class PinPad;

// A staff member signed in with their own account chooses the cashier PIN
// (4 to 6 digits, typed twice); the back office stores it and applies its
// own rules.
class SetPinScreen : public QWidget {
    Q_OBJECT
public:
    explicit SetPinScreen(QWidget* parent);

    const QString& pin() const { return m_pin; }
    bool saved() const { return m_saved; }

private:
    void digit(const QString& d);
    void next();
    void sync();

    QString m_pin;
    std::optional<QString> m_first;
    std::optional<QString> m_error;
    bool m_busy = false;
    bool m_saved = false;

    AuthLayout* m_frame;
    QWidget* m_entry;
    PinDots* m_dots;
    PinPad* m_pad;
    ErrorNotice* m_errorNotice;
    t1ui::T1Button* m_next;
};

} // namespace pos
