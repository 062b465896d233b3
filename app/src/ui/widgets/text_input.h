#pragma once

#include <QString>
#include <QWidget>

#include <functional>

namespace t1ui {
class T1InputBox;
class T1InputCore;
}

namespace pos {

// A framed one-line input of the design system (input box in a field) for
// the account and pairing forms. The input itself carries the key, so tests
// and assistive tools type into it directly.
class TextInput : public QWidget {
    Q_OBJECT
public:
    TextInput(const QString& key, const QString& hint, QWidget* parent = nullptr);

    t1ui::T1InputCore* input() const { return m_input; }
    t1ui::T1InputBox* box() const { return m_box; }
    QString text() const;
    void setText(const QString& text);
    // Digits only, at most maxDigits; centred, left to right; spaced wide
    // for codes read off another screen.
    void setDigitsOnly(int maxDigits, bool spaced = true);
    void setLeftToRight();
    // Enter (either key) runs the action.
    void setOnSubmit(std::function<void()> onSubmit);
    void setInputEnabled(bool enabled);

signals:
    void textChanged(const QString& text);

private:
    t1ui::T1InputCore* m_input;
    t1ui::T1InputBox* m_box;
    std::function<void()> m_onSubmit;
};

} // namespace pos
