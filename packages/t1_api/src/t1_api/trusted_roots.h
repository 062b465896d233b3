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
// made; the back-office client and the error reporter call it before each
// request.
void installTrustedRoots();

// The same, with the reading (the system's roots take about a tenth of a
// second) on a worker thread, so that a start need not wait for it: the list
// is installed on the application's thread once read. A connection made
// meanwhile is checked against the system's own trust, loaded on demand as
// before any install; installTrustedRoots() called meanwhile waits for the
// read and installs it at once. Call it once the application object exists
// (without one it installs on the spot).
void installTrustedRootsInBackground();

} // namespace t1api
