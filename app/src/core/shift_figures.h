#pragma once

#include "core/dec.h"
#include "core/json.h"

#include <QList>
#include <QString>

namespace pos {

// What one payment method took during a shift.
struct MethodTotal {
    QString method;
    Dec sales;
    Dec refunds;
    Dec prepaid;

    bool operator==(const MethodTotal& other) const = default;
};

struct PrepaidTotal {
    qint64 count = 0;
    Dec total;

    bool operator==(const PrepaidTotal& other) const = default;
};

// The X/Z figures of a shift, computed on the device (computeShift) or read
// from the back office's shift report (fromServer).
struct ShiftFigures {
    Dec openingFloat;
    qint64 salesCount = 0;
    Dec salesTotal;
    Dec salesVat;
    Dec discounts;
    Dec refundsTotal;
    Dec refundsVat;
    QList<MethodTotal> methods; // in order of first appearance
    Dec cashIn;
    Dec cashOut;
    Dec payOut;
    Dec drops;
    Dec expectedCash;
    PrepaidTotal giftCards;
    PrepaidTotal walletTopups;

    // Reads a back-office shift report; every key is optional. Amounts may
    // be JSON numbers or decimal texts. Throws TypeError when a section or a
    // count has the wrong JSON type, ArgumentError/FormatError for an amount
    // that is not a decimal.
    static ShiftFigures fromServer(const Json& report);

    // counted - expectedCash: positive when the drawer holds more.
    Dec variance(const Dec& counted) const;

    bool operator==(const ShiftFigures& other) const = default;
};

} // namespace pos
