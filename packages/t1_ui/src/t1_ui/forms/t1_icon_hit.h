#pragma once

#include "t1_ui/pos/t1_pos_pressable.h"

namespace t1ui {

// A small icon target (the search field's clear button): 24 x 24, glyph 16
// in textMuted, sunken fill on hover, focus ring while focused. Not a Tab
// stop; when focused, Enter and Space press it. Tooltip and spoken label are
// the label; reported as an enabled button.
class T1IconHit : public T1PosPressable {
    Q_OBJECT
public:
    T1IconHit(char16_t glyph, const QString& label, std::function<void()> onPressed, QWidget* parent = nullptr);
    QSize sizeHint() const override { return QSize(24, 24); }

protected:
    void paintContent(QPainter& p, const T1PressState& state) override;

private:
    char16_t m_glyph;
};

} // namespace t1ui
