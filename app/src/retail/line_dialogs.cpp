#include "retail/line_dialogs.h"

namespace pos {

QCoro::Task<void> completeSerials(QWidget*, CartLine)
{
    co_return;
}

QCoro::Task<void> changeUnit(QWidget*, CartLine)
{
    co_return;
}

QCoro::Task<void> changeBatch(QWidget*, CartLine)
{
    co_return;
}

QCoro::Task<std::optional<Batch>> pickBatch(QWidget*, Product, std::optional<QString>)
{
    co_return std::nullopt;
}

QCoro::Task<void> stockElsewhereDialog(QWidget*, Product)
{
    co_return;
}

QStringList lineNotes(const QWidget*, const CartLine&)
{
    return {};
}

} // namespace pos
