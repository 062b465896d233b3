#pragma once

#include "sell/catalog.h"

#include <QString>

namespace pos::bench {

// A shop-sized catalog for the sale screen's benchmarks: 20 categories and
// the given number of stocked products, each with one barcode
// (barcodeOf(i) for product i) and names and prices that vary with i.
Catalog bigCatalog(int products);

// The barcode of product i of bigCatalog.
QString barcodeOf(int i);

} // namespace pos::bench
