#pragma once

#include "core/dec.h"
#include "print/receipt_data.h"
#include "print/receipt_source.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace pos {

// What the pre-bill reads of a restaurant order. Each item brings the VAT its
// own tax category gives it, so zero-rated and exempt items add none.
struct PreBillItem {
    QString nameAr;
    Dec quantity;
    Dec lineTotal; // VAT included
    Dec vat;
    QStringList modifierNames; // Arabic, as the order writes them
    std::optional<QString> notes;
    bool voided = false;
};

struct PreBillOrder {
    std::optional<QString> number;
    std::optional<int> guests;
    std::vector<PreBillItem> items;
    Dec serviceCharge;
    std::optional<Dec> serviceChargePct; // as the order carries it, for the charge's label
    Dec deliveryFee;
    Dec chargesVat; // the VAT inside the service charge and delivery fee
    // The VAT the sale will carry (its lines' net amounts rounded each, then
    // taxed), as the payment, the receipt and the invoice show it. When
    // known the bill prints it, so the two papers never differ by a halala.
    std::optional<Dec> saleVat;

    Dec subtotal() const; // live items' line totals
    Dec total() const;    // subtotal + service charge + delivery fee
    Dec vat() const;      // live items' VAT + chargesVat
};

// The bill handed to a table before payment (not a tax invoice). now is the
// Riyadh wall time of the print.
ReceiptData preBillReceipt(const ReceiptSource& source, const PreBillOrder& order,
                           const std::optional<QString>& tableLabel, const QDateTime& now);

// The printer test page. now is the Riyadh wall time; qrText the web address
// printed as its QR code.
ReceiptData testPageReceipt(const ReceiptSource& source, const QDateTime& now, const QString& qrText);

} // namespace pos
