// Paying a restaurant order through the till's sale, and splitting it.

#include "restaurant/restaurant_controller.h"

#include "core/pos_error.h"
#include "pos_controller/pos_controller.h"

namespace pos {

QCoro::Task<void> RestaurantController::preparePay(QString)
{
    co_return;
}

void RestaurantController::loadIntoCart(const RestOrder&)
{
}

QCoro::Task<IssuedDoc> RestaurantController::pay(QString, QList<Tender>, std::optional<Dec>)
{
    throw PosError::fromCode(QStringLiteral("not_found"));
    co_return IssuedDoc{};
}

QCoro::Task<std::vector<RestOrder>> RestaurantController::split(QString, QString, std::optional<int>,
                                                               std::optional<std::vector<QStringList>>,
                                                               std::optional<std::vector<Dec>>)
{
    co_return std::vector<RestOrder>{};
}

QCoro::Task<std::optional<QString>> RestaurantController::callTrack(QString)
{
    co_return std::nullopt;
}

} // namespace pos
