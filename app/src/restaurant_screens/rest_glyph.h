#pragma once

#include "t1_ui/t1_enums.h"

#include <QWidget>

#include <optional>

namespace pos {

// An icon glyph of the restaurant views, painted in a tone's ink or the
// muted text colour; hidden from assistive tools (the text beside it
// carries the meaning).
class RestGlyph : public QWidget {
    Q_OBJECT
public:
    enum class Ink { muted, text, warn, tone };
    RestGlyph(char16_t glyph, int size, Ink ink, QWidget* parent = nullptr);
    RestGlyph(char16_t glyph, int size, t1ui::T1ToneName tone, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    char16_t m_glyph;
    int m_size;
    Ink m_ink;
    t1ui::T1ToneName m_tone = t1ui::T1ToneName::info;
};

} // namespace pos
