#pragma once

#include <QList>
#include <QSslCertificate>

namespace t1api {

// The four public root certificates the back office and its neighbours chain
// to (ISRG Root X1 and X2, GTS Root R1 and R4), read from the library's
// resources. Empty if the resources cannot be read.
QList<QSslCertificate> trustedRootCertificates();

// Adds those roots to the process's default TLS configuration, on top of the
// trust the system already has, so that every later TLS connection trusts
// them. Runs at most once per process (a failed attempt is not repeated); any
// failure leaves the system trust as it was. Call it before any connection is
// made.
void installTrustedRoots();

// The same, with the reading (the system's roots take about a tenth of a
// second) on a worker thread, so that a start need not wait for it: the list
// is installed on the application's thread once read. A connection made
// meanwhile by a caller of waitForTrustedRoots() (the back-office client, the
// error reporter, the receipt logo) waits for the read and has it installed
// at once; installTrustedRoots() called meanwhile does the same. Call it once
// the application object exists (without one it installs on the spot).
void installTrustedRootsInBackground();

// What a request calls first: installs the roots of a background read still
// under way, waiting for it, and does nothing when none runs (a program that
// never asked for the roots keeps the system's trust as it is).
void waitForTrustedRoots();

} // namespace t1api
