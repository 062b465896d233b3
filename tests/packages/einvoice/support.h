#pragma once

#include "sample_input.h"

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

// Skips the current test when the shared vectors are absent.
#define EINVOICE_REQUIRE_VECTORS(dir)                                                                 \
    const QString dir = ::einvoice::test::vectorsDir();                                               \
    if (dir.isEmpty())                                                                                \
    GTEST_SKIP() << "shared e-invoicing vectors not found (T1_SHARED_DIR/vectors/einvoice)"
