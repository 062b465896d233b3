#include "sell/batch.h"

#include "core/json_read.h"

namespace pos {

Batch Batch::fromRow(const Json& row)
{
    Batch b;
    b.id = rows::textAt(row, "id");
    b.productId = rows::textAt(row, "product_id");
    b.code = rows::textAt(row, "code");
    // The back office may send a date-time; the day is what counts. A shorter
    // text is kept whole, so it still compares as a date text.
    if (const auto expiry = rows::optionalTextAt(row, "expiry_date"))
        b.expiry = expiry->left(10);
    return b;
}

bool Batch::expiredOn(const QString& date) const
{
    return expiry && *expiry < date;
}

} // namespace pos
