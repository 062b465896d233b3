#pragma once

#include "restaurant/kds_ticket.h"

#include <memory>
#include <vector>

class QWidget;

namespace pos {

// The all-day count ("kds-totals", 260 wide): what the active tickets still
// need made, per item, largest quantity first; English names on an English
// screen where the items give them. None when nothing is left to make.
QWidget* allDayCount(const std::vector<std::shared_ptr<const KdsTicket>>& active, QWidget* parent);

} // namespace pos
