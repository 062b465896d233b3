#pragma once

#include "t1_api/t1_json.h"

#include <stdexcept>
#include <string_view>

namespace t1api {

// Nesting deeper than this is refused before parsing: reading, copying,
// comparing and printing JSON recurse, and a reply of some ten thousand
// brackets would end the process by stack overflow. No reply the till reads
// comes near it.
inline constexpr int kMaxJsonDepth = 256;

// Thrown by parseJsonBounded for nesting beyond kMaxJsonDepth.
class JsonTooDeep : public std::runtime_error {
public:
    JsonTooDeep();
};

// True when the JSON text opens more than `maxDepth` arrays and objects
// inside one another (brackets inside strings do not count). Works on any
// bytes, valid JSON or not, without recursion.
bool jsonTooDeep(std::string_view text, int maxDepth = kMaxJsonDepth);

// Json::parse for text from outside the program (replies, error bodies,
// stored copies of replies): throws JsonTooDeep for too deep nesting, else
// whatever Json::parse throws (a Json::exception).
Json parseJsonBounded(std::string_view text);

} // namespace t1api
