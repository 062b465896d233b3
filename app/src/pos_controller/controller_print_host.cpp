/*
 * Lets printing code work against the PrintHost interface while the data, the clock and the
 * delivery come from PosController. The adapter keeps no state beyond a reference to the
 * controller, so each call reads the values current at that time.
 */
#include "pos_controller/controller_print_host.h"

#include "pos_controller/pos_controller.h"

namespace pos {

// Stores a reference and takes no ownership, so the controller must outlive this host and any
// print task still running through it.
ControllerPrintHost::ControllerPrintHost(PosController& controller)
    : m_controller(controller)
{
}

// Gathers a new ReceiptSource on each call instead of caching one, so a change of settings, logo,
// printer or cashier reaches the next receipt without any refresh step.
ReceiptSource ControllerPrintHost::receiptSource() const
{
    ReceiptSource source;
    source.posSettings = m_controller.posSettings();
    source.device = m_controller.device();
    source.receiptLogo = m_controller.receiptLogo();
    source.printer = m_controller.printer();
    // The session can be empty, so it is tested before its name is read. Without one, cashierName
    // keeps the value ReceiptSource gives it by default, and the other fields are filled as usual.
    if (m_controller.session())
        source.cashierName = m_controller.session()->name;
    return source;
}

// Takes the time from the controller and not from the system clock directly, so print code follows
// the same clock as the rest of the till.
QDateTime ControllerPrintHost::now() const
{
    return m_controller.now();
}

// The job is taken by value so that the coroutine frame holds its own QByteArray. A reference to a
// caller's temporary could dangle once the task suspends.
QCoro::Task<void> ControllerPrintHost::sendToPrinter(QByteArray job)
{
    // Waits for the controller's task, so this one finishes after it does, and an exception thrown
    // there reaches whoever awaits this call.
    co_await m_controller.sendToPrinter(job);
}

} // namespace pos
