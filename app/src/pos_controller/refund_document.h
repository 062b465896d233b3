#pragma once

#include "core/dec.h"
#include "core/json.h"
#include "core/tax_calc.h"
#include "core/tender.h"
#include "invoicing/einvoice_signer.h"
#include "pos_controller/sale_document.h"

#include <QList>
#include <QString>

#include <optional>

namespace pos {

// One line of the original sale being returned.
struct RefundLineSnapshot {
    int lineNo = 0;                       // the original line's number, from 1
    std::optional<QString> sourceLineId{}; // the original line's server id, when known
    QString nameAr;
    Dec quantity = Dec::zero();
    Dec total = Dec::zero();              // VAT-inclusive total of the returned part
    bool damaged = false;
};

// The supervisor's approval of a refund as the till obtained it: the back
// office's approval id when it approved online, else the supervisor and the
// time the till checked the PIN offline. The PIN itself never leaves the
// approval call.
struct RefundApproval {
    QString userId;
    std::optional<QString> approvalId = std::nullopt;
    QString approvedAt = {}; // UTC ISO text
    bool offline = false;

    // {"userId", "approvalId" when known, "approvedAt", "offline": true only
    // when checked offline}
    Json toPayload() const;

    bool operator==(const RefundApproval& other) const = default;
};

// Everything a refund document is made of, taken when the refund is issued.
struct RefundSnapshot {
    QString localNumber;
    DocStamp stamp;
    QString shiftLocalId;
    std::optional<QString> shiftId{};
    std::optional<QString> originalDocumentId{};
    QString originalLocalNumber;
    QString reason;
    QList<RefundLineSnapshot> lines{}; // lines with quantity zero are left out
    QList<Tender> tenders{};
    std::optional<RefundApproval> supervisor{};
    DocResult doc{};                   // the refund's VAT figures
    std::optional<SignedEInvoice> einvoice{};
    QString cashier;
    bool offline = false;
};

// The refund as the back office receives it. A line carries "sourceLineId"
// when the original line's server id is known, else its "lineNo".
Json refundPayload(const RefundSnapshot& refund);

// The stored document; its "payload" is the payload as first built.
Json refundDocument(const RefundSnapshot& refund, const Json& payload);
Json refundDocument(const RefundSnapshot& refund);

} // namespace pos
