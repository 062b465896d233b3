#pragma once

#include "restaurant_screens/rest_common.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace pos {

class PrintService;

// The screen of a waiter's handheld ("/waiter", query "order" = an order's
// local id). Decided at every change of either controller:
// - a signed-in staff member with "orders.create" and an order the
//   restaurant side holds: the order view (WaiterOrder);
// - such a staff member without one: the tables in waiter mode;
// - anyone else: a page that asks to switch user (the till locks).
// Keeps no state of its own; each order gets a fresh screen from the router,
// so its seat filter and course start again.
class WaiterScreen : public RestaurantView {
    Q_OBJECT
public:
    WaiterScreen(PrintService& print, std::optional<QString> orderLocalId, QWidget* parent);

    enum class Shows { nothing, denied, order, tables };
    Shows shows() const { return m_shows; }

protected:
    void rebuild() override;

private:
    void place(Shows what);
    QWidget* makeDenied();

    PrintService& m_print;
    std::optional<QString> m_orderId;
    Shows m_shows = Shows::nothing;
    QVBoxLayout* m_layout;
    QPointer<QWidget> m_body;
};

} // namespace pos
