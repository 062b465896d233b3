#include "hardware/display_frame.h"

#include "core/json_read.h"

namespace pos {

namespace {

// Counted on the text before any parser sees it, so a deep frame costs no
// more than a scan.
bool nestingWithin(const QString& text, int limit)
{
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (QChar c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == u'\\')
                escaped = true;
            else if (c == u'"')
                inString = false;
            continue;
        }
        if (c == u'"')
            inString = true;
        else if (c == u'{' || c == u'[') {
            if (++depth > limit)
                return false;
        } else if (c == u'}' || c == u']')
            --depth;
    }
    return true;
}

} // namespace

std::optional<Json> readDisplayFrame(const QString& text, qint64 maxBytes)
{
    // Each UTF-16 unit is at least one UTF-8 byte: a longer text is over.
    if (text.size() > maxBytes || !nestingWithin(text, kDisplayFrameMaxDepth))
        return std::nullopt;
    const QByteArray bytes = text.toUtf8();
    if (bytes.size() > maxBytes)
        return std::nullopt;
    std::optional<Json> value = tryParseJson(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
    if (!value || !value->is_object())
        return std::nullopt;
    return value;
}

} // namespace pos
