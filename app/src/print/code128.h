#pragma once

#include <QString>

#include <vector>

namespace pos {

// Code 128 in code set B: the widths in modules of the symbol's elements, left
// to right, alternately bar and space starting with a bar: 6 per start, data
// and check character and 7 for the stop (6 x (n + 2) + 7 for n characters,
// 11 x (n + 3) + 2 modules). No quiet zone.
// Throws pos::ArgumentError "Code128-B supports ASCII 32–126 only" for any
// character outside printable ASCII.
std::vector<int> code128Modules(const QString& text);

// The symbol values behind the widths: Start B (104), each character's code
// minus 32, the check character, Stop (106).
std::vector<int> code128Values(const QString& text);

} // namespace pos
