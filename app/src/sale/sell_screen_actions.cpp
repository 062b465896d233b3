// The sale screen's actions: quantity, discount, hold, pay, void, price
// check, gift receipt, X report and the cart-line menu.
#include "sale/sell_screen.h"

#include "core/pos_error.h"
#include "core/spawn.h"
#include "hardware/printer_transport.h"
#include "pos_controller/controller_print_host.h"
#include "pos_controller/pos_controller.h"
#include "print/printer_config.h"
#include "print/z_report_builder.h"
#include "retail/add_to_cart.h"
#include "retail/line_dialogs.h"
#include "sale/discount_flow.h"
#include "sale/line_menu.h"
#include "sale/payment_dialog.h"
#include "sale/sheets.h"
#include "sell/cart.h"
#include "sell/catalog.h"
#include "store/pos_store.h"
#include "ui/common/dialog_wait.h"
#include "ui/common/guard.h"
#include "ui/common/pos_notices.h"
#include "ui/common/prompts.h"
#include "ui/printing/print_service.h"
#include "ui/printing/receipt_preview_dialog.h"
#include "ui/printing/z_report_view.h"

#include "t1_ui/components/t1_button.h"
#include "t1_ui/forms/t1_field.h"
#include "t1_ui/forms/t1_input_box.h"
#include "t1_ui/forms/t1_input_core.h"
#include "t1_ui/overlay/t1_dialog.h"
#include "t1_ui/t1_context.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include <limits>

