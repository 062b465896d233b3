/*
 * Copies a JSON row into a Reason, keeping name_en optional while the other fields are plain text.
 */
#include "sell/reason.h"

#include "core/json_read.h"

namespace pos {

Reason Reason::fromRow(const Json& row)
{
    Reason r;
    r.id = rows::textAt(row, "id");
    r.kind = rows::textAt(row, "kind");
    r.nameAr = rows::textAt(row, "name_ar");
    r.nameEn = rows::optionalTextAt(row, "name_en");
    return r;
}

} // namespace pos
