#pragma once

#include "core/json.h"

#include <QString>

#include <optional>

namespace pos {

// One production batch of a batch-tracked product (catalog scope "batches").
struct Batch {
    QString id;
    QString productId;
    QString code;
    // "YYYY-MM-DD", or none when the batch does not expire.
    std::optional<QString> expiry;

    static Batch fromRow(const Json& row);

    // True when the batch expired before the given "YYYY-MM-DD" date; a batch
    // expiring on that date itself is still sellable.
    bool expiredOn(const QString& date) const;
};

} // namespace pos
