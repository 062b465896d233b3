#pragma once

#include "restaurant_screens/rest_common.h"

#include "sell/product.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QBoxLayout;
class QStackedWidget;

namespace t1ui {
class T1CategoryBar;
class T1SearchField;
} // namespace t1ui

namespace pos {

class MenuResults;
struct RestOrder;

// What the screen that hosts a menu picker decides. All but inCart stay as
// given for the picker's life.
struct MenuPickerArgs {
    // Required: runs when an available card is tapped. The picker adds
    // nothing to an order itself; a refusal (PosError) shows as a notice.
    std::function<QCoro::Task<void>(Product)> onPick;
    // The price text of a card; without it, or when it gives none, the card
    // shows the menu price without order and type.
    std::function<std::optional<QString>(const Product&)> priceText = {};
    // Runs on a long press of an available card; without it a long press
    // does nothing.
    std::function<QCoro::Task<void>(Product)> onLongPress = {};
    // Categories in a vertical bar in a side column, else a horizontal bar
    // above the results.
    bool sideCategories = false;
    // Results as list cards, else a grid of tiles.
    bool asList = false;
    // How many of each product (by id) the current order holds; empty when
    // there is no order.
    QHash<QString, int> inCart = {};
};

// The menu chooser of the restaurant screens: a search field ("menu-search",
// no submit: a scanned code only narrows the cards), the category bar and
// one card per menu item ("menu-<product id>") with its price, sold-out
// mark, options mark, in-order count and nutrition summary.
//
// Contract:
// - Results are the catalog's search of the query as typed, at most 200 in
//   catalog order, narrowed to the chosen category only while the query is
//   empty: a typed query searches every category.
// - The query and the chosen category live as long as the picker. A
//   category that a catalog change drops stays the filter (no chip is
//   highlighted) until another chip is chosen.
// - A sold-out card (RestaurantController::soldOut) stays in the results,
//   dimmed with the out-of-stock badge, and ignores taps and long presses.
// - An empty catalog shows "menu-empty-catalog" (with "menu-refresh", a
//   catalog pull, only while online); no match shows "menu-no-items".
// - Follows both controllers: every change of either rebuilds the results
//   on the next turn of the loop; a change of the query rebuilds them at
//   once.
class MenuPicker : public RestaurantView {
    Q_OBJECT
public:
    MenuPicker(MenuPickerArgs args, QWidget* parent);

    // Replaces the in-order counts (the host's order changed).
    void setInCart(QHash<QString, int> inCart);
    // Rebuilds now: what the host's priceText reads has changed.
    void refresh();

    const QString& query() const { return m_query; }
    const std::optional<QString>& categoryId() const { return m_categoryId; }
    // The products listed now, in order.
    const QList<Product>& results() const { return m_results; }
    MenuResults* resultsView() const { return m_view; }

protected:
    void rebuild() override;

private:
    void refreshCategories();
    void refreshResults();
    void showEmptyCatalog();
    void showNoItems();
    void setQuery(const QString& query);
    void choose(const std::optional<QString>& categoryId);

    MenuPickerArgs m_args;
    QString m_query;
    std::optional<QString> m_categoryId;
    QList<Product> m_results;

    t1ui::T1SearchField* m_search = nullptr;
    t1ui::T1CategoryBar* m_categories = nullptr;
    QStackedWidget* m_area = nullptr;
    MenuResults* m_view = nullptr;
    QPointer<QWidget> m_empty;
    QString m_emptyShown; // what the empty catalog's state says, while it shows
};

// The in-order counts of an order for a menu picker: for each live item
// with a product id, the whole part of its quantity, summed per product.
QHash<QString, int> menuCounts(const RestOrder& order);

} // namespace pos
