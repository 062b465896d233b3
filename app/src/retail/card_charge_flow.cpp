#include "retail/card_charge_flow.h"

namespace pos {

QCoro::Task<std::optional<Tender>> chargeCardFlow(QWidget*, PosController&, Dec, QString,
                                                  std::function<void(const QString&)>)
{
    co_return std::nullopt;
}

QCoro::Task<bool> confirmVoidCard(QWidget*, PosController&, Tender tender)
{
    co_return !tender.terminalTxnId.has_value();
}

} // namespace pos
