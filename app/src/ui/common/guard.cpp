/*
 * Awaits actions that have no result and turns a PosError into false. The busyStep here wraps its
 * action in succeeded, because the template it hands over to needs a value to return.
 */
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

namespace {

QCoro::Task<bool> succeeded(QCoro::Task<void> action)
{
    co_await std::move(action);
    co_return true;
}

} // namespace

QCoro::Task<bool> busyStep(QWidget* context, QCoro::Task<void> action, std::function<void()> idle,
                           std::function<void(const PosError&)> refused)
{
    QCoro::Task<bool> step = succeeded(std::move(action));
    const std::optional<bool> done = co_await busyStep(context, std::move(step), std::move(idle), std::move(refused));
    // The value inside is always true, so its presence alone tells success from a refusal or a
    // vanished context.
    co_return done.has_value();
}

} // namespace pos
