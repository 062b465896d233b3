#pragma once

#include "t1_ui/foundation/t1_typography.h"

#include <QColor>

namespace pos::paper {

// Ink colours of the printed page (the printer turns them to black dots).
inline const QColor kInk{0x11, 0x11, 0x11};
inline const QColor kSubInk{0x55, 0x55, 0x55};
inline const QColor kNoteInk{0x44, 0x44, 0x44};
inline const QColor kRuleInk{0x8A, 0x8A, 0x8A};

// IBM Plex Sans Arabic (then IBM Plex Sans), line height 1.6.
t1ui::T1TextStyle body(qreal size, int weight = 400, const QColor& color = kInk);
// IBM Plex Sans first, tabular figures; always laid out left to right.
t1ui::T1TextStyle number(qreal size, int weight = 400, const QColor& color = kInk);
// Alexandria (then IBM Plex Sans Arabic), line height 1.4: the shop name.
t1ui::T1TextStyle shopName(qreal size);

} // namespace pos::paper
