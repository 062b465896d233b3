#pragma once

#include "core/dec.h"
#include "core/json.h"
#include "hardware/printer_transport.h"
#include "store/local_doc.h"

#include <QString>

#include <optional>

namespace pos {

// The result of issuing a sale or a refund.
struct IssuedDoc {
    // The stored document, as the transaction wrote it.
    LocalDoc doc;
    // Cash to hand back; zero for refunds.
    Dec change = Dec::zero();
    // Why the automatic receipt did not print; none when it printed or was
    // not asked for. The document stands either way.
    std::optional<PrinterException> printError = std::nullopt;
};

// What a caller adds to a sale besides the tenders.
struct SaleExtras {
    std::optional<QString> notes = std::nullopt;
    // Paid on top of the invoice; zero or below counts as none.
    std::optional<Dec> tips = std::nullopt;
    // Keys added last to the stored document.
    Json extra = Json::object();
};

} // namespace pos
