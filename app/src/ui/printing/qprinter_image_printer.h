#pragma once

#include "hardware/system_print_channel.h"

namespace pos {

// The printing channel's picture path: draws a 1-bit picture on a system
// printer through its driver with QPrinter, (paperMm - 4) mm wide at most
// (8 dots a millimetre), centred across the printable width, cut into pages
// when taller than one. Codes: "win_not_found" (no such printer), "win_doc"
// (the job could not start), "win_dc" (the driver refused the picture),
// "win_write" (a page could not be ended). Safe on the job thread.
QString printImageWithQPrinter(const QString& printer, int width, int height, const QByteArray& bits, int paperMm);

// SystemPrintChannel with this picture path.
ImagePrinter qprinterImagePrinter();

} // namespace pos
