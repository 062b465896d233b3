#pragma once

#include <QDateTime>
#include <QImage>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

namespace pos {

// One line of a receipt.
struct ReceiptLineData {
    QString name;
    QString quantity;
    QString amount; // as stored, 2 decimals
    QStringList subLines;

    bool operator==(const ReceiptLineData&) const = default;
};

// A tender row: amount text, label.
using ReceiptTender = std::pair<QString, QString>;

// A charge the total holds besides the lines (a restaurant's service charge,
// a delivery fee): printed between the subtotal and the total, so the page
// adds up as printed.
struct ReceiptCharge {
    QString label;
    QString amount; // 2 decimals

    bool operator==(const ReceiptCharge&) const = default;
};

// Everything one printed receipt shows. Optional members print nothing when
// absent. Receipts are Arabic documents whatever the UI language.
struct ReceiptData {
    QString sellerName;
    std::optional<QImage> logo;
    std::optional<QString> branchLine;
    std::optional<QString> vatNumber;
    QString title;
    QString number;
    QDateTime issuedAt; // already Riyadh wall time
    std::optional<QString> cashier;
    std::optional<QString> order;
    std::optional<QString> customer;
    std::vector<ReceiptLineData> lines;
    QString subtotal;
    std::optional<QString> discountShown;
    std::vector<ReceiptCharge> charges;
    // The total less the subtotal and the discount when they differ by
    // halalas (the VAT is worked out on the lines before VAT), signed.
    std::optional<QString> rounding;
    QString payable;
    QString vat;
    QString vatRate = QStringLiteral("15");
    std::vector<ReceiptTender> tenders;
    std::optional<QString> change;
    std::optional<QString> qr;
    QString footer;
    bool gift = false;
    std::optional<QString> original;
    std::optional<QString> reason;
    bool copy = false;
    std::optional<QString> offlineNote;
    bool isReceipt = false;
    QStringList codes;
    QStringList notes;
    std::optional<QString> callTrackUrl;
    std::optional<QString> trackingNumber;
};

// One row of an X or Z report.
struct ZRow {
    QString label;
    QString value;
    bool money = false;    // print with the riyal sign
    bool bold = false;
    bool negative = false; // put a minus in front of a non-zero amount

    bool operator==(const ZRow&) const = default;
};

struct ZReportData {
    QString title;
    QString subtitle;
    std::vector<std::vector<ZRow>> sections; // sales, then drawer
    std::optional<QString> note;

    bool operator==(const ZReportData&) const = default;
};

} // namespace pos
