/*
 * Answers two till actions with a translated notice and finishes at once; both go through notYet,
 * which puts the action's name inside the sentence.
 */
#include "retail/pending_retail.h"

#include "ui/common/pos_notices.h"

#include "t1_ui/t1_context.h"

namespace pos {

namespace {

// Takes the name in both languages because each sentence quotes its own; t1Tr then picks one.
void notYet(QWidget* context, const QString& ar, const QString& en)
{
    showPosInfo(context, t1ui::t1Tr(context, QStringLiteral("«") + ar + QStringLiteral("» غير متاح في هذا الإصدار بعد."),
                                    QStringLiteral("\"") + en + QStringLiteral("\" is not in this version yet.")));
}

} // namespace

QCoro::Task<void> drawerDialog(QWidget* context)
{
    notYet(context, QStringLiteral("الدرج"), QStringLiteral("Drawer"));
    // Nothing is awaited; co_return is what makes this function a coroutine.
    co_return;
}

QCoro::Task<void> prepaidDialog(QWidget* context, PrepaidKind kind, PrintService&)
{
    if (kind == PrepaidKind::giftCard)
        notYet(context, QStringLiteral("بطاقة هدية"), QStringLiteral("Gift card"));
    else
        notYet(context, QStringLiteral("شحن محفظة"), QStringLiteral("Wallet top-up"));
    co_return;
}

} // namespace pos
