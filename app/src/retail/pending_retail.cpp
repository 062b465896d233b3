#include "retail/pending_retail.h"

#include "ui/common/pos_notices.h"

#include "t1_ui/t1_context.h"

namespace pos {

namespace {

void notYet(QWidget* context, const QString& ar, const QString& en)
{
    showPosInfo(context, t1ui::t1Tr(context, QStringLiteral("«") + ar + QStringLiteral("» غير متاح في هذا الإصدار بعد."),
                                    QStringLiteral("\"") + en + QStringLiteral("\" is not in this version yet.")));
}

} // namespace

QCoro::Task<void> quickProductDialog(QWidget* context, std::optional<QString>)
{
    notYet(context, QStringLiteral("منتج سريع"), QStringLiteral("Quick item"));
    co_return;
}

QCoro::Task<void> salespersonSheet(QWidget* context)
{
    notYet(context, QStringLiteral("البائع"), QStringLiteral("Salesperson"));
    co_return;
}

QCoro::Task<void> quoteDialog(QWidget* context)
{
    notYet(context, QStringLiteral("عرض سعر"), QStringLiteral("Quote"));
    co_return;
}

QCoro::Task<void> toggleStandardInvoice(QWidget* context)
{
    notYet(context, QStringLiteral("فاتورة منشأة"), QStringLiteral("B2B invoice"));
    co_return;
}

QWidget* receiptActions(QWidget* parent, const LocalDoc&)
{
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("receipt-actions"));
    return row;
}

} // namespace pos
