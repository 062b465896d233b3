#pragma once

#include <QList>
#include <QString>

#include <utility>

namespace pos {

// A cash count: denomination as decimal text ("500", "0.50") to the number
// of notes or coins, in the order counted. The shift arithmetic and the
// stored shift share this one type, so a count read from the store is summed
// as it is.
using CashCount = QList<std::pair<QString, qint64>>;

} // namespace pos
