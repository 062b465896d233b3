// The back office's answer to a refund look-up: read into the sold document
// and what was returned of it, or refused with a clear error. Every line
// read has a line number from 1 up, so a refund never takes back a line
// other than the one the cashier chose; the refund of every line still left
// is then worked out (a refusal of bad figures is fine, any other error is
// not).
#include "core/errors.h"
#include "pos_controller/original_doc.h"

#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::optional<pos::Json> reply = t1fuzz::json(data, size);
    if (!reply)
        return 0;
    try {
        const pos::LookupReturns returns = pos::returnsFromLookup(*reply);
        for (const auto& [lineNo, quantity] : returns.lines) {
            if (lineNo < 1 || lineNo > pos::kMaxLineNo)
                t1fuzz::fail("returned line number out of range", QString::number(lineNo));
        }
    } catch (const pos::T1Error&) {
    }
    pos::OriginalDoc original;
    try {
        original = pos::originalFromLookup(*reply);
    } catch (const pos::T1Error&) {
        return 0;
    }
    QList<pos::RefundLine> lines;
    for (const pos::OriginalLine& line : original.lines) {
        if (line.lineNo < 1 || line.lineNo > pos::kMaxLineNo)
            t1fuzz::fail("line number out of range", QString::number(line.lineNo));
        const pos::Dec left = line.quantity - line.returnedQty;
        if (left.isPositive())
            lines.append(pos::RefundLine{line, left, false});
    }
    try {
        (void)pos::refundTotals(original, lines);
    } catch (const pos::T1Error&) {
    }
    return 0;
}
