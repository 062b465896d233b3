/*
 * Builds a SerialRow from a back-office row, reading a missing status as "in_stock", and tests a
 * code against the piece's serial and, when it has one, its IMEI.
 */
#include "sell/serial_row.h"

#include "core/json_read.h"

namespace pos {

SerialRow SerialRow::fromRow(const Json& row)
{
    SerialRow r;
    r.id = rows::textAt(row, "id");
    r.productId = rows::textAt(row, "product_id");
    r.serial = rows::textAt(row, "serial");
    r.imei = rows::optionalTextAt(row, "imei");
    r.status = rows::optionalTextAt(row, "status").value_or(QStringLiteral("in_stock"));
    r.warehouseId = rows::optionalTextAt(row, "warehouse_id");
    return r;
}

bool SerialRow::matches(const QString& code) const
{
    return serial == code || (imei && *imei == code);
}

} // namespace pos
