#include "sell/reason.h"

#include "sell/row_readers.h"

namespace pos {

Reason Reason::fromRow(const Json& row)
{
    Reason r;
    r.id = rows::s(row, "id");
    r.kind = rows::s(row, "kind");
    r.nameAr = rows::s(row, "name_ar");
    r.nameEn = rows::ns(row, "name_en");
    return r;
}

} // namespace pos
