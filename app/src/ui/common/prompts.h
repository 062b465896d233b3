#pragma once

#include "core/dec.h"
#include "sell/product.h"

#include <QString>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

class QWidget;

namespace pos {

// Small modal prompts shared by the till's screens. Closing one without an
// answer (Cancel, the close control, Escape) gives nothing.

struct AskNumberOptions {
    std::optional<QString> initial = std::nullopt;
    std::optional<QString> label = std::nullopt;
    std::optional<QString> hint = std::nullopt;
    // Set on a prompt for a weight or a quantity: a code that comes as a
    // scanner's burst of keys ended by Enter is no figure. The entry goes back
    // to what it was before the burst and this text, with "{0}" filled with
    // the code, shows on the dialog's error line; nothing is answered.
    std::optional<QString> scannedCode = std::nullopt;
    // Asked of a figure before it is answered: a text refuses it (shown on the
    // error line, the dialog stays open), nothing lets it through.
    std::function<std::optional<QString>(const Dec&)> refusal = {};
};

// A number on the till keypad with at most `fractionDigits` decimals
// (key of the confirm button: "number-ok"; the error line: "number-error").
QCoro::Task<std::optional<Dec>> askNumber(QWidget* context, int fractionDigits, QString title,
                                          AskNumberOptions options = {});

// The code of a gift card, trimmed ("gift-code", "gift-code-ok"); an empty
// text when confirmed empty.
QCoro::Task<std::optional<QString>> giftCodePrompt(QWidget* context, std::optional<QString> title = std::nullopt);

// The approval code or RRN of a charge keyed on the card terminal, as typed
// ("approval-code", "approval-ok").
QCoro::Task<std::optional<QString>> terminalApprovalPrompt(QWidget* context, QString amount);

// The price of a product; `otherBranches`, when given, adds the button that
// closes the dialog and then runs it ("price-branches").
QCoro::Task<void> priceCheckDialog(QWidget* context, Product product, std::function<void()> otherBranches = {});

} // namespace pos
