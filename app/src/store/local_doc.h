#pragma once

#include "core/json.h"

#include <QString>

#include <optional>

namespace pos {

// A document the till issued (sale, refund or prepaid sale), one row of the
// docs table. json is the whole document as issuing built it.
struct LocalDoc {
    QString localNumber{};
    QString kind{};
    QString shiftLocalId{};
    QString createdAt{};
    Json json = Json::object();
    std::optional<QString> documentId{};

    bool operator==(const LocalDoc&) const = default;
};

// Filters of PosStore::docs; an empty filter matches every row.
struct DocQuery {
    std::optional<QString> kind{};
    std::optional<QString> shiftLocalId{};
};

} // namespace pos
