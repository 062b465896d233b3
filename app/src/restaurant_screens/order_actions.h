#pragma once

#include "core/dec.h"
#include "pos_controller/issued_doc.h"
#include "restaurant/rest_item.h"
#include "restaurant/rest_order.h"
#include "sell/product.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <vector>

namespace pos {

class PrintService;

// The steps the restaurant screens (cashier, tables, waiter, kiosk) run on
// an order. Each takes the widget it is run from (its language, direction
// and scopes) and keeps no state beyond its own dialogs; the orders and
// every change of them belong to RestaurantController.

struct PickOptions {
    bool askSeatCourse = false;
    int course = 1;
    bool large = false;
    std::optional<int> seat = {};
    int seats = 0;
};

// Holds an order for one step ("Send", "Pay", "Split") from the press
// until the step ends. While a hold lives, no second one is given for the
// same order, so a double tap neither opens a second payment dialog or
// split nor fires again. payOrder and splitDialog take their own hold, or
// are handed the caller's when its step begins earlier (the waiter's shift
// and tip questions before paying); a screen takes one around its own
// "Send". Holds are kept per restaurant controller.
class OrderStepHold {
public:
    // None when a step already holds the order.
    static std::optional<OrderStepHold> take(const QWidget* context, const QString& orderLocalId);
    // Whether a step holds the order now (a screen may show its press as busy).
    static bool held(const QWidget* context, const QString& orderLocalId);

    const QString& orderLocalId() const { return m_orderLocalId; }

    OrderStepHold(OrderStepHold&& other) noexcept;
    OrderStepHold& operator=(OrderStepHold&&) = delete;
    OrderStepHold(const OrderStepHold&) = delete;
    OrderStepHold& operator=(const OrderStepHold&) = delete;
    ~OrderStepHold();

private:
    OrderStepHold(QObject* steps, QString orderLocalId);
    QPointer<QObject> m_steps;
    QString m_orderLocalId;
};

// A bottom sheet of the device's open orders; onPick gets the chosen one.
QCoro::Task<void> openOrdersSheet(QWidget* context, std::function<void(const RestOrder&)> onPick);

// Adds a menu item to the order, through the modifiers sheet when the item
// has options or seat and course are asked for. The added or increased
// line, or none.
QCoro::Task<std::optional<RestItem>> pickProduct(QWidget* context, QString orderLocalId, Product product,
                                                 PickOptions options = {});

// Takes payment for the order through the till's payment dialog, with an
// optional tip. The issued sale, or none (also when a step already holds
// the order).
QCoro::Task<std::optional<IssuedDoc>> payOrder(QWidget* context, QString orderLocalId, PrintService& print,
                                               std::optional<Dec> tip = std::nullopt);
// The same under the caller's hold of this order, kept until the payment
// ends (none, at once, for a hold of another order).
QCoro::Task<std::optional<IssuedDoc>> payOrder(QWidget* context, QString orderLocalId, PrintService& print,
                                               std::optional<Dec> tip, OrderStepHold hold);

// Asks whether a tip is added and how much: the tip (0 for none), or none
// when backed out.
QCoro::Task<std::optional<Dec>> askTip(QWidget* context, Dec bill);

// Makes sure the signed-in staff member has an open shift before a
// handheld takes money; true when one is open afterwards.
QCoro::Task<bool> ensureWaiterShift(QWidget* context);

// The menu of one order line: move an unsent line to another course,
// remove it, or void a sent line with a reason.
QCoro::Task<void> lineMenu(QWidget* context, RestOrder order, RestItem item);

// The one-line summary of an order on table tiles and waiter lists.
QString tableLine(const QWidget* context, const RestOrder& order, qint64 nowMs);

// Splits the bill into separate orders: the new orders, or none (also
// when a step already holds the order).
QCoro::Task<std::optional<std::vector<RestOrder>>> splitDialog(QWidget* context, RestOrder order);
// The same under the caller's hold of this order.
QCoro::Task<std::optional<std::vector<RestOrder>>> splitDialog(QWidget* context, RestOrder order, OrderStepHold hold);

} // namespace pos
