#pragma once

#include "core/dec.h"

#include <QList>
#include <QString>

namespace pos {

// The records a shift's figures are computed from.

// One settled payment line: a method code ("cash", "mada", ...) and amount.
struct ShiftTender {
    QString method;
    Dec amount;

    bool operator==(const ShiftTender& other) const = default;
};

struct ShiftSale {
    Dec payable;
    Dec vat;
    Dec documentDiscount;
    QList<ShiftTender> tenders = {};
};

struct ShiftRefund {
    Dec payable;
    Dec vat;
    QList<ShiftTender> tenders = {}; // paid back
};

// A gift card or wallet top-up sold during the shift.
struct ShiftPrepaid {
    QString kind;   // "gift_card_sale" or "wallet_topup"
    QString method; // how it was paid
    Dec payable;
};

// A drawer movement: "cash_in", "cash_out", "pay_out", "drop" or "no_sale".
struct ShiftDrawerOp {
    QString kind;
    Dec amount;
};

// Everything computeShift reads.
struct ShiftRecords {
    Dec openingFloat;
    QList<ShiftSale> sales;
    QList<ShiftRefund> refunds;
    QList<ShiftPrepaid> prepaid;
    QList<ShiftDrawerOp> drawerOps;
};

} // namespace pos
