#pragma once

#include "sell/product.h"

#include <qcoro/qcorotask.h>

class QWidget;

namespace pos {

class SellView;

// Actions the layouts start from their controls and do not wait for.

// A product tapped in a list: adds it through the screen (the search text
// stays).
void addTapped(SellView& view, const Product& product);
// A classic search result: adds it, then empties the search (also when the
// add was cancelled), only while the screen is still there.
void addResult(SellView& view, const Product& product);
// The customer sheet over the screen.
void openCustomerSheet(SellView& view);
// The refund screen, opened over the sale screen.
void openRefund(SellView& view);
// Starts a dialog task of the screen and reports what escapes it.
void startDialog(QCoro::Task<void> task, const QString& what);

} // namespace pos
