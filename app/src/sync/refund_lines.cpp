/*
 * Turns refund lines that name sold lines by number into lines that carry the sold document's line
 * ids. A first scan decides whether any work is needed; if so, a map from line number to id is
 * built from the sold document and the refund's lines are rebuilt against it. Neither input is
 * modified, and the outcome is all or nothing.
 */
#include "sync/refund_lines.h"

#include "core/errors.h"
#include "core/json_read.h"

#include <QHash>
#include <QString>

#include <limits>

namespace pos {
namespace {

// Present and not null is enough: a number, or even an empty string, passes.
bool hasText(const Json& object, const char* key)
{
    const auto it = object.find(key);
    return it != object.end() && !it->is_null();
}

// An id sent as the number 42 becomes "42", without the quotes dump() would put around a string.
QString textOf(const Json& value)
{
    return value.is_string() ? qstr(value.get<std::string>()) : qstr(value.dump());
}

// A line number sent as a number (any fraction cut off) or as digits; none
// for anything else, a number past the 64-bit range included.
std::optional<qint64> lineNoOf(const Json& line)
{
    const auto it = line.find("lineNo");
    if (it == line.end() || !(it->is_number() || it->is_string()))
        return std::nullopt;
    try {
        return wholeNumber(*it, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max(),
                           QStringLiteral("refund line"), Fraction::truncate);
    } catch (const FormatError&) {
        return std::nullopt;
    }
}

// The "lines" list; anything else reads as no lines.
const Json& lineList(const Json& payload)
{
    static const Json kNone = Json::array();
    const auto it = payload.find("lines");
    return it != payload.end() && it->is_array() ? *it : kNone;
}

} // namespace

bool refundNeedsLineIds(const Json& payload)
{
    for (const Json& line : lineList(payload)) {
        if (!line.is_object() || !hasText(line, "sourceLineId"))
            return true;
    }
    return false;
}

std::optional<Json> tieRefundLines(const Json& payload, const Json& soldDocument)
{
    if (!refundNeedsLineIds(payload))
        return payload;

    QHash<qint64, QString> ids;
    for (const Json& line : lineList(soldDocument)) {
        if (!line.is_object())
            continue;
        const std::optional<qint64> lineNo = lineNoOf(line);
        if (lineNo && hasText(line, "id"))
            ids.insert(*lineNo, textOf(line["id"]));
    }

    Json lines = Json::array();
    for (const Json& line : lineList(payload)) {
        if (!line.is_object())
            return std::nullopt;
        std::optional<QString> id;
        // A line's own id takes precedence over its number.
        if (hasText(line, "sourceLineId"))
            id = textOf(line["sourceLineId"]);
        else if (const std::optional<qint64> lineNo = lineNoOf(line); lineNo && ids.contains(*lineNo))
            id = ids.value(*lineNo);
        if (!id)
            return std::nullopt;
        Json tied{{"sourceLineId", utf8(*id)}, {"quantity", line.value("quantity", Json())}};
        // Only the boolean true counts; 1 or "true" leaves the flag out.
        if (line.value("damaged", Json()) == true)
            tied["damaged"] = true;
        lines.push_back(std::move(tied));
    }
    if (!hasText(soldDocument, "id"))
        return std::nullopt;
    // Fields other than these two carry over from the payload.
    Json tied = payload;
    tied["lines"] = std::move(lines);
    tied["originalDocumentId"] = utf8(textOf(soldDocument["id"]));
    return tied;
}

} // namespace pos
