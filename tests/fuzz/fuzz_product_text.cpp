// A product row's text as it might come, byte for byte (the catalog target
// only sees rows the JSON library wrote). Read straight from its text, as the
// catalog loader reads the store's rows, a row gives what the row readers
// give for the JSON library's reading of it: the same product, or a refusal
// by both. The text alone decides: every number is read as the library reads
// its digits, however many there are.
#include "core/errors.h"
#include "core/json_read.h"
#include "sell/catalog_build.h"

#include "fuzz_input.h"
#include "fuzz_product.h"

namespace {

std::optional<QString> viaRow(std::string_view text, const std::optional<QString>& branchId)
{
    try {
        return t1fuzz::describe(pos::Product::fromRow(pos::parseJsonObject(text, QStringLiteral("a row")), branchId));
    } catch (const pos::T1Error&) {
        return std::nullopt;
    }
}

std::optional<QString> viaText(std::string_view text, const std::optional<QString>& branchId)
{
    try {
        return t1fuzz::describe(pos::catalog_build::productFromText(text, branchId, QStringLiteral("a row")));
    } catch (const pos::T1Error&) {
        return std::nullopt;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text = t1fuzz::bytes(data, size);
    // The JSON library passes over a byte order mark; a row never starts
    // with one, and the row reader refuses it.
    const bool bom = text.substr(0, 3) == "\xEF\xBB\xBF";
    for (const std::optional<QString>& branch : {std::optional<QString>(), std::optional(QStringLiteral("b1"))}) {
        const std::optional<QString> row = bom ? std::nullopt : viaRow(text, branch);
        const std::optional<QString> read = viaText(text, branch);
        if (row != read) {
            t1fuzz::fail("a row read from its text differs from the JSON library's reading",
                         QString::fromUtf8(text.data(), qsizetype(text.size())));
        }
    }
    return 0;
}
