#include "sell/serial_row.h"

#include "sell/row_readers.h"

namespace pos {

SerialRow SerialRow::fromRow(const Json& row)
{
    SerialRow r;
    r.id = rows::s(row, "id");
    r.productId = rows::s(row, "product_id");
    r.serial = rows::s(row, "serial");
    r.imei = rows::ns(row, "imei");
    r.status = rows::ns(row, "status").value_or(QStringLiteral("in_stock"));
    r.warehouseId = rows::ns(row, "warehouse_id");
    return r;
}

bool SerialRow::matches(const QString& code) const
{
    return serial == code || (imei && *imei == code);
}

} // namespace pos
