#include "store/store_json.h"

#include "core/errors.h"

namespace pos::store_json {
namespace {

// Copying, comparing and writing out a JSON value recurse once per level:
// a damaged or hostile record nested tens of thousands deep would overflow
// the stack long after it was read. No record of the till comes near this.
constexpr int kMaxDepth = 256;

// True when objects and lists in the text nest deeper than kMaxDepth.
// Brackets inside strings do not count; malformed text is left to the
// parser.
bool nestsTooDeep(std::string_view text)
{
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"')
            inString = true;
        else if (c == '[' || c == '{') {
            if (++depth > kMaxDepth)
                return true;
        } else if (c == ']' || c == '}')
            --depth;
    }
    return false;
}

} // namespace

Json parseObject(std::string_view text, const QString& what)
{
    const auto source = [&text] { return QString::fromUtf8(text.data(), qsizetype(text.size())); };
    if (nestsTooDeep(text))
        throw FormatError(QStringLiteral("%1 nests deeper than %2 levels").arg(what).arg(kMaxDepth), source());
    Json value;
    try {
        value = Json::parse(text.begin(), text.end());
    } catch (const Json::exception& e) {
        // Broken text, and also a number beyond a double ("1e400").
        throw FormatError(QStringLiteral("%1 is not valid JSON: %2").arg(what, QString::fromUtf8(e.what())), source());
    }
    if (!value.is_object())
        throw TypeError(QStringLiteral("%1 is not a JSON object").arg(what));
    return value;
}

QString requiredText(const Json& object, const char* key, const QString& what)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        throw TypeError(QStringLiteral("%1: \"%2\" must be a text").arg(what, QString::fromUtf8(key)));
    return qstr(it->get<std::string>());
}

std::optional<QString> optionalText(const Json& object, const char* key, const QString& what)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return std::nullopt;
    if (!it->is_string())
        throw TypeError(QStringLiteral("%1: \"%2\" must be a text").arg(what, QString::fromUtf8(key)));
    return qstr(it->get<std::string>());
}

} // namespace pos::store_json
