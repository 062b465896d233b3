#pragma once

#include "core/dec.h"
#include "core/shift_figures.h"
#include "print/receipt_data.h"
#include "print/receipt_source.h"
#include "store/local_shift.h"

#include <optional>

namespace pos {

// The X (open shift) or Z (closed) report of a shift: a sales section and a
// drawer section. fromServer tells whether the figures are the back office's
// (no note) or computed on the device. counted is the counted cash; with it
// the drawer section ends with the variance. blind leaves the expected cash
// out: the X report of a page where the cash is being counted blind.
ZReportData zReportFrom(const ReceiptSource& source, const LocalShift& shift, const ShiftFigures& figures, bool fromServer,
                        bool closed = true, const std::optional<Dec>& counted = std::nullopt, bool blind = false);

} // namespace pos
