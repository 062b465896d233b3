#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

namespace pos {

// System printers through the CUPS server of this machine (CUPS_SERVER may
// name another, e.g. a private one in tests). These calls block: the
// printing channel runs the job ones on its job thread.

// {"name", "port" (the device URI), "driver" (make and model), "isDefault",
// "offline" (stopped, or reported offline)} per queue; empty when the server
// cannot be reached.
QVariantList listCupsPrinters();

// Sends bytes as one raw job (no filters). Returns "" on success, else
// "win_not_found" (no such queue: no job is made), "win_open" (server not
// reachable), "win_doc" (the job or its document was refused) or "win_write"
// (sending stopped). A job that fails after it was made is cancelled, so no
// partial receipt prints.
QString cupsPrintRaw(const QString& printer, const QByteArray& bytes);

// {"offline", "paperOut", "error", "jobs"} from the queue's state and
// printer-state-reasons. Returns "" or "win_not_found" / "win_open".
QString cupsPrinterStatus(const QString& printer, QVariantMap& value);

} // namespace pos
