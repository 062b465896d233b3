#include "core/spawn.h"

#include "core/errors.h"
#include "t1_api/scrub.h"

#include <QDebug>

namespace pos {
namespace {

SpawnErrorHandler& handlerSlot()
{
    static SpawnErrorHandler handler;
    return handler;
}

void reportEscaped(std::exception_ptr error, const QString& what)
{
    if (const auto& handler = handlerSlot()) {
        try {
            handler(error, what);
        } catch (...) {
            qWarning() << "spawn: error handler threw while reporting" << what;
        }
        return;
    }
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        // An error text can carry what the failed work was handling; the log
        // gets the same scrubbing as an error report.
        qWarning().noquote() << "spawn:" << what << "failed:" << t1api::scrubText(QString::fromUtf8(e.what()));
    } catch (...) {
        qWarning().noquote() << "spawn:" << what << "failed with an unknown error";
    }
}

QCoro::Task<void> runGuarded(QCoro::Task<void> task, QString what)
{
    try {
        co_await std::move(task);
    } catch (...) {
        reportEscaped(std::current_exception(), what);
    }
}

} // namespace

void spawn(QCoro::Task<void> task, const QString& what)
{
    // QCoro tasks start eagerly; dropping the returned task detaches it and
    // the coroutine frame frees itself when it finishes.
    (void)runGuarded(std::move(task), what);
}

void setSpawnErrorHandler(SpawnErrorHandler handler)
{
    handlerSlot() = std::move(handler);
}

} // namespace pos
