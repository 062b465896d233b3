#pragma once

#include <QDateTime>
#include <QString>

namespace pos {

// Business dates and times are Saudi wall time (UTC+3 all year, no daylight
// saving), whatever zone the machine is set to. Each function takes an
// instant in any zone; milliseconds below are truncated, never rounded.

// A UTC date-time moved forward by three hours: its fields read as the
// Riyadh wall clock of the instant.
QDateTime riyadhWall(const QDateTime& instant);
// "2025-03-07"
QString riyadhDate(const QDateTime& instant);
// "09:05:00"
QString riyadhTime(const QDateTime& instant);
// "2025-03-07T09:05:00.042+03:00"
QString riyadhIso(const QDateTime& instant);

} // namespace pos
