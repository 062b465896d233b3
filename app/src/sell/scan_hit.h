#pragma once

#include "sell/product.h"

#include <QString>

#include <optional>

namespace pos {

// What a scanned code stands for: a product, perhaps in a unit or variant, or
// a weighed article with the weight (and price) read from its label.
struct ScanHit {
    Product product;
    std::optional<QString> unitId;
    std::optional<QString> variantId;
    // Kilograms read from a weight label, 3 places.
    std::optional<QString> kg;
    // A price carried by the scanned label.
    std::optional<QString> price;
    bool weighed = false;
};

} // namespace pos