namespace pos {

namespace {

constexpr char16_t kPrintIcon = 0xE8AD;

// Runs a change of the cart; a refusal (the cart is frozen while a sale is
// being issued) is shown instead of escaping.
template <typename Change>
bool changeCart(QWidget* screen, PosController& controller, Change change)
{
    // The notification below is reached only when the change did not throw, so a refused change
    // returns false without cartChanged(). Only PosError is caught here; anything else passes on
    // to the caller.
    try {
        change(controller.cart());
    } catch (const PosError& e) {
        showPosError(screen, e);
        return false;
    }
    controller.cartChanged();
    return true;
}

// Gives a quantity as a count of whole pieces for the serials dialog. The fraction is dropped and
// the value is clamped before it is narrowed from 64 bits, so the cast cannot overflow: 2.7 gives
// 2, -1 gives 0, 3000000000 gives 2147483647, and a quantity with no truncated integer gives 0.
int wholeCount(const Dec& quantity)
{
    const qint64 whole = quantity.tryIntTruncated().value_or(0);
    return int(std::clamp<qint64>(whole, 0, std::numeric_limits<int>::max()));
}

} // namespace

// The SellView actions return void and cannot be awaited, so this one and its neighbours hand
// their coroutine to spawn(). A caller gets no result and must not count on the action being
// finished when the call returns.
void SellScreen::qty()
{
    spawn(runQty(), QStringLiteral("quantity"));
}

// The line is moved into runDiscount's own parameter, which lives in the coroutine frame, so it
// stays valid after this call has returned.
void SellScreen::discount(std::optional<CartLine> line)
{
    spawn(runDiscount(std::move(line)), QStringLiteral("discount"));
}

void SellScreen::pay()
{
    spawn(runPay(), QStringLiteral("payment"));
}

void SellScreen::voidCart()
{
    spawn(runVoid(), QStringLiteral("void"));
}

void SellScreen::priceCheck()
{
    spawn(runPriceCheck(), QStringLiteral("price check"));
}

void SellScreen::giftLast()
{
    spawn(runGiftLast(), QStringLiteral("gift receipt"));
}

void SellScreen::xReport()
{
    spawn(runXReport(), QStringLiteral("X report"));
}

void SellScreen::lineMenu(CartLine line)
{
    spawn(runLineMenu(std::move(line)), QStringLiteral("line menu"));
}

void SellScreen::hold()
{
    PosController& c = controller();
    // With nothing in the cart to hold, the same action opens the held orders instead.
    if (c.cart().isEmpty()) {
        spawn(heldSheet(this), QStringLiteral("held orders"));
        return;
    }
    // A refused hold shows its error and returns, so the notice below appears only when holdCart()
    // went through.
    try {
        c.holdCart();
    } catch (const PosError& e) {
        showPosError(this, e);
        return;
    }
    // Only the classic layout has a Recall action; the others keep the held
    // orders in the side menu.
    if (m_kind == u"classic")
        showPosInfo(this, t1ui::t1Tr(this, QStringLiteral("عُلّقت الفاتورة. استرجعها من «استرجاع فاتورة»."),
                                     QStringLiteral("Order held. Recall it from \"Recall order\".")));
    else
        showPosInfo(this, t1ui::t1Tr(this, QStringLiteral("عُلّقت الفاتورة. استرجعها من القائمة ← «الفواتير المعلقة»."),
                                     QStringLiteral("Order held. Recall it from the menu → \"Held orders\".")));
}

QCoro::Task<void> SellScreen::runQty()
{
    QPointer<SellScreen> self(this);
    const Cart& cart = controller().cart();
    // The selected key may name a line that has left the cart; the last line is then used, as it
    // is with no selection. With lines A, B and C and B selected the target is B; once B is gone
    // it is C. An empty cart leaves no target and ends the action.
    std::optional<CartLine> target = m_selectedKey ? cart.line(*m_selectedKey) : std::nullopt;
    if (!target && !cart.isEmpty())
        target = cart.lines().last();
    if (!target)
        co_return;
    const QString title = t1ui::t1TrFill(this, QStringLiteral("الكمية · {0}"), QStringLiteral("Quantity · {0}"),
                                         {target->name(true)}, {target->name(false)});
    AskNumberOptions options;
    options.initial = target->quantity.toString();
    guardFigure(this, options, FigureUnit::of(*target, controller().catalog()));
    // The screen can be destroyed while the prompt is open, so self is tested before any member is
    // used again. No answer leaves the quantity as it was.
    const std::optional<Dec> answer = co_await askNumber(this, target->weighed ? 3 : 0, title, options);
    if (!answer || !self)
        co_return;
    // The target is a copy taken before the prompt, so the change reaches the cart's own line
    // through its key. A refusal ends here and no serials are asked for.
    const QString key = target->key;
    if (!changeCart(this, controller(), [&](Cart& c) { c.setQuantity(key, *answer); }))
        co_return;
    // Read again because the copy still holds the old quantity, and completeSerials must see the
    // new one. A line that is no longer in the cart is skipped.
    const std::optional<CartLine> now = controller().cart().line(key);
    if (now && now->serialTracked())
        co_await completeSerials(this, *now);
}

QCoro::Task<void> SellScreen::runDiscount(std::optional<CartLine> line)
{
    if (controller().cart().isEmpty())
        co_return;
    // Without a line, the empty optional is passed on as it is; the current selection is not
    // filled in here.
    co_await discountFlow(this, std::move(line));
}

QCoro::Task<void> SellScreen::runPay()
{
    PosController& c = controller();
    if (c.cart().isEmpty())
        co_return;
    // A clock problem stops the sale before the payment dialog opens, and the verdict's own
    // wording in both languages tells the cashier why.
    const ClockVerdict& verdict = c.clockVerdict();
    if (verdict.problem() != ClockProblem::none) {
        showPosError(this, PosError(QStringLiteral("pos.clock_blocked"), verdict.messageAr(), verdict.messageEn()));
        co_return;
    }
    QPointer<SellScreen> self(this);
    const std::optional<IssuedDoc> issued = co_await paymentDialog(this, m_printer);
    // The selection pointed into the cart that was just sold, so it is dropped and the layout
    // brought up to date. When no document was issued, the selection stays for the cashier to go
    // on with.
    if (issued && self) {
        self->m_selectedKey.reset();
        self->refreshLayout();
    }
}

QCoro::Task<void> SellScreen::runVoid()
{
    if (controller().cart().isEmpty())
        co_return;
    // The screen is the dialog's parent and deletes it when it is itself destroyed, possibly
    // during the wait. The QPointer then turns null, which keeps the deleteLater() after the wait
    // from touching a dead dialog.
    QPointer<t1ui::T1Dialog> dialog =
        new t1ui::T1Dialog(t1ui::t1Tr(this, QStringLiteral("إلغاء الطلب؟"), QStringLiteral("Void this order?")), this);
    dialog->setObjectName(QStringLiteral("void-dialog"));
    dialog->setDescription(t1ui::t1Tr(this, QStringLiteral("تنحذف الأصناف من السلة. ما صدرت فاتورة بعد."),
                                      QStringLiteral("The items are removed from the cart. No invoice was issued yet.")));
    dialog->setDialogSize(t1ui::T1DialogSize::sm);
    dialog->setShowClose(true);
    dialog->setDestructive(true);
    t1ui::T1Dialog* raw = dialog.data();
    auto* back = new t1ui::T1Button(t1ui::t1Tr(this, QStringLiteral("رجوع"), QStringLiteral("Back")),
                                    [raw] { raw->reject(); }, t1ui::T1ButtonVariant::outline);
    back->setObjectName(QStringLiteral("void-back"));
    auto* confirm = new t1ui::T1Button(t1ui::t1Tr(this, QStringLiteral("إلغاء الطلب"), QStringLiteral("Void order")),
                                       [raw] { raw->accept(); }, t1ui::T1ButtonVariant::danger);
    confirm->setObjectName(QStringLiteral("void-confirm"));
    dialog->setActions({back, confirm});
    QPointer<SellScreen> self(this);
    const int result = co_await openAndWait(dialog);
    if (dialog)
        dialog->deleteLater();
    // Only the confirm button accepts the dialog, so going back or closing it leaves the cart
    // untouched.
    if (result != QDialog::Accepted || !self)
        co_return;
    // The result is not needed: nothing follows, and changeCart has already shown any refusal.
    changeCart(this, controller(), [](Cart& c) { c.clear(); });
}

QCoro::Task<void> SellScreen::runPriceCheck()
{
    QPointer<t1ui::T1Dialog> dialog =
        new t1ui::T1Dialog(t1ui::t1Tr(this, QStringLiteral("استعلام سعر"), QStringLiteral("Price check")), this);
    dialog->setObjectName(QStringLiteral("price-check-ask"));
    dialog->setDescription(
        t1ui::t1Tr(this, QStringLiteral("امسح الباركود أو اكتب الرمز."), QStringLiteral("Scan the barcode or type the code.")));
    dialog->setDialogSize(t1ui::T1DialogSize::sm);
    dialog->setShowClose(true);
    auto* input = new t1ui::T1InputCore;
    input->setObjectName(QStringLiteral("price-check-code"));
    // Codes read left to right even when the interface is in Arabic.
    input->setLayoutDirection(Qt::LeftToRight);
    auto* field = new t1ui::T1Field(new t1ui::T1InputBox(input, 0));
    dialog->setBody(field);
    t1ui::T1Dialog* raw = dialog.data();
    auto* lookUp = new t1ui::T1Button(t1ui::t1Tr(this, QStringLiteral("بحث"), QStringLiteral("Look up")),
                                      [raw] { raw->accept(); }, t1ui::T1ButtonVariant::primary);
    lookUp->setObjectName(QStringLiteral("price-check-go"));
    dialog->setActions({lookUp});
    // Enter does the same as the button, so a scanner that ends its code with Enter starts the
    // lookup without a tap.
    QObject::connect(input, &QLineEdit::returnPressed, raw, [raw] { raw->accept(); });
    QPointer<QLineEdit> code(input);
    QPointer<SellScreen> self(this);
    // Once the dialog shows, the code field takes the keys (a scanner's too).
    QTimer::singleShot(0, input, [input] { input->setFocus(Qt::OtherFocusReason); });
    const int result = co_await openAndWait(dialog);
    // The text is taken before the dialog is deleted, since the input goes with it. If the input
    // is already gone, the text is empty.
    const QString text = code ? code->text().trimmed() : QString();
    if (dialog)
        dialog->deleteLater();
    if (result != QDialog::Accepted || !self)
        co_return;

    const Catalog& catalog = controller().catalog();
    std::optional<Product> product;
    // No code names no product (a search for nothing would match them all).
    if (!text.isEmpty()) {
        // An exact code wins over a search. Only when lookup() finds nothing is the text searched
        // for, and then the first match is taken without asking which one was meant.
        if (const std::optional<ScanHit> hit = catalog.lookup(text)) {
            product = hit->product;
        } else {
            const QList<Product> found = catalog.search(text);
            if (!found.isEmpty())
                product = found.first();
        }
    }
    if (!product) {
        showPosInfo(this, t1ui::t1Tr(this, QStringLiteral("ما لقينا منتج بهذا الرمز"), QStringLiteral("No product with this code")));
        co_return;
    }
    // Stays empty when the till is offline, so the price dialog is then given no action for stock
    // in other branches.
    std::function<void()> otherBranches;
    if (controller().online()) {
        const Product forStock = *product;
        // This runs later, from the price dialog, so it holds its own copy of the product and
        // tests that the screen still exists. A plain callback cannot await, hence the spawn().
        otherBranches = [self, forStock] {
            if (self)
                spawn(stockElsewhereDialog(self.data(), forStock), QStringLiteral("stock elsewhere"));
        };
    }
    co_await priceCheckDialog(this, *product, std::move(otherBranches));
}

QCoro::Task<void> SellScreen::runGiftLast()
{
    DocQuery query;
    query.kind = QStringLiteral("sale");
    const std::vector<LocalDoc> docs = controller().store().docs(1, query);
    // Must come before docs.front() below, which is undefined on an empty vector.
    if (docs.empty()) {
        showPosInfo(this, t1ui::t1Tr(this, QStringLiteral("ما فيه فاتورة سابقة على هذا الجهاز."),
                                     QStringLiteral("No previous receipt on this device.")));
        co_return;
    }
    co_await showReceiptPreview(this, *m_printHost, m_printer, docs.front(), /*gift=*/true);
}

QCoro::Task<void> SellScreen::runXReport()
{
    QPointer<SellScreen> self(this);
    // Without figures the action ends here and no report is opened.
    const std::optional<XFigures> figures = co_await guard(this, controller().xFigures());
    if (!figures || !self)
        co_return;
    // Looked up after the figures have arrived, because the shift may have been closed during that
    // wait.
    const std::optional<LocalShift> shift = controller().shift();
    if (!shift) {
        showPosError(this, PosError::fromCode(QStringLiteral("shift.not_found")));
        co_return;
    }
    // The X report uses the Z report's builder and view; closed=false marks the shift as still
    // running.
    const ZReportData data =
        zReportFrom(m_printHost->receiptSource(), *shift, figures->figures, figures->server, /*closed=*/false);

    QPointer<t1ui::T1Dialog> dialog =
        new t1ui::T1Dialog(t1ui::t1Tr(this, QStringLiteral("تقرير X"), QStringLiteral("X report")), this);
    dialog->setObjectName(QStringLiteral("x-report"));
    dialog->setDialogSize(t1ui::T1DialogSize::md);
    dialog->setShowClose(true);
    auto* body = new QWidget;
    auto* row = new QHBoxLayout(body);
    row->setContentsMargins(0, 0, 0, 0);
    // Equal stretches on both sides keep the report centred in the dialog.
    row->addStretch(1);
    row->addWidget(new ZReportView(data, /*preview=*/true, body));
    row->addStretch(1);
    dialog->setBody(body);
    PrintService* printer = &m_printer;
    std::function<void()> onPrint;
    // With no printer set up, onPrint stays an empty function; the report can still be read on
    // screen.
    if (controller().printer().kind != PrinterKind::none) {
        // The handler captures the service pointer and a copy of the data, not the screen. The
        // inner lambda captures nothing and takes both as parameters, because parameters are kept
        // in the coroutine frame, while captures would die with the temporary lambda at the first
        // suspension.
        onPrint = [printer, data] {
            // A failed X report print is not reported: the cashier sees the
            // report on screen and can print it again.
            spawn([](PrintService* p, ZReportData d) -> QCoro::Task<void> {
                try {
                    co_await p->printZ(std::move(d));
                } catch (const PrinterException&) {
                }
            }(printer, data), QStringLiteral("X report print"));
        };
    }
    auto* print = new t1ui::T1Button(t1ui::t1Tr(this, QStringLiteral("اطبع"), QStringLiteral("Print")), std::move(onPrint),
                                     t1ui::T1ButtonVariant::primary);
    print->setObjectName(QStringLiteral("x-report-print"));
    print->setIcon(kPrintIcon);
    dialog->setActions({print});
    co_await openAndWait(dialog);
    if (dialog)
        dialog->deleteLater();
}

QCoro::Task<void> SellScreen::runLineMenu(CartLine line)
{
    QPointer<SellScreen> self(this);
    const std::optional<QString> code = co_await askLineMenu(this, line);
    if (!code || !self)
        co_return;
    PosController& c = controller();
    if (*code == u"qty") {
        // runQty takes no line and works on the selected one, so the menu's line has to be
        // selected first.
        m_selectedKey = line.key;
        refreshLayout();
        co_await runQty();
    } else if (*code == u"disc") {
        co_await runDiscount(line);
    } else if (*code == u"del") {
        // The menu's line is a copy, so the cart's own line is found by its key.
        const QString key = line.key;
        changeCart(this, c, [&](Cart& cart) { cart.remove(key); });
    } else if (*code == u"batch") {
        co_await changeBatch(this, line);
    } else if (*code == u"unit") {
        co_await changeUnit(this, line);
    } else if (*code == u"stock") {
        // A line without a product id, or whose product is not in the catalog, has no stock to
        // show, and the choice does nothing.
        if (line.productId) {
            if (const Product* product = c.catalog().productById(*line.productId))
                co_await stockElsewhereDialog(this, *product);
        }
    } else if (*code == u"serials") {
        if (!line.productId)
            co_return;
        const Product* found = c.catalog().productById(*line.productId);
        if (!found)
            co_return;
        // The dialog gets the number of whole pieces and the serials already entered. No result
        // leaves the line's serials as they are.
        const std::optional<QStringList> serials =
            co_await enterSerials(this, *found, wholeCount(line.quantity), line.serials);
        if (!serials || !self)
            co_return;
        // The line as it is now: it may have changed or gone meanwhile.
        const std::optional<CartLine> now = controller().cart().line(line.key);
        if (!now)
            co_return;
        // Only the serials are set in the changes, and they are applied to the line as just read,
        // so its other values come from the cart and not from the older copy.
        CartLineChanges changes;
        changes.serials = *serials;
        const CartLine replaced = now->copyWith(changes);
        changeCart(this, controller(), [&](Cart& cart) { cart.replace(replaced); });
    }
}

} // namespace pos
