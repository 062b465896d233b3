#pragma once

#include "core/dec.h"
#include "core/json.h"

#include <QString>

#include <optional>

namespace pos {

// One payment line of a sale or refund. Method codes: "cash", "mada",
// "card", "softpos", "credit", "gift_card", "wallet", "loyalty",
// "bank_transfer", "aggregator"; other codes pass through unchanged.
struct Tender {
    QString method;
    Dec amount;
    std::optional<QString> terminalRef = {}; // the terminal's reference of a card payment
    std::optional<QString> provider = {};    // card or delivery-app provider
    std::optional<QString> ref = {};         // stored-value or other reference (a gift-card code)
    std::optional<QString> terminalTxnId = {}; // local id of the recorded terminal transaction

    // {"method", "amount" (2 places), then "terminalRef", "provider", "ref",
    // "terminalTxnId" each only when set}: the tender form of payloads.
    Json toPayload() const;

    bool operator==(const Tender& other) const = default;
};

} // namespace pos
