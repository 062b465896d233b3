// The back office's shift report: read into the X/Z figures or refused with
// a clear error; a count never reads as a negative number.
#include "core/errors.h"
#include "core/shift_figures.h"

#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::optional<pos::Json> report = t1fuzz::json(data, size);
    if (!report)
        return 0;
    try {
        const pos::ShiftFigures figures = pos::ShiftFigures::fromServer(*report);
        if (figures.salesCount < 0 || figures.giftCards.count < 0 || figures.walletTopups.count < 0)
            t1fuzz::fail("negative count");
        (void)figures.variance(pos::Dec::fromInt(100));
    } catch (const pos::T1Error&) {
    }
    return 0;
}
