#pragma once

#include <QSize>
#include <QString>
#include <QWidget>

#include <functional>

namespace t1ui {
class T1PosPressable;
}

namespace pos {

// The PIN keypad: 1 2 3 / 4 5 6 / 7 8 9 / (blank) 0 ⌫, always left to right.
// Keys are "pin-key-" + their label. The pad keeps no digits: the screen
// that owns it holds the PIN, its length limit and its submission rules.
// Disabled, the keys do not react.
//
// The pad is one Tab stop and takes the keyboard while focused: the digits
// of both rows (and Arabic-Indic digits), Backspace as ⌫, Enter (either
// key) as the submit action and Escape or Delete as the clear action, when
// the owner gives them. With a clear action the blank key becomes "C"
// ("pin-key-C", "Clear" / "مسح الكل").
class PinPad : public QWidget {
    Q_OBJECT
public:
    PinPad(std::function<void(const QString& digit)> onDigit, std::function<void()> onDelete, QSize keySize,
           bool enabled = true, QWidget* parent = nullptr);

    void setPadEnabled(bool enabled);
    void setOnSubmit(std::function<void()> onSubmit) { m_onSubmit = std::move(onSubmit); }
    void setOnClear(std::function<void()> onClear);
    bool padEnabled() const { return m_enabled; }
    t1ui::T1PosPressable* key(const QString& label) const;

protected:
    // The Delete key's name follows the language of where the pad sits.
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void sync();

    std::function<void(const QString&)> m_onDigit;
    std::function<void()> m_onDelete;
    std::function<void()> m_onSubmit;
    std::function<void()> m_onClear;
    bool m_enabled;
    QWidget* m_blank = nullptr;
    t1ui::T1PosPressable* m_clear = nullptr;
    QList<t1ui::T1PosPressable*> m_keys;
};

} // namespace pos
