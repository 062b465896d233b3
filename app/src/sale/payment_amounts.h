#pragma once

#include "core/dec.h"
#include "core/tender.h"

#include "t1_ui/pos/t1_numpad.h"
#include "t1_ui/pos/t1_payment_method.h"

#include <QList>
#include <QString>

#include <optional>

namespace pos {

// The tender method code of a payment tile: cash, mada and card as they are,
// on account "credit", gift card "gift_card", wallet "wallet", points
// "loyalty".
QString wireMethod(t1ui::T1PaymentMethod method);

// The sums of a payment in progress, all exact.
struct PaymentAmounts {
    Dec payable = Dec::zero(); // the cart's payable plus the tip
    Dec paid = Dec::zero();    // the tenders so far

    static PaymentAmounts of(const Dec& cartPayable, const std::optional<Dec>& tip, const QList<Tender>& tenders);
    // What is still due, never below zero.
    Dec remaining() const;
    // Cash handed back, never below zero.
    Dec change() const;
};

// The quick amounts of the keypad: the remaining amount (exact) first, then
// for cash each round note above what is still due.
QList<t1ui::T1QuickAmount> quickAmounts(t1ui::T1PaymentMethod method, const PaymentAmounts& amounts);

// The keypad's change line: only for cash, when the entry is a number above
// the remaining amount, the difference with 2 decimals.
std::optional<QString> keypadChange(t1ui::T1PaymentMethod method, const QString& entry, const Dec& remaining);

// A gift-card code as the card is known by: upper case, blanks and dashes
// removed. Two codes are the same card only when these are equal.
QString normalisedGiftCode(const QString& code);

// What the tenders already take from a stored balance: the amounts of the
// same method, and for gift cards only those of the same card.
Dec storedUsed(const QList<Tender>& tenders, const QString& method, const std::optional<QString>& giftCode);

// The text of a tender row: the method's label, then the terminal reference
// and the masked gift code when present, joined with " · ".
QString tenderText(const Tender& tender, bool arabic);

} // namespace pos
