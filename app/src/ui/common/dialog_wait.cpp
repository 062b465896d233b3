/*
 * Turns the end of a dialog into an awaitable result: finishing and destruction both release one
 * latch, and the coroutine then returns the stored code.
 */
#include "ui/common/dialog_wait.h"

#include "core/latch.h"

#include <QDialog>
#include <QPointer>

#include <memory>

#include <qcoro/qcorosignal.h>

namespace pos {

QCoro::Task<int> openAndWait(QDialog* dialog)
{
    auto latch = std::make_unique<Latch>();
    // Starts as Rejected, so destruction without a finished signal yields that.
    auto code = std::make_shared<int>(QDialog::Rejected);
    Latch* raw = latch.get();
    QObject::connect(dialog, &QDialog::finished, raw, [raw, code](int result) {
        *code = result;
        raw->release();
    });
    QObject::connect(dialog, &QObject::destroyed, raw, [raw] { raw->release(); });
    dialog->open();
    co_await qCoro(raw, &Latch::released);
    co_return *code;
}

} // namespace pos
