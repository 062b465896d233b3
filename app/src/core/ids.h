#pragma once

#include <QString>

namespace pos {

// A random version 4 UUID, 36 lower-case characters, from the secure random
// source: local ids and idempotency keys.
QString uuidV4();

// Locally issued document numbers: "<prefix>-000042" (at least 6 digits)
// and "<prefix>-R00007" (at least 5 digits); longer numbers keep all digits.
QString saleNumber(const QString& prefix, qint64 sequence);
QString refundNumber(const QString& prefix, qint64 sequence);

} // namespace pos
