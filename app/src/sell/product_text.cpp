#include "sell/catalog_build.h"

#include "core/json_read.h"

namespace pos {

std::optional<Product> catalog_build::productFromText(std::string_view text, const std::optional<QString>& branchId,
                                                      const QString& what)
{
    return Product::fromRow(parseJsonObject(text, what), branchId);
}

} // namespace pos
