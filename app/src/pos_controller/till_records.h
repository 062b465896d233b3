#pragma once

#include "core/dec.h"
#include "core/json.h"
#include "core/shift_figures.h"
#include "core/tender.h"
#include "hardware/payment_terminal.h"
#include "hardware/printer_transport.h"
#include "sell/customer.h"
#include "store/local_doc.h"
#include "store/local_shift.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace pos {

// The stock of one product in one branch of the tenant.
struct BranchStock {
    QString branchId;
    QString nameAr;
    std::optional<QString> nameEn;
    Dec qty;
    QString price = QStringLiteral("0");
    bool current = false;
};

// What closing a shift gives the close-shift screen.
struct CloseResult {
    LocalShift shift;
    ShiftFigures figures;
    Dec counted;
    // The figures are the back office's Z report.
    bool server = false;
    // Counted minus the expected cash: negative when cash is short.
    Dec variance() const { return figures.variance(counted); }
};

// The running shift's figures: the back office's X report, or the device's.
struct XFigures {
    ShiftFigures figures;
    bool server = false;
};

// A supervisor's go-ahead for a drawer movement the cashier may not make
// alone. The controller only honours an approval it produced itself (approve
// with "pos.drawer") for this supervisor, once; the PIN is checked there and
// is never queued or sent with the movement.
struct SupervisorApproval {
    QString pin;
    QString userId;
};

// The optional parts of a drawer movement.
struct DrawerOpOptions {
    std::optional<QString> accountId = std::nullopt;
    std::optional<Dec> amount = std::nullopt;
    std::optional<QString> note = std::nullopt;
    std::optional<QString> reasonId = std::nullopt;
    std::optional<SupervisorApproval> supervisor = std::nullopt;
};

// One attendance punch as recorded.
struct PunchResult {
    QString name;
    QString kind;
    QDateTime at;
    // Kept on the device for later sending.
    bool queued = false;
};

// The result of a card charge or of its re-check.
struct TerminalCharge {
    QString localId;
    TerminalOutcome outcome = TerminalOutcome::cancelled;
    Dec amount;
    QString method;
    QString provider;
    std::optional<Tender> tender = std::nullopt;
    std::optional<QString> invoicedAs = std::nullopt;
    std::optional<QString> messageAr = std::nullopt;
    std::optional<QString> messageEn = std::nullopt;
};

// A terminal approval that arrived after the till had given up on the
// charge. The money was taken; the cashier decides whether the sale is paid
// with it (recheckCard gives its tender) or it is refunded on the terminal.
struct LateCardApproval {
    TerminalCharge charge;
    TerminalResult result;
    QDateTime at;
};

// What a stored-value tender can take.
struct StoredBalance {
    Dec amount;
    bool usable = false;
    std::optional<QString> label = std::nullopt;
    std::optional<int> available = std::nullopt;
    std::optional<QString> reasonAr = std::nullopt;
    std::optional<QString> reasonEn = std::nullopt;
};

// A gift-card sale or wallet top-up recorded by the back office.
struct PrepaidResult {
    LocalDoc doc;
    // The document as printed: with the gift-card codes, never stored.
    Json printed = Json::object();
    QStringList codes;
    std::optional<PrinterException> printError = std::nullopt;
};

// A gift-card sale: the prepaid dialog makes the key once and sends it (and
// the same charged card tender) on every attempt.
struct GiftCardSale {
    std::optional<Customer> customer = std::nullopt;
    QString idempotencyKey;
    Tender payment;
    QString recipientName;
    Dec value;
};

struct WalletTopup {
    Dec amount;
    Customer customer;
    QString idempotencyKey;
    Tender payment;
};

} // namespace pos
