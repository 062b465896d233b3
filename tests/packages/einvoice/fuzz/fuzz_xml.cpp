#include "fuzz_entries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    einvoice::fuzz::xmlInput(data, size);
    return 0;
}
