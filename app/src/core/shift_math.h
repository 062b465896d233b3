#pragma once

#include "core/dec.h"
#include "core/shift_figures.h"
#include "core/shift_records.h"

#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace pos {

// A cash count: denomination as decimal text ("500", "0.50") to the number
// of notes or coins, in the order counted.
using CashCount = QList<std::pair<QString, qint64>>;

// Sum of denomination × count. Throws FormatError "not a decimal" for a
// denomination that is not a decimal text.
Dec countTotal(const CashCount& count);
// Only the entries with a count above zero, in order.
CashCount compactCount(const CashCount& count);

// The shift's figures from the device's own records. Only "cash" tenders
// enter the expected drawer cash.
ShiftFigures computeShift(const ShiftRecords& records);

struct TenderSettlement {
    Dec change;
    QList<ShiftTender> settled = {}; // tenders above zero, change taken off the cash one
};

// Settles a sale's tenders against its total. No value when they cannot:
// they sum to less than the total, or the change exceeds the first cash
// tender (change comes from cash only). The caller tells the two apart.
std::optional<TenderSettlement> settleTenders(const Dec& total, const QList<ShiftTender>& tenders);

} // namespace pos
