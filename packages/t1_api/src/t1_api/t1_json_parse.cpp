/*
 * Checks the nesting of a JSON text in one flat pass over its bytes before handing it to the
 * parser, so a text that is too deep never gets as far as building a value.
 */
#include "t1_api/t1_json_parse.h"

namespace t1api {

JsonTooDeep::JsonTooDeep()
    : std::runtime_error("JSON nested deeper than " + std::to_string(kMaxJsonDepth) + " levels")
{
}

bool jsonTooDeep(std::string_view text, int maxDepth)
{
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            // The character after a backslash is passed over, so an escaped quote does not end the
            // string and an escaped backslash does not escape what follows it.
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        switch (c) {
        case '"':
            inString = true;
            break;
        case '[':
        case '{':
            // With maxDepth 2, "[[" passes and the third bracket of "[[[" ends the scan.
            if (++depth > maxDepth)
                return true;
            break;
        case ']':
        case '}':
            // Stray closing brackets must not take the depth below zero, or they would offset
            // opening brackets that come later.
            if (depth > 0)
                --depth;
            break;
        default:
            break;
        }
    }
    return false;
}

Json parseJsonBounded(std::string_view text)
{
    if (jsonTooDeep(text))
        throw JsonTooDeep();
    return Json::parse(text.begin(), text.end());
}

} // namespace t1api
