#pragma once

#include "print/mono_bitmap.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace pos::test {

// The raster picture of an ESC/POS job read straight from its GS v 0 bands
// (init, align, then bands as the job builder writes them), independent of
// rasterOf. Empty bitmap when the job holds no band.
MonoBitmap bandsOf(const QByteArray& job);

// A GS v 0 band body is a PBM (P4) body: prepend the header.
QByteArray pbmOf(const MonoBitmap& bitmap);

// The texts zbarimg reads from the picture, one per symbol found. Fails the
// current test when zbarimg cannot be run.
QStringList zbarRead(const MonoBitmap& bitmap, const QString& name);

// Bitmap with the QR modules drawn scale x scale dots, 4-module quiet zone.
MonoBitmap qrBitmap(const QString& text, int scale);

// Bitmap with a Code 128 symbol of the given widths, 10-module quiet zone.
MonoBitmap code128Bitmap(const std::vector<int>& widths, int moduleDots, int height);

// Stacks bitmaps of equal width top to bottom.
MonoBitmap stacked(const std::vector<MonoBitmap>& parts);

} // namespace pos::test
