#pragma once

// Small helpers shared by the fuzz targets: the input as text and as JSON.

#include "t1_api/t1_json_parse.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>

namespace t1fuzz {

inline std::string_view bytes(const uint8_t* data, size_t size)
{
    return std::string_view(reinterpret_cast<const char*>(data), size);
}

inline QString text(const uint8_t* data, size_t size)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
}

// The input as JSON, or none when it is not JSON. Nesting is bounded as for
// every outside JSON, so the harness itself never recurses away the stack.
inline std::optional<t1api::Json> json(const uint8_t* data, size_t size)
{
    try {
        return t1api::parseJsonBounded(bytes(data, size));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Ends the run with a message libFuzzer shows beside the input.
[[noreturn]] inline void fail(const char* what, const QString& detail = QString())
{
    fprintf(stderr, "property broken: %s %s\n", what, qPrintable(detail));
    abort();
}

} // namespace t1fuzz
