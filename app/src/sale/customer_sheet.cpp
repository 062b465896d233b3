#include "sale/sheets.h"

namespace pos {

QCoro::Task<void> customerSheet(QWidget*)
{
    co_return;
}

} // namespace pos
