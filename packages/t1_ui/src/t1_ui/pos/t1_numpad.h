#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QGridLayout;
class QHBoxLayout;

namespace t1ui {

class T1PosPressable;

// One quick-amount chip: the amount as decimal text, and whether it is the
// exact amount still due.
struct T1QuickAmount {
    QString amount;
    bool exact = false;
};

// The only extra key of the keypad; it does not change the layout.
enum class T1NumpadExtraKey { decimal };

// What the keypad is given; the caller owns the value and rebuilds the keypad
// with setArgs after each change it accepts.
struct T1NumpadArgs {
    QString value; // digits with at most one "."; may be empty
    std::function<void(const QString&)> onChange; // none: the whole keypad is disabled
    std::function<void(const QString&)> onSubmit; // Enter from the keyboard
    T1NumpadExtraKey extraKey = T1NumpadExtraKey::decimal;
    int decimals = 2; // 0 shows "00" in place of "."
    int integerDigits = 7; // the 7-digit limit is fixed in applyKey
    QList<T1QuickAmount> quickAmounts;
    bool showDisplay = true;
    std::optional<QString> displayLabel; // default "المستلم" / "Received"
    std::optional<QString> changeText; // decimal text: adds the "Change due" row
    bool autofocus = false;
    qreal keyHeight = 56; // raised to 56 when lower
    // Whether the entry is money (riyal sign, 2 fraction digits on the
    // display). Unset: money exactly when decimals is 2. A weight or count is
    // shown with its own decimals and the unit after it.
    std::optional<bool> money;
    QString unit; // e.g. "كغ" / "kg", shown after a non-money entry
    // The value is the one the entry opened with: the first key that types
    // (a digit, "." or "00") starts a new value, as a chip replaces it;
    // later keys build on what was typed.
    bool replaceOnFirstKey = false;
};

// The till's on-screen keypad for one decimal number as text.
//
// Contract:
// - applyKey is the one rule from (value, key, decimals) to the next value.
// - A key (tap, or a hardware key while focused) builds on the pending text
//   of this frame, else on the value; an unchanged result calls nothing, a
//   changed one calls onChange. The pending text is cleared at the end of the
//   frame and by setArgs, so two quick keys build on each other.
// - Hardware keys (press and repeat): Backspace; Delete/Escape clear a
//   non-empty value (with an empty value they are left to the screen, e.g. to
//   close a dialog); Enter/keypad Enter call onSubmit (handled only when set);
//   period, keypad decimal and comma the "."; digits of both rows and Arabic-
//   Indic / Extended Arabic-Indic digits the same ASCII digit. All keys are
//   left alone while disabled.
// - Quick chips (keys::NumpadChipPrefix + index) replace the value with their
//   amount; one is selected when it equals the value at 2 decimals.
// - Keys (keys::NumpadKeyPrefix...) are laid out left to right in every
//   language; they take no focus: the keypad does (focus ring), by Tab or a
//   tap anywhere on it, when enabled.
// - Reported as the group "لوحة الأرقام" / "Keypad"; the display is live.
class T1Numpad : public QWidget {
    Q_OBJECT
public:
    explicit T1Numpad(const T1NumpadArgs& args, QWidget* parent = nullptr);

    static QString applyKey(const QString& value, const QString& key, int decimals);

    void setArgs(const T1NumpadArgs& args);
    const T1NumpadArgs& args() const { return m_args; }
    bool isEnabledPad() const { return bool(m_args.onChange); }
    bool isMoney() const;
    // The value as the display shows it, without the riyal sign ("0.56", "0.555 kg").
    QString displayText() const;
    // Runs one key as a tap would.
    void press(const QString& key);
    // Index of the selected chip, or -1.
    int selectedChip() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void build();
    void buildChips();
    void refreshDisplay();
    QString keyFace(const QString& key) const;

    T1NumpadArgs m_args;
    std::optional<QString> m_pending;
    // A key or chip has been taken since the keypad was made.
    bool m_keyed = false;
    bool m_shown = false;
    QWidget* m_display = nullptr;
    QWidget* m_chipRow = nullptr;
    QHBoxLayout* m_chipLayout = nullptr;
    QWidget* m_keys = nullptr;
    QGridLayout* m_grid = nullptr;
    QList<T1PosPressable*> m_keyButtons;
    QList<T1PosPressable*> m_chips;
};

} // namespace t1ui
