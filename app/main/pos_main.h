#pragma once

#include <QRect>

class QWidget;

namespace pos {

// The program: one instance per user session, the till's objects made in a
// fixed order under the error reporter, the root view in the main window.
// Returns the process's exit code: 0 after a normal end or when a running
// instance took over, 1 when no window can be made.
int runPos(int argc, char** argv);

// Where the main window opens on a screen whose free area (without panels
// and docks) is `available`: 1280 x 720, 10 pixels in from its corner, where
// that fits (nearer the corner when the margin does not); on a smaller
// screen the whole free area, so no part of the window lies off the screen.
QRect mainWindowGeometry(const QRect& available);
// Places the window by mainWindowGeometry on the screen it opens on; one
// that takes the whole free area opens maximised.
void placeMainWindow(QWidget& window);

} // namespace pos
