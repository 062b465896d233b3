#include "ui/common/guard.h"

namespace pos {

QCoro::Task<bool> guard(QWidget* context, QCoro::Task<void> action)
{
    QPointer<QWidget> alive(context);
    std::optional<PosError> refusal;
    try {
        co_await std::move(action);
        co_return true;
    } catch (const PosError& e) {
        refusal = e;
    }
    if (alive)
        showPosError(alive.data(), *refusal);
    co_return false;
}

} // namespace pos
