#pragma once

#include <qcoro/qcorotask.h>

class QWidget;

namespace pos {

// The staff member the sale counts for ("salesperson-sheet"): one row per
// member of the branch staff ("salesperson-<user id>"), the cart's marked;
// a tap sets it, "No salesperson" ("salesperson-none", only while one is
// set) clears it. Completes when the sheet closes.
QCoro::Task<void> salespersonSheet(QWidget* context);

} // namespace pos
