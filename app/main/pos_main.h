#pragma once

namespace pos {

// The program: one instance per user session, the till's objects made in a
// fixed order under the error reporter, the root view in the main window.
// Returns the process's exit code: 0 after a normal end or when a running
// instance took over, 1 when no window can be made.
int runPos(int argc, char** argv);

} // namespace pos
