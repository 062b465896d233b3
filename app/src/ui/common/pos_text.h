#pragma once

#include "t1_ui/foundation/t1_palette.h"
#include "t1_ui/foundation/t1_text.h"
#include "t1_ui/foundation/t1_typography.h"

#include <QString>

class QWidget;

namespace pos {

// A text in a style of the type scale and a palette colour, both looked up
// by role on every paint (so theme changes need no rebuild).
t1ui::T1Text* posText(const QString& text, t1ui::T1TextStyle t1ui::T1Typography::*style,
                      QColor t1ui::T1Palette::*color, QWidget* parent = nullptr, int maxLines = 1);

} // namespace pos
