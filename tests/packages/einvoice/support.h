#pragma once

#include "sample_input.h"
#include "shared_vectors.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace einvoice::test {

// The shared test vectors folder (<repo>/../shared/vectors/einvoice), or an
// empty text when it is not there.
QString vectorsDir();
QByteArray readFile(const QString& path);
QString readText(const QString& path);
// A file of this package's own test data (tests/packages/einvoice/data).
QString dataText(const QString& name);

} // namespace einvoice::test

// Ends the current test when the shared vectors are absent: skips, or fails
// under CI (CI=true).
#define EINVOICE_REQUIRE_VECTORS(dir) T1_REQUIRE_SHARED_VECTORS(dir, "einvoice", QStringLiteral("README.md"))
