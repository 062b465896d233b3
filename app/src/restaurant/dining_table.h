#pragma once

#include "core/json.h"

#include <QString>

#include <optional>
#include <vector>

namespace pos {

// A table on a floor plan; position and size in floor-plan units.
struct DiningTable {
    QString id = {};
    QString floorId = {};
    QString name = {};
    int seats = 4;
    QString shape = QStringLiteral("rect");
    int x = 0;
    int y = 0;
    int w = 90;
    int h = 90;
    // As the back office reports it: "free", "reserved", "bill", "cleaning",
    // "paid_open", ...
    QString status = QStringLiteral("free");
    // The back-office id of the order on the table.
    std::optional<QString> currentOrderId = {};

    // Eleven keys in field order.
    Json toJson() const;
    // Missing keys take the defaults above; never throws.
    static DiningTable fromJson(const Json& json);
};

// The order tables are listed in: names that are whole numbers first, by
// value (2 before 10), then the others by text (A10 before A2). A strict weak
// order, so sorting with it is well defined whatever the names.
bool tableNameLess(const QString& a, const QString& b);

// A floor or room of the dining area.
struct Floor {
    QString id = {};
    QString nameAr = {};
    std::optional<QString> nameEn = {};
    // Sorted by tableNameLess when read.
    std::vector<DiningTable> tables = {};
    int sort = 0;

    // Keys "id", "nameAr", "nameEn", "sort", "tables".
    Json toJson() const;
    // Missing keys take the defaults above; TypeError when "tables" is not a
    // list.
    static Floor fromJson(const Json& json);
};

} // namespace pos
