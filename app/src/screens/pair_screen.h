#pragma once

#include <QWidget>

namespace t1ui {
class T1Button;
}

namespace pos {

class ErrorNotice;
class TextInput;

// Pairing with the 6-digit code the back office shows for a new device.
class PairScreen : public QWidget {
    Q_OBJECT
public:
    explicit PairScreen(QWidget* parent);

private:
    void pair();
    void sync();

    TextInput* m_code;
    ErrorNotice* m_error;
    t1ui::T1Button* m_submit;
    t1ui::T1Button* m_withAccount;
    bool m_busy = false;
};

} // namespace pos
