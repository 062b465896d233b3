#pragma once

#include "t1_ui/pos/t1_pos_pressable.h"

#include <QColor>
#include <QString>

#include <functional>

class QTimer;

namespace t1ui {

enum class T1ButtonVariant { primary, secondary, outline, ghost, danger, accent, link };
enum class T1ButtonSize { sm, md, lg, pos };
enum class T1ButtonState { idle, hover, pressed, focus, disabled, loading };

// Height, font size, horizontal padding and icon size of a button size.
struct T1ButtonMetrics {
    int height;
    int fontSize;
    int padding;
    int iconSize;
    static T1ButtonMetrics of(T1ButtonSize size);
};

// The fill, border and content colours a button shows in a state.
struct T1ButtonColors {
    QColor fill;
    QColor border; // transparent: no border
    QColor content;
    bool underline = false;
};

// The button of every screen.
//
// Contract:
// - Enabled while it has an action (setOnPressed) and is not loading; a
//   disabled or loading button ignores taps, Enter and Space. Its objectName is
//   the caller's key.
// - state(): loading, else disabled (no action, or itself or a parent
//   disabled), else pressed, focus, hover, idle, in that precedence. colorsFor gives the look of each state; focus and
//   loading use the idle colours (a loading danger button stays red), focus
//   adds the focus ring. Colour changes ease over 120 ms.
// - Height from the size (sm 32, md 40, lg 48, pos 56), corners 12 for pos and
//   8 otherwise; iconOnly makes a square and the label becomes only the spoken
//   label; expand takes the full width, else the content's width plus padding.
// - Loading shows a 14 px spinner in place of the icon.
// - Takes focus when enabled (Tab), and on first show with autofocus; Enter
//   (not the keypad's) and Space run the action. Reported as a button named by
//   its label; the tooltip shows on hover when not empty.
class T1Button : public T1PosPressable {
    Q_OBJECT
public:
    explicit T1Button(const QString& label = QString(), std::function<void()> onPressed = {},
                      T1ButtonVariant variant = T1ButtonVariant::primary, T1ButtonSize size = T1ButtonSize::md,
                      QWidget* parent = nullptr);

    void setIcon(char16_t glyph); // 0: none
    void setLabel(const QString& label);
    void setOnPressed(std::function<void()> onPressed);
    void setVariant(T1ButtonVariant variant);
    void setSize(T1ButtonSize size);
    void setLoading(bool loading);
    void setExpand(bool expand);
    void setIconOnly(bool iconOnly);
    void setAutofocus(bool autofocus);
    void setTooltip(const QString& tooltip);

    char16_t iconGlyph() const { return m_icon; }
    QString label() const { return m_label; }
    T1ButtonVariant variant() const { return m_variant; }
    T1ButtonSize size() const { return m_size; }
    bool isLoading() const { return m_loading; }
    bool isIconOnly() const { return m_iconOnly; }
    T1ButtonState state() const;
    qreal cornerRadius() const;

    // The look of a variant in a state, from the widget's palette and tones.
    static T1ButtonColors colorsFor(const QWidget* context, T1ButtonVariant variant, T1ButtonState state);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintContent(QPainter& p, const T1PressState& state) override;
    void showEvent(QShowEvent* event) override;

private:
    void sync();

    char16_t m_icon = 0;
    QString m_label;
    std::function<void()> m_onPressed;
    T1ButtonVariant m_variant;
    T1ButtonSize m_size;
    bool m_loading = false;
    bool m_expand = false;
    bool m_iconOnly = false;
    bool m_autofocus = false;
    bool m_shown = false;
    QTimer* m_spin = nullptr;
    qreal m_spinAngle = 0;
};

} // namespace t1ui
