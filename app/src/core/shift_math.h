#pragma once

#include "core/cash_count.h"
#include "core/dec.h"
#include "core/shift_figures.h"
#include "core/shift_records.h"

#include <QList>
#include <QString>

#include <optional>

namespace pos {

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
    QList<ShiftTender> settled = {}; // tenders above zero, change taken off the cash ones
};

// Settles a sale's tenders against its total. No value when they cannot:
// they sum to less than the total, or the change exceeds the cash tenders
// together (change comes from cash only). The change is taken off the cash
// tenders in order. The caller tells the two refusals apart.
std::optional<TenderSettlement> settleTenders(const Dec& total, const QList<ShiftTender>& tenders);

} // namespace pos
