#pragma once

class QWidget;

namespace t1ui {

// Height of one-line controls where the widget sits: 56 with the theme's
// touch-size flag, 40 for the comfortable density, else 32.
int t1ControlHeight(const QWidget* widget);

} // namespace t1ui
