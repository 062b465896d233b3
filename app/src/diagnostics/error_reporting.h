#pragma once

#include "t1_api/error_reporter.h"

#include <QtGlobal>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>

namespace pos {

// The app's one error reporter: release "pos@1.0.4+8", the tag
// "service": "pos", the build's collector DSN (none: reporting is off) and
// the system clock. Made on first use and kept for the life of the process.
t1api::T1ErrorReporter& errorReporter();

// The start-up body to run under the reporter's guard.
using AppMain = std::function<QCoro::Task<void>()>;

// Runs appMain with errors reported. Without a usable DSN it just runs it
// (its failure reaches the caller) and installs nothing. Otherwise it first
// installs, for the rest of the process (or until stopErrorReporting):
//  - a Qt message handler that reports qCritical and qFatal messages with
//    "kind": "framework" and "library": the logging category (left out for
//    the default one), then passes the message on to the handler that was
//    there before; for qFatal it first waits up to 2 s for the report to
//    leave, as the process ends right after;
//  - a std::terminate handler that reports the uncaught exception with
//    "kind": "platform" at level "fatal", waits up to 2 s for the report to
//    leave, then lets the previous handler end the process;
//  - the spawn error handler, which reports work that failed after being
//    started without waiting with "kind": "zone".
// A failure of appMain itself is reported with "kind": "zone" and not passed
// on. Completes when appMain completes.
QCoro::Task<void> runWithErrorReporting(AppMain appMain);
QCoro::Task<void> runWithErrorReporting(AppMain appMain, t1api::T1ErrorReporter& reporter);

// Removes the hooks runWithErrorReporting installed, restoring the handlers
// that were there before. For an orderly shutdown and for tests.
void stopErrorReporting();

} // namespace pos
