#include "sell/batch.h"

#include "sell/row_readers.h"

namespace pos {

Batch Batch::fromRow(const Json& row)
{
    Batch b;
    b.id = rows::s(row, "id");
    b.productId = rows::s(row, "product_id");
    b.code = rows::s(row, "code");
    // The back office may send a date-time; the day is what counts. A shorter
    // text is kept whole, so it still compares as a date text.
    if (const auto expiry = rows::ns(row, "expiry_date"))
        b.expiry = expiry->left(10);
    return b;
}

bool Batch::expiredOn(const QString& date) const
{
    return expiry && *expiry < date;
}

} // namespace pos
