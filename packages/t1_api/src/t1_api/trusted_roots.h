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
// them. Runs at most once per process (the flag is set before the attempt, so
// a failed attempt is not repeated); any failure leaves the system trust as it
// was. Call it first thing at start-up, before any connection is made.
void installTrustedRoots();

} // namespace t1api
