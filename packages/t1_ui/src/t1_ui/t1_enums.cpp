/*
 * Converts theme modes and digit shapes to their stored names and back. Parsing compares the text
 * with the output of the naming functions, so both directions agree; the match is exact, and
 * "Dark" gives nullopt.
 */
#include "t1_ui/t1_enums.h"

namespace t1ui {

QString modeName(T1Mode mode)
{
    switch (mode) {
    case T1Mode::light: return QStringLiteral("light");
    case T1Mode::dark: return QStringLiteral("dark");
    case T1Mode::highContrast: return QStringLiteral("highContrast");
    }
    // Reached only by a value outside the enumerators.
    return QStringLiteral("light");
}

std::optional<T1Mode> parseMode(const QString& name)
{
    // A new mode must join this list too, or its stored name will not parse.
    for (T1Mode m : {T1Mode::light, T1Mode::dark, T1Mode::highContrast}) {
        if (modeName(m) == name)
            return m;
    }
    return std::nullopt;
}

QString digitsName(T1Digits digits)
{
    return digits == T1Digits::arabicIndic ? QStringLiteral("arabicIndic") : QStringLiteral("latin");
}

std::optional<T1Digits> parseDigits(const QString& name)
{
    for (T1Digits d : {T1Digits::latin, T1Digits::arabicIndic}) {
        if (digitsName(d) == name)
            return d;
    }
    return std::nullopt;
}

} // namespace t1ui
