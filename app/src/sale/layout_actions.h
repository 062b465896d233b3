#pragma once

#include "sell/product.h"

#include "t1_ui/pos/t1_product_grid.h"

#include <QHash>
#include <QList>

#include <qcoro/qcorotask.h>

class QWidget;

namespace pos {

class SellView;

// Actions the layouts start from their controls and do not wait for.

// A product tapped in a list: adds it through the screen (the search text
// stays).
void addTapped(SellView& view, const Product& product);
// The tiles of products (grid or list form) with the quantities the cart
// holds, each adding its product when tapped.
QList<t1ui::T1ProductGridItem> productItems(SellView& view, const QList<Product>& products,
                                            const QHash<QString, int>& inCart, t1ui::T1ProductCardVariant variant,
                                            bool ar);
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
