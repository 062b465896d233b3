#pragma once

#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace einvoice {

// One tax document (invoice, credit or debit note) as plain records, filled
// from a JSON map whose keys equal the field names. Amounts, quantities,
// prices and rates keep the unchanged decimal texts of the map; the UBL
// writer validates and formats them. Optional texts that are absent or null
// are empty. Every fromJson throws FormatError on the first missing or wrongly
// typed required value and returns nothing partial.
using InputMap = nlohmann::ordered_json;

struct Flags
{
    bool thirdParty = false;
    bool nominal = false;
    bool exportFlag = false; // key "export"
    bool summary = false;
    bool selfBilled = false;

    // A flag is true only for the JSON boolean true; this never fails.
    static Flags fromJson(const InputMap& map);
};

struct OtherId
{
    QString scheme;
    QString value;
    static OtherId fromJson(const InputMap& map);
};

struct Address
{
    QString street;
    QString additionalStreet;
    QString buildingNumber;
    QString plotIdentification;
    QString district;
    QString city;
    QString postalCode;
    QString region;
    QString country;

    static Address fromJson(const InputMap& map);
    // The nine fields in declaration order.
    QList<QString> values() const;
};

struct Seller
{
    QString name;
    QString vatNumber;
    OtherId otherId;
    Address address;
    static Seller fromJson(const InputMap& map);
};

struct Buyer
{
    QString name;
    QString vatNumber;
    std::optional<OtherId> otherId;
    std::optional<Address> address;
    static Buyer fromJson(const InputMap& map);
};

struct BillingReference
{
    QString number;
    QString issueDate;
    static BillingReference fromJson(const InputMap& map);
};

struct Subtotal
{
    QString category;
    QString rate;
    QString taxable;
    QString tax;
    QString exemptionCode;
    QString exemptionReason;
    static Subtotal fromJson(const InputMap& map);
};

struct Totals
{
    QString lineExtension;
    QString allowanceTotal;
    QString chargeTotal;
    QString taxExclusive;
    QString taxTotal;
    QString taxTotalSar;
    QString taxInclusive;
    QString prepaid;
    QString rounding;
    QString payable;
    QList<Subtotal> subtotals; // required, may be empty
    static Totals fromJson(const InputMap& map);
};

struct Line
{
    QString id;
    QString name;
    QString quantity;
    QString netUnitPrice;
    QString net;
    QString vat;
    QString total;
    QString taxCategory;
    QString taxRate;
    QString unitCode;
    QString grossUnitPrice;
    QString priceDiscount;
    QString lineDiscount;
    QString sku;
    QString gtin;
    static Line fromJson(const InputMap& map);
};

struct AllowanceCharge
{
    QString amount;
    QString reason;
    QString taxCategory;
    QString taxRate;
    QString reasonCode;
    static AllowanceCharge fromJson(const InputMap& map);
};

struct Prepayment
{
    QString number;
    QString issueDate;
    QString issueTime;
    QString taxable;
    QString tax;
    QString taxCategory;
    QString taxRate;
    static Prepayment fromJson(const InputMap& map);
};

struct PaymentMeans
{
    QString code;
    QString iban;
    static PaymentMeans fromJson(const InputMap& map);
};

struct EInvoiceInput
{
    QString number;
    QString uuid;
    QString issueDate;
    QString issueTime;
    QString typeCode;
    QString subtype;
    QString currency;
    QString pih;
    QString supplyDate;
    QString supplyEndDate;
    QString dueDate;
    QString notes;
    QString poReference;
    QString contractNo;
    QString reason;
    Flags flags;
    qint64 icv = 0;
    Seller seller;
    std::optional<Buyer> buyer;
    std::optional<BillingReference> billingReference;
    QList<PaymentMeans> paymentMeans;
    QList<AllowanceCharge> allowances;
    QList<AllowanceCharge> charges;
    QList<Line> lines;
    Totals totals;
    QList<Prepayment> prepayments;

    // `icv` must be a JSON number (a fraction is cut toward zero); `fxRate`
    // is checked to be a text when present and then dropped.
    static EInvoiceInput fromJson(const InputMap& map);
};

} // namespace einvoice
