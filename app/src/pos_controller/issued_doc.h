#pragma once

#include "core/dec.h"
#include "core/json.h"
#include "hardware/printer_transport.h"
#include "store/local_doc.h"

#include <QString>

#include <functional>
#include <optional>

namespace pos {

class PosStore;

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
    // Runs last inside the sale's store transaction, with the transaction's
    // store and the document as stored: what it writes through tx stands or
    // falls with the sale. It must not await; an exception fails the sale.
    std::function<void(PosStore& tx, const LocalDoc& doc)> inTransaction = nullptr;
};

} // namespace pos
