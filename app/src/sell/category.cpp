#include "sell/category.h"

#include "sell/row_readers.h"

namespace pos {

Category Category::fromRow(const Json& row)
{
    Category c;
    c.id = rows::s(row, "id");
    c.nameAr = rows::s(row, "name_ar");
    c.nameEn = rows::ns(row, "name_en");
    // "sort" is a number in the row format; a text holding an integer is read
    // too rather than dropping the category.
    c.sort = rows::ni(row, "sort").value_or(0);
    return c;
}

} // namespace pos
