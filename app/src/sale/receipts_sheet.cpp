#include "sale/sheets.h"

namespace pos {

QCoro::Task<void> receiptsSheet(QWidget*, PrintService&)
{
    co_return;
}

} // namespace pos
