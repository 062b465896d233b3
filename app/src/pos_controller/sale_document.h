#pragma once

#include "core/dec.h"
#include "core/json.h"
#include "core/tender.h"
#include "invoicing/einvoice_signer.h"
#include "sell/applied_promotion.h"
#include "sell/cart_line.h"
#include "sell/cart_totals.h"
#include "sell/customer.h"

#include <QList>
#include <QString>

#include <optional>

namespace pos {

class Cart;

// The moment a document is issued, as the three Riyadh texts of one instant.
struct DocStamp {
    QString occurredAt; // Riyadh ISO text ending in "+03:00"
    QString issueDate;  // YYYY-MM-DD
    QString issueTime;  // HH:mm:ss

    static DocStamp of(const QDateTime& instant);
};

// Everything a sale document is made of, taken when the sale is issued. The
// builders below read only this, so a sale is written the same however the
// cart, the session or the shift change afterwards.
struct SaleSnapshot {
    QString localNumber;
    DocStamp stamp;
    QString shiftLocalId;
    std::optional<QString> shiftId{};

    // From the cart (fromCart fills these).
    std::optional<Customer> customer{};
    QString invoiceSubtype = QStringLiteral("simplified");
    bool pricesIncludeTax = true;
    std::optional<QString> salespersonUserId{};
    std::optional<QString> salespersonName{};
    std::optional<QString> sourceDocumentId{};
    std::optional<QString> quoteNumber{};
    QList<AppliedPromotion> promotions{};
    std::optional<QString> discountApprovedBy{};
    std::optional<Json> discountApproval{};
    QList<CartLine> lines{};
    CartTotals totals{};

    // From the issuing operation.
    std::optional<QString> notes{};
    QList<Tender> tenders{};       // as the cashier entered them
    QList<Tender> settled{};       // after settlement: change taken off, zeros dropped
    Dec change = Dec::zero();
    Dec tips = Dec::zero();
    std::optional<SignedEInvoice> einvoice{};
    qint64 orderNo = 0;
    QString cashier;
    bool offline = false;
    Json extra = Json::object();   // keys the caller adds to the document

    // The cart's part of a snapshot (customer, header, promotions, lines and
    // totals); the caller fills the rest.
    static SaleSnapshot fromCart(const Cart& cart);
};

// The sale as the back office receives it (sent at once or queued as the
// outbox item's payload). Keys in their fixed order.
Json salePayload(const SaleSnapshot& sale);

// The stored document (LocalDoc::json): the payload and everything printing,
// reprinting, refunds and shift figures need without the back office.
Json saleDocument(const SaleSnapshot& sale, Json payload);
Json saleDocument(const SaleSnapshot& sale);

} // namespace pos
