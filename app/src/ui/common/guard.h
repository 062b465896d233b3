#pragma once

#include "core/pos_error.h"
#include "ui/common/pos_notices.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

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

} // namespace pos
