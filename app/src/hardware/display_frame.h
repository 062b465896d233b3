#pragma once

#include "core/json.h"

#include <QString>

#include <optional>

namespace pos {

// What travels on the customer-display link is small and flat: a display's
// frames (hello, pay result) stay within kDisplayFrameMaxBytes, the till's
// state frames within kDisplayStateMaxBytes, and neither nests deeper than
// kDisplayFrameMaxDepth. Both ends refuse anything beyond.
inline constexpr qint64 kDisplayFrameMaxBytes = 64 * 1024;
inline constexpr qint64 kDisplayStateMaxBytes = 1024 * 1024;
inline constexpr int kDisplayFrameMaxDepth = 32;

// The JSON object a frame holds; none when it is longer than `maxBytes` in
// UTF-8, nested deeper than kDisplayFrameMaxDepth, not JSON or not an object.
std::optional<Json> readDisplayFrame(const QString& text, qint64 maxBytes);

} // namespace pos
