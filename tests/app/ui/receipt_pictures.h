#pragma once

#include "print/mono_bitmap.h"

#include <QImage>
#include <QString>

#include <gtest/gtest.h>

namespace pos::test {

// A printed picture reduced 4 x 4 to grey: small enough to keep in the tree
// as a golden, detailed enough to show a moved or missing block of text.
QImage goldenOf(const MonoBitmap& bitmap);

// Compares a picture with tests/app/ui/goldens/<name>.png: same width, height
// within 3 %, and mean grey difference over the shared rows under 4 %.
// T1_UPDATE_GOLDENS=1 writes the golden instead. Without the UI fonts the
// comparison is skipped (fails under CI=true).
::testing::AssertionResult matchesGolden(const MonoBitmap& bitmap, const QString& name);

MonoBitmap bitmapOf(const QImage& mono);

} // namespace pos::test
