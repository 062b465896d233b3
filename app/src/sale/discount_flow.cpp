#include "sale/discount_flow.h"

#include "core/json.h"
#include "core/pos_error.h"
#include "pos_controller/pos_controller.h"
#include "sale/discount_dialog.h"
#include "sale/supervisor_dialog.h"
#include "ui/common/dialog_wait.h"
#include "ui/common/pos_notices.h"
#include "ui/common/pos_scope.h"

#include "t1_ui/t1_context.h"

#include <QPointer>

namespace pos {

namespace {

const QString kApply = QStringLiteral("pos.discount.apply");
const QString kApprove = QStringLiteral("pos.discount.approve");

// The percentage the device may give without a supervisor: the back
// office's "discountLimitPct" read as a decimal (blank is 0), 10 when it
// sets none. A value that is no number allows nothing without approval:
// a damaged setting must not open the till to any discount.
Dec discountLimit(const PosController& controller)
{
    const Json settings = controller.deviceSettings();
    const auto it = settings.is_object() ? settings.find("discountLimitPct") : settings.end();
    if (it == settings.end() || it->is_null())
        return Dec::of("10");
    const QString text = it->is_string() ? qstr(it->get<std::string>()) : qstr(it->dump());
    if (text.trimmed().isEmpty())
        return Dec::zero();
    return Dec::tryParse(text).value_or(Dec::zero());
}

// What a discount is taken from: a line's gross, or the order's subtotal
// after its line discounts.
Dec discountBase(PosController& controller, const std::optional<CartLine>& line)
{
    if (line)
        return line->quantity * line->unitPrice;
    const CartTotals totals = controller.cart().totals();
    return totals.subtotal - totals.lineDiscounts;
}

QCoro::Task<bool> discountEntry(QWidget* context, std::optional<CartLine> line, std::optional<QString> approvedBy)
{
    QPointer<QWidget> alive(context);
    PosController& controller = PosScope::read(context);
    const Dec base = discountBase(controller, line);

    QPointer<DiscountDialog> dialog = new DiscountDialog(base, line.has_value(), context);
    co_await openAndWait(dialog);
    std::optional<DiscountDialog::Answer> answer = dialog ? dialog->answer() : std::nullopt;
    if (dialog)
        dialog->deleteLater();
    if (!answer || !alive)
        co_return false;

    const std::optional<CashierSession> session = controller.session();
    if (!session)
        co_return false;
    const Dec pct = base.isZero() ? Dec::zero() : answer->amount / base * Dec::hundred();
    const QString pctText = pct.round(1).toString();
    const Dec limit = discountLimit(controller);

    std::optional<QString> reason;
    if (!approvedBy && !answer->amount.isZero() && !session->can(kApply) && !session->can(kApprove)) {
        // A cashier without discount rights has every discount approved, once
        // its amount is known, so the approval names what it allows.
        const QString amountText = answer->amount.toFixed(2);
        reason = t1ui::t1Tr(context,
                            QStringLiteral("خصم %1 (%2%) يحتاج موافقة المشرف.").arg(amountText, pctText),
                            QStringLiteral("A discount of %1 (%2%) needs supervisor approval.").arg(amountText, pctText));
    } else if (!approvedBy && pct > limit && !session->can(kApprove)) {
        const QString limitText = limit.toString();
        reason = t1ui::t1Tr(
            context, QStringLiteral("الخصم %1% فوق الحد المسموح %2%. يحتاج رمز مشرف.").arg(pctText, limitText),
            QStringLiteral("A %1% discount is above the %2% limit. A supervisor PIN is needed.").arg(pctText, limitText));
    }
    if (reason) {
        const std::optional<SupervisorApproval> approval = co_await askSupervisor(context, kApprove, *reason);
        if (!approval || !alive)
            co_return false;
        approvedBy = approval->userId;
    }

    // A discount the cashier gave alone keeps to the cashier's limit however
    // the cart changes later; one a supervisor approved (or a cashier who
    // may approve gave) stays the amount it was given as.
    const std::optional<Dec> within = approvedBy || session->can(kApprove) ? std::nullopt : std::optional<Dec>(limit);
    Cart& cart = controller.cart();
    try {
        if (line) {
            // The cart may have changed while the dialogs were open.
            if (!cart.line(line->key))
                co_return false;
            cart.setLineDiscount(line->key, answer->amount, within);
            if (approvedBy)
                cart.setDiscountApprovedBy(approvedBy);
        } else {
            cart.setCartDiscount(answer->amount, approvedBy, answer->label, within);
        }
    } catch (const PosError& e) {
        showPosError(context, e);
        co_return false;
    }
    const std::optional<Json>& last = controller.lastApproval();
    if (approvedBy && last && last->is_object() && last->value("permission", std::string()) == kApprove.toStdString())
        cart.setDiscountApproval(last);
    controller.cartChanged();
    co_return true;
}

} // namespace

QCoro::Task<bool> discountFlow(QWidget* context, std::optional<CartLine> line)
{
    if (!PosScope::read(context).session())
        co_return false;
    co_return co_await discountEntry(context, std::move(line), std::nullopt);
}

} // namespace pos
