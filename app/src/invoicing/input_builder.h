#pragma once

#include "core/dec.h"
#include "core/json.h"
#include "core/tax_calc.h"
#include "core/tax_spec.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace pos {

// One document line as the e-invoice writes it.
struct EInvoiceLine {
    int lineNo = 1;   // position in the document, from 1
    QString name;     // the item name on the invoice
    Dec quantity;     // sold or returned
    LineResult result; // this line's figures from calcDocument
    TaxSpec tax = TaxSpec::standard();
    // The line's discount net of VAT, as the line's net was computed; none
    // when the line has no discount.
    std::optional<Dec> discount = std::nullopt;
};

// The document a credit note corrects.
struct EInvoiceBillingReference {
    QString number;
    QString issueDate;
};

// The e-invoice input of one simplified tax invoice (subtype "02", no buyer,
// all flags false, SAR), without "uuid", "icv" and "pih", which the signing
// unit adds. `typeCode` is "388" for a sale and "381" for a refund;
// `issueTime` must have at least 8 characters (RangeError), only the first
// 8 are used. `seller` is the map sellerFromSettings makes.
//
// The document discount is written as one allowance per VAT group that it
// reduced, with that group's category and rate: the groups' taxable amounts
// in `totals` tell which. Each line's price is the one that gives back the
// line's net from its written quantity and discount at two decimals, so the
// invoice adds up line by line. Throws FormatError for a tax percent that is
// not a decimal and ArgumentError when the document discount is positive but
// the groups in `totals` do not carry it.
Json buildEInvoiceInput(const Dec& documentDiscount, const QString& issueDate, const QString& issueTime,
                        const QList<EInvoiceLine>& lines, const QString& number, const QStringList& tenderMethods,
                        const Json& seller, const DocResult& totals, const QString& typeCode,
                        const std::optional<EInvoiceBillingReference>& billingReference = std::nullopt,
                        const std::optional<QString>& reason = std::nullopt);

// The seller of the e-invoice (names, VAT number, commercial registration,
// address) from the device settings' "tenant" and "branch" maps. TypeError
// when "tenant", "branch", "address" or "nationalAddress" is present but not
// an object, or "legalName" is present but not a text.
Json sellerFromSettings(const Json& settings);

// A decimal text with at most six and at least two decimals: 12.5 -> 12.50,
// 1.234560 -> 1.23456, 7 -> 7.00. FormatError for a text that is not a decimal.
QString price6(const QString& text);

// The payment means code of a tender method ("cash" -> "10", card kinds ->
// "48", ...); "1" for a method it does not know.
QString paymentMeansCode(const QString& tenderMethod);

} // namespace pos
