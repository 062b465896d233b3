#pragma once

#include "einvoice/e_invoice_input.h"

namespace einvoice::test {

// A simplified invoice input map with `lines` lines that adds up. Shared by
// the tests and the signing benchmark.
InputMap sampleInputMap(int lines = 2);

} // namespace einvoice::test
