#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace pos {

// How a charge ended. timeout is set by the till's own card flow only.
// unknown: the terminal was asked but its answer was lost (no reply in time,
// or the link dropped), so the card may or may not have been charged; the
// cashier must check the terminal before charging again.
enum class TerminalOutcome { approved, declined, cancelled, unavailable, timeout, unknown };

QString terminalOutcomeName(TerminalOutcome outcome);

// The answer of a terminal.
struct TerminalResult {
    TerminalOutcome outcome = TerminalOutcome::cancelled;
    std::optional<QString> reference;
    std::optional<QString> messageAr;
    std::optional<QString> messageEn;
    std::optional<QString> provider;
    std::optional<QString> authCode;
    std::optional<QString> stan;
    std::optional<QString> cardScheme;
    std::optional<QString> cardLast4;
    std::optional<QString> terminalId;

    // The status word recorded for the back office.
    QString txnStatus() const;
};

// The terminal integrations a device can be set to.
enum class TerminalVendor { manual, geidea, neoleap, hala, nearpay };

QString terminalVendorName(TerminalVendor vendor);
QString terminalVendorNameAr(TerminalVendor vendor);
QString terminalVendorNameEn(TerminalVendor vendor);
// What the integration needs; empty for manual.
QString terminalVendorRequirementAr(TerminalVendor vendor);
QString terminalVendorRequirementEn(TerminalVendor vendor);
// Exact member name; "softpos" gives nearpay; anything else manual.
TerminalVendor parseTerminalVendor(const std::optional<QString>& text);

// A card-payment terminal. charge answers once per call; status never fails.
class PaymentTerminal {
public:
    virtual ~PaymentTerminal() = default;

    virtual TerminalVendor vendor() const = 0;
    // amount: 2-place decimal text; method: "card" when the caller has none.
    virtual QCoro::Task<TerminalResult> charge(QString amount, QString method, QString transactionId) = 0;
    virtual QCoro::Task<std::optional<TerminalResult>> status(QString transactionId) = 0;
};

} // namespace pos
