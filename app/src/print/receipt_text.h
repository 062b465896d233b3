#pragma once

#include <QDateTime>
#include <QString>

namespace pos {

// 1234567.50 -> 1,234,567.50; -1500 -> -1,500. Groups the whole part by
// threes; the sign and the fraction are kept as they are.
QString groupAmount(const QString& amount);

// dd/MM/yyyy hh:mm on a 12-hour clock (0 and 12 print as 12) followed by a
// blank and "ص" before noon or "م" from noon on.
QString receiptDateTime(const QDateTime& wall);

} // namespace pos
