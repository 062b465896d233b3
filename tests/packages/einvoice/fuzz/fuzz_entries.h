#pragma once

#include <cstddef>
#include <cstdint>

namespace einvoice::fuzz {

// What each fuzz target feeds to the package. Any EInvoiceError is the
// expected answer to bad input; anything else (a crash, another exception)
// is a fault. The regression test runs the kept inputs through the same
// functions.
void derInput(const uint8_t* data, size_t size);
void pemInput(const uint8_t* data, size_t size);
void xmlInput(const uint8_t* data, size_t size);

} // namespace einvoice::fuzz
