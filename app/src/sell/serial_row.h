#pragma once

#include "core/json.h"

#include <QString>

#include <optional>

namespace pos {

// One serial-numbered piece known to the back office (catalog scope "serials").
struct SerialRow {
    QString id;
    QString productId;
    QString serial;
    std::optional<QString> imei;
    // "in_stock" unless the row says otherwise; "sold" may not be sold again.
    QString status;
    std::optional<QString> warehouseId;

    static SerialRow fromRow(const Json& row);

    // The code is this piece's serial or IMEI (exact, case-sensitive).
    bool matches(const QString& code) const;
};

} // namespace pos
