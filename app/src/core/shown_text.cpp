/*
 * Cleans outside text in one pass over its UTF-16 units and, for mixed-direction lines, wraps the
 * result in an isolate. shownText holds a break back as a pending flag and writes it only when a
 * kept character follows; isolatedText builds on that result.
 */
#include "core/shown_text.h"

namespace pos {

namespace {

constexpr char16_t kFirstStrongIsolate = 0x2068;
constexpr char16_t kPopDirectionalIsolate = 0x2069;

bool directionControl(char32_t c)
{
    return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

bool breaksLikeABlank(char32_t c)
{
    return c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r' || c == 0x85 || c == 0x2028
           || c == 0x2029;
}

} // namespace

QString shownText(const QString& text)
{
    QString out;
    out.reserve(text.size());
    // A break between two parts of the name becomes one blank; none is kept
    // at either end.
    bool blank = false;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar unit = text.at(i);
        if (unit.isSurrogate()) {
            if (unit.isHighSurrogate() && i + 1 < n && text.at(i + 1).isLowSurrogate()) {
                if (blank && !out.isEmpty() && !out.endsWith(u' '))
                    out.append(u' ');
                blank = false;
                out.append(unit);
                // The increment steps over the low half, which would otherwise be met again as a
                // lone surrogate and dropped.
                out.append(text.at(++i));
            }
            // A lone half of a pair draws as a box.
            continue;
        }
        const char32_t c = unit.unicode();
        // Must come before the control test: tab and line feed are control characters too and
        // would vanish there, turning "A\nB" into "AB".
        if (breaksLikeABlank(c)) {
            blank = true;
            continue;
        }
        if (unit.category() == QChar::Other_Control || directionControl(c))
            continue;
        if (blank && !out.isEmpty() && !out.endsWith(u' ') && unit != u' ')
            out.append(u' ');
        blank = false;
        out.append(unit);
    }
    return out;
}

QString isolatedText(const QString& text)
{
    const QString shown = shownText(text);
    // Tested after cleaning, so a text of nothing but controls gives no empty isolate.
    if (shown.isEmpty())
        return shown;
    return QChar(kFirstStrongIsolate) + shown + QChar(kPopDirectionalIsolate);
}

} // namespace pos
