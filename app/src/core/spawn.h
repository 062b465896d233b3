#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>

namespace pos {

// Starts work without waiting for it. The task runs on the event loop; an
// exception that escapes it is handed to the spawn error handler (the error
// reporter installs one) and never reaches the event loop.
void spawn(QCoro::Task<void> task, const QString& what = {});

using SpawnErrorHandler = std::function<void(std::exception_ptr error, const QString& what)>;

// Replaces the handler for escaped exceptions; an empty handler restores the
// default, which logs the error with qWarning.
void setSpawnErrorHandler(SpawnErrorHandler handler);

} // namespace pos
