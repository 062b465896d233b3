#include "sell/category.h"

#include "core/json_read.h"

namespace pos {

Category Category::fromRow(const Json& row)
{
    Category c;
    c.id = rows::textAt(row, "id");
    c.nameAr = rows::textAt(row, "name_ar");
    c.nameEn = rows::optionalTextAt(row, "name_en");
    // "sort" is a number in the row format; a text holding an integer is read
    // too rather than dropping the category.
    c.sort = rows::optionalIntAt(row, "sort").value_or(0);
    return c;
}

} // namespace pos
