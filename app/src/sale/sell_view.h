#pragma once

#include "sell/cart_line.h"
#include "sell/product.h"
#include "sell/scan_hit.h"

#include <QString>
#include <QWidget>

#include <optional>

#include <qcoro/qcorotask.h>

namespace pos {

class PosController;
class PrintService;

// What the sale screen offers the layouts that present it: its view state
// and its actions. The layouts read the cart and catalog from the
// controller and call these; they keep no state of their own.
class SellView {
public:
    virtual ~SellView() = default;

    // The sale screen itself: the context for dialogs, notices and scopes.
    virtual QWidget* screen() = 0;
    virtual PosController& controller() = 0;
    virtual PrintService& printer() = 0;

    // View state.
    virtual const QString& query() const = 0;
    virtual const std::optional<QString>& categoryId() const = 0;
    virtual void setCategoryId(std::optional<QString> id) = 0;
    virtual const std::optional<QString>& selectedKey() const = 0;
    virtual void selectLine(std::optional<QString> key) = 0;
    // Empties the search field and the query.
    virtual void clearSearch() = 0;

    // The screen's one search field ("sell-search"), placed by the layout
    // that asks for it; `hint` replaces the default hint.
    virtual QWidget* searchField(const QString& hint = QString()) = 0;
    // A new panel for a device without products.
    virtual QWidget* emptyCatalog(QWidget* parent) = 0;

    // Actions. addProduct completes when the add has finished (the line
    // added, or nothing when a step was cancelled); the others start their
    // dialogs and return at once.
    virtual QCoro::Task<std::optional<CartLine>> addProduct(Product product,
                                                            std::optional<ScanHit> hit = std::nullopt) = 0;
    virtual void qty() = 0;
    virtual void discount(std::optional<CartLine> line = std::nullopt) = 0;
    virtual void hold() = 0;
    virtual void pay() = 0;
    virtual void voidCart() = 0;
    virtual void priceCheck() = 0;
    virtual void giftLast() = 0;
    virtual void lineMenu(CartLine line) = 0;
};

// A layout of the sale screen: built once for the screen and brought up to
// date by refresh() on every change of the controller or the view state.
class SellLayout : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    virtual void refresh() = 0;
};

// Photo layout: categories, product grid, order panel. Compact layout:
// product list with a pay bar and a cart sheet. Classic layout: search,
// cart table, action grid and totals.
SellLayout* makePhotoLayout(SellView& view, QWidget* parent);
SellLayout* makeCompactLayout(SellView& view, QWidget* parent);
SellLayout* makeClassicLayout(SellView& view, QWidget* parent);

} // namespace pos
