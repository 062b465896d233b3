#pragma once

#include "core/pos_error.h"
#include "sell/cart_line.h"
#include "sell/catalog.h"
#include "sell/product.h"

#include <QSet>
#include <QString>

#include <optional>

// The checks a line must pass before it is sold: a positive quantity, a chosen
// variant, an unexpired batch, one distinct unsold serial per piece, and a
// price not below the minimum. They inspect data only and return the first
// problem; the caller throws it.
namespace pos {

// `today` is the Riyadh business date "YYYY-MM-DD"; `sold` holds the serials
// recorded as sold on this device, each as "<product id>|<serial>".
std::optional<PosError> checkLine(const CartLine& line, const Catalog& catalog, const QString& today, bool online,
                                  const QSet<QString>& sold);

// With requireCount false (while serials are being typed) a short list passes.
std::optional<PosError> checkSerials(const CartLine& line, const Product& product, const Catalog& catalog,
                                     const QSet<QString>& sold, bool requireCount = true);

// 15 ASCII digits passing the Luhn test.
bool validImei(const QString& text);

std::optional<PosError> checkMinPrice(const CartLine& line, bool canOverride);

} // namespace pos
