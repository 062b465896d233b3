#include "sale/supervisor_dialog.h"

namespace pos {

QCoro::Task<std::optional<SupervisorApproval>> askSupervisor(QWidget*, QString, QString)
{
    co_return std::nullopt;
}

} // namespace pos
