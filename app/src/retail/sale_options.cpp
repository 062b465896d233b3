/*
 * Handles two changes to the current sale: switching its invoice between simplified and standard,
 * and turning a quote looked up by number into the sale. Both work on the cart through the
 * controller, and a PosError from changing or holding the cart is shown on the screen instead of
 * reaching the caller. The quote path is a coroutine that asks for the number, sets a cart with
 * lines aside and then loads. The screen can go away during its waits, so a guarded pointer is
 * checked after each one.
 */
#include "retail/sale_options.h"

#include "core/pos_error.h"
#include "pos_controller/pos_controller.h"
#include "retail/add_to_cart.h"
#include "sell/cart.h"
#include "ui/common/dialog_wait.h"
#include "ui/common/guard.h"
#include "ui/common/pos_notices.h"
#include "ui/common/pos_scope.h"
#include "ui/widgets/text_input.h"

#include "t1_ui/components/t1_button.h"
#include "t1_ui/forms/t1_input_core.h"
#include "t1_ui/overlay/t1_dialog.h"
#include "t1_ui/t1_context.h"

#include <QPointer>
#include <QTimer>

namespace pos {

namespace {

// The shortest quote number worth looking up.
constexpr int kShortestQuoteNumber = 3;

// Sets the invoice subtype; a frozen cart's refusal is shown instead.
void setSubtype(QWidget* context, PosController& controller, const QString& subtype)
{
    try {
        controller.cart().setInvoiceSubtype(subtype);
    } catch (const PosError& e) {
        showPosError(context, e);
        return;
    }
    // Reached only when the cart took the subtype, so a refused change announces nothing.
    controller.cartChanged();
}

// The quote number typed or scanned; nothing when the dialog was closed.
QCoro::Task<std::optional<QString>> askQuoteNumber(QWidget* context)
{
    QPointer<t1ui::T1Dialog> dialog = new t1ui::T1Dialog(
        t1ui::t1Tr(context, QStringLiteral("تحويل عرض سعر لفاتورة"), QStringLiteral("Quote to invoice")), context);
    dialog->setObjectName(QStringLiteral("quote-dialog"));
    // A window of its own: it takes the screen's language and direction.
    dialog->setLayoutDirection(context->layoutDirection());
    dialog->setLocale(context->locale());
    dialog->setDescription(t1ui::t1Tr(context, QStringLiteral("امسح باركود العرض أو اكتب رقمه. يحتاج اتصال."),
                                      QStringLiteral("Scan the quote barcode or type its number. Needs a connection.")));
    dialog->setDialogSize(t1ui::T1DialogSize::sm);
    dialog->setShowClose(true);
    t1ui::T1Dialog* raw = dialog.data();
    auto* number = new TextInput(QStringLiteral("quote-number"), QStringLiteral("QUO-2026-00001"));
    number->setLeftToRight();
    number->input()->setAccessibleName(t1ui::t1Tr(context, QStringLiteral("رقم العرض"), QStringLiteral("Quote number")));
    // Enter, or a scanner's end of line, sends the number as it stands.
    number->setOnSubmit([raw] { raw->accept(); });
    dialog->setBody(number);
    auto* load = new t1ui::T1Button(t1ui::t1Tr(context, QStringLiteral("افتح العرض"), QStringLiteral("Open the quote")),
                                    [raw] { raw->accept(); }, t1ui::T1ButtonVariant::primary);
    load->setObjectName(QStringLiteral("quote-load"));
    dialog->setActions({cancelButton(raw), load});
    QPointer<TextInput> field(number);
    // The zero timer fires from the event loop, after the dialog has been opened below, when its
    // field can take the focus. The input is also the timer's context, so the call is dropped if
    // the input is destroyed first.
    QTimer::singleShot(0, number->input(), [input = number->input()] { input->setFocus(Qt::OtherFocusReason); });

    QCoro::Task<int> closing = openAndWait(dialog); // opens it at once
    const int result = co_await std::move(closing);
    // Stays empty unless the dialog was accepted and its field still exists. Accepting a blank
    // field gives an empty string, which quoteDialog() turns away by its length.
    std::optional<QString> text;
    if (result == QDialog::Accepted && field)
        text = field->text();
    if (dialog)
        dialog->deleteLater();
    co_return text;
}

} // namespace

void toggleStandardInvoice(QWidget* context)
{
    PosController& controller = PosScope::of(context);
    Cart& cart = controller.cart();
    // Going back to simplified skips the checks below: the customer, the tax details and the
    // connection matter only for a standard invoice.
    if (cart.invoiceSubtype() == QLatin1String("standard")) {
        setSubtype(context, controller, QStringLiteral("simplified"));
        return;
    }
    const std::optional<Customer>& customer = cart.customer();
    // The checks run in order and the first failure gives the one reason shown: with neither a
    // customer nor a connection, the user is told to choose a customer.
    QString refusal;
    if (!customer) {
        refusal = t1ui::t1Tr(context, QStringLiteral("اختر العميل (المنشأة) أولًا."),
                             QStringLiteral("Choose the business customer first."));
    } else if (!customer->canTakeStandardInvoice()) {
        refusal = t1ui::t1TrFill(context, QStringLiteral("«{0}» ما له رقم ضريبي ولا سجل تجاري. أضفه في بطاقة العميل من لوحة التحكم."),
                                 QStringLiteral("\"{0}\" has no VAT number or CR. Add it on the customer card in the dashboard."),
                                 {customer->nameAr}, {customer->name(false)});
    } else if (!controller.online()) {
        refusal = t1ui::t1Tr(context, QStringLiteral("الفاتورة الضريبية للمنشآت تُصدر والجهاز متصل فقط."),
                             QStringLiteral("Standard invoices are issued online only."));
    }
    if (!refusal.isEmpty()) {
        showPosInfo(context, refusal);
        return;
    }
    setSubtype(context, controller, QStringLiteral("standard"));
}

QCoro::Task<bool> quoteDialog(QWidget* context)
{
    QPointer<QWidget> screen(context);
    const std::optional<QString> typed = co_await askQuoteNumber(context);
    if (!typed || !screen)
        co_return false;
    const QString number = typed->trimmed();
    // Spaces around the number don't count: " 12 " trims to two characters, one short of the
    // minimum, and ends here without a look-up or a message.
    if (number.size() < kShortestQuoteNumber)
        co_return false;

    PosController& controller = PosScope::read(screen);
    if (!controller.cart().isEmpty()) {
        // The cart goes aside first and stays there whatever the look-up
        // gives; the held orders give it back.
        try {
            controller.holdCart(t1ui::t1Tr(screen, QStringLiteral("قبل عرض السعر"), QStringLiteral("Before the quote")));
        } catch (const PosError& e) {
            // No look-up follows a failed hold, because the cart still has lines that were not put
            // aside.
            showPosError(screen, e);
            co_return false;
        }
    }
    const bool loaded = co_await guard(screen.data(), controller.loadQuote(number));
    // A quote that loaded while the screen went away still counts: true is returned and only the
    // notice is skipped.
    if (!loaded || !screen)
        co_return loaded;
    // The notice prefers the number the cart holds; the typed one stands in when the cart has
    // none.
    showPosInfo(screen, t1ui::t1TrFill(screen, QStringLiteral("حُمّل عرض السعر {0}"), QStringLiteral("Quote {0} loaded"),
                                       {controller.cart().quoteNumber().value_or(number)}));
    co_return true;
}

} // namespace pos
