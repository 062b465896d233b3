#pragma once

#include <QList>
#include <QMap>
#include <QString>

#include <nlohmann/json.hpp>

namespace pos::test {

// What the back office keeps of the cashier's work around a sale: products
// made at the counter, stock in other branches, receipt links, quotes,
// shifts and their reports, attendance, terminal transactions and stored
// value. Open for tests to arrange and inspect.
struct FakeTillOpsState {
    using Json = nlohmann::ordered_json;
    // POST /v1/products bodies, in order; the product ids are "P-<n>".
    QList<Json> productsCreated;
    // The reply of GET /v1/pos/lookup/stock, as it stands.
    Json stock = Json::array();
    // Receipt sends: {"documentId", "body", "userId" of the caller}; a reply
    // without "link" when set.
    QList<Json> receiptSends;
    bool sendWithoutLink = false;
    // Quotes by number (GET /v1/pos/quotes/lookup); unknown: 404 "quote.not_found".
    QMap<QString, Json> quotes;
    // The reply of GET /v1/shifts (the shifts it holds open).
    Json openShifts = Json::array();
    int xRequests = 0;
    // The X/Z figures it answered, in order: {"shiftId", "report"}.
    QList<Json> shiftReports;
    // Attendance punches applied, by idempotency key, in order: the body
    // with the "userId" of the caller.
    QList<Json> punches;
    // Terminal transaction records received, in order.
    QList<Json> terminalTxns;
    // What GET /v1/pos/terminal-txns/by-local/:id answers; records update it.
    QMap<QString, Json> txnByLocal;
    // Stored value: sales and top-ups applied (by idempotency key, once).
    QList<Json> giftCardSales;
    QList<Json> walletTopups;
    QMap<QString, Json> prepaidReplies; // idempotency key -> reply
    // Overrides the cards of the next gift-card sale replies when not null.
    Json giftCardCards = nullptr;
    QMap<QString, Json> giftCards; // code -> lookup reply
    QMap<QString, Json> wallets;   // customer id -> reply
    QMap<QString, Json> loyalty;   // phone -> reply
};

} // namespace pos::test
