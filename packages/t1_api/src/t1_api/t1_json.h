#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <string>

namespace t1api {

// The JSON value type of the package: keys keep their insertion order, so the
// bodies we send list their keys in a fixed order. Same type as the app's Json.
using Json = nlohmann::ordered_json;

inline QString qstr(const std::string& utf8) { return QString::fromStdString(utf8); }
inline std::string utf8(const QString& text) { return text.toStdString(); }

} // namespace t1api
