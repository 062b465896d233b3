#include "sale/sheets.h"

namespace pos {

QCoro::Task<void> heldSheet(QWidget*)
{
    co_return;
}

} // namespace pos
