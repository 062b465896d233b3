#pragma once

#include <QWidget>

namespace t1ui {

class T1Fade;

// The bordered frame around an input: control height, surface fill, corners
// 8, border 1 (1.5 in high contrast) in focus colour with a selection glow
// while the input has focus, textMuted while hovered, borderStrong
// otherwise, easing over 120 ms. From the start: the leading glyph (18,
// textMuted), 8, the input, 8, the trailing slot; insets 12. A tap anywhere
// on it focuses the input; the pointer is the text cursor.
class T1InputBox : public QWidget {
    Q_OBJECT
public:
    // leadingGlyph 0: no glyph, the input starts at the inset.
    T1InputBox(QWidget* input, char16_t leadingGlyph, QWidget* parent = nullptr);

    // Replaces the trailing control (null: none); takes ownership.
    void setTrailing(QWidget* trailing);
    QWidget* trailing() const { return m_trailing; }
    bool isHovered() const { return m_hovered; }
    bool isFocused() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void place();

    QWidget* m_input;
    QWidget* m_trailing = nullptr;
    char16_t m_glyph;
    bool m_hovered = false;
    T1Fade* m_fade;
};

} // namespace t1ui
