/*
 * Shows a product's name, SKU and price in a modal dialog, as a coroutine that ends once the
 * dialog has closed. The texts are chosen in the context's language while the dialog is built. The
 * buttons only close it with a result code, and the code after the wait acts on that result.
 */
#include "ui/common/prompts.h"

#include "ui/common/dialog_wait.h"
#include "ui/common/money.h"
#include "ui/common/pos_text.h"

#include "t1_ui/components/t1_button.h"
#include "t1_ui/overlay/t1_dialog.h"
#include "t1_ui/t1_context.h"

#include <QPointer>
#include <QVBoxLayout>

namespace pos {

// The product and the callback are taken by value, so they live in the coroutine across the wait.
// The context is used only before the wait, so it need not outlive it.
QCoro::Task<void> priceCheckDialog(QWidget* context, Product product, std::function<void()> otherBranches)
{
    // The dialog closes with this code when the cashier asks for the other
    // branches; the lookup starts only after it closed.
    constexpr int kOtherBranches = 2;
    // A guarded pointer, because the dialog may be destroyed while the coroutine waits; it then
    // reads null afterwards.
    QPointer<t1ui::T1Dialog> dialog = new t1ui::T1Dialog(
        t1ui::t1Tr(context, QStringLiteral("استعلام سعر"), QStringLiteral("Price check")), context);
    dialog->setObjectName(QStringLiteral("price-check-dialog"));
    // A window of its own: it takes the screen's language and direction.
    dialog->setLayoutDirection(context->layoutDirection());
    dialog->setLocale(context->locale());
    dialog->setIcon(0xF05B); // price tag
    dialog->setDialogSize(t1ui::T1DialogSize::sm);
    dialog->setShowClose(true);

    auto* body = new QWidget;
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto* name = posText(product.name(t1ui::t1IsAr(context)), &t1ui::T1Typography::heading3, &t1ui::T1Palette::text,
                         body, 3);
    name->setObjectName(QStringLiteral("price-name"));
    layout->addWidget(name);
    auto* sku = posText(product.sku, &t1ui::T1Typography::mono, &t1ui::T1Palette::textSecondary, body);
    sku->setObjectName(QStringLiteral("price-sku"));
    sku->setForceLeftToRight(true);
    // Written left to right, but standing where the reading starts.
    const Qt::Alignment start =
        Qt::AlignAbsolute | (context->layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft);
    // AlignAbsolute in start keeps Qt from mirroring the side again: in a right-to-left layout a
    // plain AlignRight would end up on the left.
    sku->setAlignment(start | Qt::AlignVCenter);
    layout->addWidget(sku);
    layout->addSpacing(8);
    auto* price = new Money(product.salePrice, t1ui::t1Type(context).heading1, false, body);
    price->setObjectName(QStringLiteral("price-amount"));
    layout->addWidget(price, 0, start);
    layout->addWidget(posText(t1ui::t1Tr(context, QStringLiteral("شامل ضريبة القيمة المضافة"), QStringLiteral("Including VAT")),
                              &t1ui::T1Typography::bodySm, &t1ui::T1Palette::textMuted, body));
    dialog->setBody(body);

    QList<QWidget*> actions;
    // Without a callback there is no such button, and Done stands alone.
    if (otherBranches) {
        auto* branches = new t1ui::T1Button(
            t1ui::t1Tr(context, QStringLiteral("في الفروع الأخرى"), QStringLiteral("In other branches")),
            [d = dialog.data()] { d->done(kOtherBranches); }, t1ui::T1ButtonVariant::outline, t1ui::T1ButtonSize::lg);
        branches->setObjectName(QStringLiteral("price-branches"));
        actions.append(branches);
    }
    auto* done = new t1ui::T1Button(t1ui::t1Tr(context, QStringLiteral("تم"), QStringLiteral("Done")),
                                    [d = dialog.data()] { d->accept(); }, t1ui::T1ButtonVariant::primary,
                                    t1ui::T1ButtonSize::lg);
    done->setObjectName(QStringLiteral("price-done"));
    actions.append(done);
    dialog->setActions(actions);

    QCoro::Task<int> closing = openAndWait(dialog); // opens it at once
    // Suspends here until the dialog closes; the task is moved because it cannot be copied.
    const int result = co_await std::move(closing);
    if (dialog)
        dialog->deleteLater();
    // Done and plain closing give other codes and end here without a call.
    if (result == kOtherBranches && otherBranches)
        otherBranches();
}

} // namespace pos
