#pragma once

#include "print/mono_bitmap.h"
#include "print/printer_config.h"

#include <QByteArray>

namespace pos {

// The printer job of a page: the bitmap trimmed at the bottom, wrapped as one
// ESC/POS job, with the drawer pulse only when the caller asks for it and the
// printer settings allow it (openDrawer).
QByteArray jobFor(const MonoBitmap& bitmap, const PrinterConfig& config, bool openDrawer);

// Whether a job ends with (or is) a drawer pulse: ESC p outside raster data.
bool jobKicksDrawer(const QByteArray& job);

} // namespace pos
