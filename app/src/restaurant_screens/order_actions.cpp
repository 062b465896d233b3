#include "restaurant_screens/order_actions.h"

namespace pos {

// Until the order steps are in place every step declines.

QCoro::Task<void> openOrdersSheet(QWidget*, std::function<void(const RestOrder&)>)
{
    co_return;
}

QCoro::Task<std::optional<RestItem>> pickProduct(QWidget*, QString, Product, PickOptions)
{
    co_return std::nullopt;
}

QCoro::Task<std::optional<IssuedDoc>> payOrder(QWidget*, QString, PrintService&, std::optional<Dec>)
{
    co_return std::nullopt;
}

QCoro::Task<std::optional<Dec>> askTip(QWidget*, Dec)
{
    co_return std::nullopt;
}

QCoro::Task<bool> ensureWaiterShift(QWidget*)
{
    co_return false;
}

QCoro::Task<void> lineMenu(QWidget*, RestOrder, RestItem)
{
    co_return;
}

QString tableLine(const QWidget*, const RestOrder& order, qint64)
{
    return order.localId;
}

QCoro::Task<std::optional<std::vector<RestOrder>>> splitDialog(QWidget*, RestOrder)
{
    co_return std::nullopt;
}

} // namespace pos
