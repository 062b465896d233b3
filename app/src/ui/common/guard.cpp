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

QCoro::Task<bool> busyStep(QWidget* context, QCoro::Task<void> action, std::function<void()> idle,
                           std::function<void(const PosError&)> refused)
{
    QPointer<QWidget> alive(context);
    std::optional<PosError> refusal;
    try {
        co_await std::move(action);
    } catch (const PosError& e) {
        refusal = e;
    } catch (...) {
        if (alive)
            idle();
        throw;
    }
    if (!alive)
        co_return false;
    idle();
    if (refusal) {
        refused(*refusal);
        co_return false;
    }
    co_return true;
}

} // namespace pos
