#pragma once

#include "core/pos_error.h"
#include "ui/common/pos_notices.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <utility>

namespace pos {

// Runs a screen's action and reports its refusal: awaits the action; a
// PosError is shown as a notice (only while the screen still exists: the user
// may have left it meanwhile) and gives no result; any other error passes on
// unchanged. Keeps no busy state: the calling screen sets its own around it.
template <typename T>
QCoro::Task<std::optional<T>> guard(QWidget* context, QCoro::Task<T> action)
{
    QPointer<QWidget> alive(context);
    std::optional<PosError> refusal;
    try {
        T value = co_await std::move(action);
        co_return std::optional<T>(std::move(value));
    } catch (const PosError& e) {
        refusal = e;
    }
    if (alive)
        showPosError(alive.data(), *refusal);
    co_return std::nullopt;
}

// The same for an action without a result: true when it succeeded.
QCoro::Task<bool> guard(QWidget* context, QCoro::Task<void> action);

// Runs one step of a dialog or screen that waits in place while it runs
// (busy) and shows a refusal on its own error line rather than as a notice.
// Awaits the action; then, only while the context still exists, `idle` clears
// the busy state however the action ended, and a PosError goes to `refused`
// (which puts posErrorText on the error line, or more). Gives the result;
// none when refused or when the context went away meanwhile (the caller then
// touches nothing of it). Any other error passes on unchanged, after `idle`.
template <typename T>
QCoro::Task<std::optional<T>> busyStep(QWidget* context, QCoro::Task<T> action, std::function<void()> idle,
                                       std::function<void(const PosError&)> refused)
{
    QPointer<QWidget> alive(context);
    std::optional<T> value;
    std::optional<PosError> refusal;
    try {
        value = co_await std::move(action);
    } catch (const PosError& e) {
        refusal = e;
    } catch (...) {
        if (alive)
            idle();
        throw;
    }
    if (!alive)
        co_return std::nullopt;
    idle();
    if (refusal) {
        refused(*refusal);
        co_return std::nullopt;
    }
    co_return std::move(value);
}

// The same for an action without a result: true when it succeeded (and the
// context still exists).
QCoro::Task<bool> busyStep(QWidget* context, QCoro::Task<void> action, std::function<void()> idle,
                           std::function<void(const PosError&)> refused);

} // namespace pos
