#pragma once

#include <QAbstractButton>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

class QTimer;

namespace t1ui {

class T1Fade;

// What a pressable's content is drawn for. hovered, pressed and focused are
// true only while the control is enabled.
struct T1PressState {
    bool hovered = false;
    bool pressed = false;
    bool focused = false;
    bool enabled = false;
    bool operator==(const T1PressState&) const = default;
};

// The press wrapper every key, chip, tile and line of the till is built on.
//
// Contract:
// - Enabled exactly while an on-tap action is set (setOnTap with an empty
//   function disables it). Disabled: no tap, long press, key or hover does
//   anything, the pointer is the arrow and content is drawn with every flag
//   false. Removing the action while pressed or hovered clears both at once.
// - Pointer down sets pressed, up or cancel clears it; a release inside runs
//   on-tap. Holding for longPressMs() runs on-long-press instead (only while
//   on-tap is set too) and the release then runs nothing.
// - Focusable (setFocusable) and enabled: a Tab stop (a click does not take
//   focus); Enter, the keypad's Enter and Space, repeats included, run on-tap.
//   Hover and focus highlights are given only to an enabled focusable control
//   and not to touch input.
// - Reported as a button with the label (setLabel), enabled or not, selected
//   or not (setSelected); the tooltip shows when not empty.
// The look is drawn by paintContent, or by the painter function given.
class T1PosPressable : public QAbstractButton {
    Q_OBJECT
public:
    using Painter = std::function<void(QPainter&, const T1PosPressable&, const T1PressState&)>;

    explicit T1PosPressable(QWidget* parent = nullptr);

    void setOnTap(std::function<void()> onTap);
    void setOnLongPress(std::function<void()> onLongPress);
    void setLabel(const QString& label);
    void setSelected(bool selected);
    void setFocusable(bool focusable);
    void setTip(const QString& tooltip);
    void setPainter(Painter painter);

    bool hasTap() const { return bool(m_onTap); }
    bool hasLongPress() const { return bool(m_onLongPress); }
    bool isSelected() const { return m_selected; }
    bool isFocusable() const { return m_focusable; }
    QString label() const { return accessibleName(); }
    T1PressState pressState() const;

    // The colour to draw for a slot (0 to 7) now: eases from the colour drawn
    // before to target over the transition time (120 ms unless set), so
    // painter functions get the control's animations for free.
    QColor transition(int slot, const QColor& target) const;
    void setTransitionMs(int ms) { m_transitionMs = ms; }

    // Runs the long-press action as a hold would (assistive tools' second
    // action); nothing while disabled or without one.
    Q_INVOKABLE void runLongPress();

    // How long a hold must last to count as a long press.
    static int longPressMs() { return 500; }

signals:
    void tapped();
    void longPressed();

protected:
    // Draws the control for the state; the default calls the painter function.
    virtual void paintContent(QPainter& p, const T1PressState& state);
    // Enter/Space activation; the button leaves the keypad's Enter out.
    void setKeypadEnterActivates(bool on) { m_keypadEnter = on; }
    // Transitions of this control's colours, made on first use.
    T1Fade* fade() const;
    // Whether hover and focus are shown even when not focusable (T1Button).
    void setHighlightsAlways(bool on) { m_highlightsAlways = on; }

    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    void updateEnabled();
    void fireLongPress();
    bool highlights() const;

    std::function<void()> m_onTap;
    std::function<void()> m_onLongPress;
    Painter m_painter;
    QTimer* m_longTimer = nullptr;
    mutable T1Fade* m_fade = nullptr;
    int m_transitionMs = 120;
    bool m_hovered = false;
    bool m_selected = false;
    bool m_focusable = false;
    bool m_longFired = false;
    bool m_keypadEnter = true;
    bool m_highlightsAlways = false;
    // The enabled state and focus policy last applied: a new action of the
    // same kind changes nothing that shows.
    std::optional<std::pair<bool, bool>> m_applied;
};

} // namespace t1ui
