#pragma once

#include <QString>

#include <nlohmann/json.hpp>

namespace pos {

// JSON keeps its keys in insertion order: stored and sent forms list their
// keys in a fixed order.
using Json = nlohmann::ordered_json;

inline QString qstr(const std::string& utf8) { return QString::fromStdString(utf8); }
inline std::string utf8(const QString& text) { return text.toStdString(); }

} // namespace pos
