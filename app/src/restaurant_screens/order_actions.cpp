/*
 * Runs the longer steps on a restaurant order as coroutines: adding a menu item, paying, splitting
 * the bill and opening a waiter's shift, plus the summary line of an order. Paying and splitting
 * first need a hold: the order's local id goes into a set kept beside the restaurant controller
 * and leaves it when the hold object dies. Widgets and the controller can disappear while a dialog
 * is open, so the steps keep QPointers and test them after a wait before touching either again. An
 * empty optional stands for backing out as well as for a refusal.
 */
#include "restaurant_screens/order_actions.h"

#include "restaurant_screens/modifiers_sheet.h"
#include "restaurant_screens/rest_common.h"
#include "restaurant_screens/rest_keys.h"
#include "restaurant_screens/split_bill_dialog.h"

#include "core/clock_verdict.h"
#include "core/errors.h"
#include "core/pos_error.h"
#include "pos_controller/pos_controller.h"
#include "restaurant/restaurant_controller.h"
#include "sale/payment_dialog.h"
#include "ui/common/dialog_wait.h"
#include "ui/common/guard.h"
#include "ui/common/pos_notices.h"
#include "ui/common/pos_scope.h"

#include "t1_ui/components/t1_button.h"
#include "t1_ui/foundation/t1_accessible.h"
#include "t1_ui/overlay/t1_dialog.h"
#include "t1_ui/t1_context.h"

#include <QDateTime>
#include <QSet>

#include <algorithm>

namespace pos {

namespace {

constexpr char16_t kShiftIcon = 0xE8B5; // schedule

// The object name is the key by which stepsOf finds the set again, so no other direct child of the
// restaurant controller may carry it.
const QString kStepsName = QStringLiteral("order-steps");

// The orders a step holds, kept beside their controller.
class OrderSteps : public QObject {
public:
    // The parent is the restaurant controller: the set dies with it, and the QPointers in the
    // holds still alive turn null.
    explicit OrderSteps(QObject* parent) : QObject(parent) { setObjectName(kStepsName); }
    // Local ids of the orders held now. An id stays here from take() until the destructor of its
    // hold.
    QSet<QString> held;
};

// With `make` false a mere query creates nothing, and null then means that no step has been taken
// on this controller yet.
OrderSteps* stepsOf(const QWidget* context, bool make)
{
    RestaurantController& rest = RestaurantScope::of(context);
    auto* found = rest.findChild<QObject*>(kStepsName, Qt::FindDirectChildrenOnly);
    // OrderSteps has no Q_OBJECT, so the lookup goes by name and the cast is unchecked. It is
    // right as long as the name belongs to this class alone.
    if (found)
        return static_cast<OrderSteps*>(found);
    return make ? new OrderSteps(&rest) : nullptr;
}

// Pays through the controller; the payment dialog keeps the function that
// calls this, the coroutine keeps its own copies.
QCoro::Task<IssuedDoc> payThrough(QPointer<RestaurantController> rest, QString localId, QList<Tender> tenders,
                                  std::optional<Dec> tip)
{
    // Thrown inside a coroutine, the error is stored in the task and reaches whoever awaits it,
    // here the payment dialog's side.
    if (!rest)
        throw StateError(QStringLiteral("the restaurant side is gone"));
    QCoro::Task<IssuedDoc> paying = rest->pay(localId, tenders, tip);
    IssuedDoc doc = co_await std::move(paying);
    co_return doc;
}

} // namespace

// --- one step per order ------------------------------------------------------------

OrderStepHold::OrderStepHold(QObject* steps, QString orderLocalId)
    : m_steps(steps)
    , m_orderLocalId(std::move(orderLocalId))
{
}

// A move hands over the duty to release the order; the id in the set is not touched.
OrderStepHold::OrderStepHold(OrderStepHold&& other) noexcept
    : m_steps(std::move(other.m_steps))
    , m_orderLocalId(std::move(other.m_orderLocalId))
{
    // The source must end up with no set. Otherwise its destructor would remove the id and free
    // the order while the new hold is still alive.
    other.m_steps.clear();
}

OrderStepHold::~OrderStepHold()
{
    // Null after a move or once the controller is gone; in both cases there is nothing left to
    // release.
    if (m_steps)
        static_cast<OrderSteps*>(m_steps.data())->held.remove(m_orderLocalId);
}

// The check and the insert run without a suspension between them, so two quick presses on the UI
// thread cannot both get a hold.
std::optional<OrderStepHold> OrderStepHold::take(const QWidget* context, const QString& orderLocalId)
{
    OrderSteps* steps = stepsOf(context, true);
    if (steps->held.contains(orderLocalId))
        return std::nullopt;
    steps->held.insert(orderLocalId);
    // The temporary is moved into the optional and then destroyed. That this does not release the
    // order at once rests on the move constructor clearing its source.
    return OrderStepHold(steps, orderLocalId);
}

// Reads without taking: an order for which this returns false may be held by the time the caller
// acts, so a step still has to go through take().
bool OrderStepHold::held(const QWidget* context, const QString& orderLocalId)
{
    const OrderSteps* steps = stepsOf(context, false);
    return steps && steps->held.contains(orderLocalId);
}

// --- adding an item ------------------------------------------------------------------

QCoro::Task<std::optional<RestItem>> pickProduct(QWidget* context, QString orderLocalId, Product product,
                                                 PickOptions options)
{
    // The sheet below suspends this coroutine, and both the screen and the controller may be
    // destroyed meanwhile. The plain references are used just before that wait, the QPointers
    // after it.
    QPointer<QWidget> alive(context);
    RestaurantController& rest = RestaurantScope::of(context);
    QPointer<RestaurantController> restAlive(&rest);
    const Catalog& catalog = PosScope::of(context).catalog();
    std::optional<RestItem> added;
    std::optional<PosError> refusal;
    try {
        const ProductOptions productOptions = rest.optionsFor(product.id);
        // With nothing to ask, the item is added at once with the course and seat given by the
        // caller, and no sheet opens.
        if (productOptions.isEmpty() && !options.askSeatCourse) {
            added = rest.addItem(orderLocalId, product, options.course, options.seat);
        } else {
            const std::optional<RestOrder> order = rest.byLocal(orderLocalId);
            ModifiersInput input;
            input.product = product;
            // An order the controller no longer knows is passed on as null, so the price is then
            // asked for without an order.
            input.basePrice = rest.basePrice(product, order ? &*order : nullptr).toFixed(2);
            input.options = productOptions;
            // The sheet names the combo parts from the catalog.
            for (const ComboSlot& slot : productOptions.combo) {
                for (const ComboOption& option : slot.options) {
                    // A combo part the catalog does not know gets no entry in `products`.
                    if (const Product* part = catalog.productById(option.productId))
                        input.products.emplace(option.productId, *part);
                }
            }
            input.askSeatCourse = options.askSeatCourse;
            input.seats = options.seats;
            input.seat = options.seat;
            input.course = options.course;
            input.large = options.large;
            input.lineTotal = orderLineTotal(rest, product, order);
            QCoro::Task<std::optional<ItemChoice>> asking = modifiersSheet(context, std::move(input));
            const std::optional<ItemChoice> choice = co_await std::move(asking);
            // The screen must still be there too: a choice that outlives its screen adds nothing.
            if (choice && restAlive && alive) {
                added = restAlive->addItem(orderLocalId, product, choice->course, choice->seat, choice->picks,
                                           choice->combo, choice->qty, choice->notes);
            }
        }
    } catch (const PosError& e) {
        // Copied out so that it can be shown after the handler. `added` is still empty then, so
        // the caller gets none for a refused item. Errors of other types pass through to the
        // caller.
        refusal = e;
    }
    if (refusal && alive)
        showPosError(alive.data(), *refusal);
    co_return added;
}

// --- paying ---------------------------------------------------------------------------

QCoro::Task<std::optional<IssuedDoc>> payOrder(QWidget* context, QString orderLocalId, PrintService& print,
                                               std::optional<Dec> tip)
{
    // This overload owns the whole step: it takes the hold, then lends its work to the overload
    // below.
    std::optional<OrderStepHold> hold = OrderStepHold::take(context, orderLocalId);
    if (!hold)
        co_return std::nullopt;
    // After the move the local `hold` still has a value, but an inert one; the order stays held
    // through the inner coroutine's parameter.
    QCoro::Task<std::optional<IssuedDoc>> paying = payOrder(context, orderLocalId, print, tip, std::move(*hold));
    std::optional<IssuedDoc> doc = co_await std::move(paying);
    co_return doc;
}

QCoro::Task<std::optional<IssuedDoc>> payOrder(QWidget* context, QString orderLocalId, PrintService& print,
                                               std::optional<Dec> tip, OrderStepHold hold)
{
    // A hold of another order would leave this one open to a second payment, so a mismatch ends
    // here before anything is shown or sent.
    if (hold.orderLocalId() != orderLocalId) {
        qWarning("payOrder: the hold is for another order");
        co_return std::nullopt;
    }
    QPointer<QWidget> alive(context);
    // The clock is checked before the order is prepared, so a blocked clock leaves the order as it
    // was.
    const ClockVerdict verdict = PosScope::of(context).clockVerdict();
    if (verdict.problem() != ClockProblem::none) {
        showPosError(context, PosError(QStringLiteral("pos.clock_blocked"), verdict.messageAr(), verdict.messageEn()));
        co_return std::nullopt;
    }
    QPointer<RestaurantController> rest(&RestaurantScope::of(context));
    QCoro::Task<void> preparing = rest->preparePay(orderLocalId);
    // For a task without a value, guard gives true or false. The payment dialog opens just when
    // preparing succeeded and both the screen and the controller are still there.
    const bool prepared = co_await guard(context, std::move(preparing));
    if (!prepared || !alive || !rest)
        co_return std::nullopt;
    // The lambda is not a coroutine itself. It passes copies to payThrough, whose frame then owns
    // them, so destroying the function during a payment leaves nothing dangling.
    const IssueSale issue = [rest, orderLocalId, tip](QList<Tender> tenders) {
        return payThrough(rest, orderLocalId, std::move(tenders), tip);
    };
    // The tip goes to the dialog as well as into `issue`, and the two must be the same value, or
    // the amount asked for and the amount recorded would differ.
    QCoro::Task<std::optional<IssuedDoc>> paying = paymentDialog(alive.data(), print, issue, tip);
    std::optional<IssuedDoc> doc = co_await std::move(paying);
    co_return doc;
}

QCoro::Task<bool> ensureWaiterShift(QWidget* context)
{
    PosController& pos = PosScope::of(context);
    // An open shift answers the question without a dialog, so callers may run this before each
    // payment.
    if (pos.shift())
        co_return true;
    QPointer<QWidget> alive(context);
    QPointer<t1ui::T1Dialog> dialog = new t1ui::T1Dialog(
        t1ui::t1Tr(context, QStringLiteral("افتح وردية لاستلام الدفع"), QStringLiteral("Open a shift to take payments")),
        context);
    dialog->setObjectName(rest_keys::waiterShift);
    dialog->setLayoutDirection(context->layoutDirection());
    dialog->setLocale(context->locale());
    dialog->setDialogSize(t1ui::T1DialogSize::sm);
    dialog->setIcon(kShiftIcon);
    dialog->setShowClose(true);
    dialog->setDescription(t1ui::t1Tr(
        context,
        QStringLiteral("الدفع على جهاز الويتر يُسجَّل في وردية باسمك تبدأ عهدتها من صفر، وتُغلق بالعدّ مثل الكاشير."),
        QStringLiteral("Payments on the handheld go to a shift in your name that starts at zero and closes with a "
                       "count, like the cashier.")));
    if (t1ui::T1Button* close = dialog->closeButton()) {
        const QString closeText = t1ui::t1Tr(context, QStringLiteral("إغلاق"), QStringLiteral("Close"));
        close->setTooltip(closeText);
        t1ui::T1A11y::setName(close, closeText);
    }
    t1ui::T1Dialog* raw = dialog.data();
    auto* back = new t1ui::T1Button(t1ui::t1Tr(context, QStringLiteral("رجوع"), QStringLiteral("Back")),
                                    [raw] { raw->reject(); }, t1ui::T1ButtonVariant::outline);
    back->setObjectName(rest_keys::waiterShiftBack);
    auto* open = new t1ui::T1Button(t1ui::t1Tr(context, QStringLiteral("افتح الوردية"), QStringLiteral("Open the shift")),
                                    [raw] { raw->accept(); });
    open->setObjectName(rest_keys::waiterShiftOpen);
    dialog->setActions({back, open});

    const int result = co_await openAndWait(dialog);
    // The dialog can be gone by the time the wait ends, hence the test before it is deleted.
    if (dialog)
        dialog->deleteLater();
    // Going back, or losing the screen while the dialog was open, counts as no shift.
    if (result != QDialog::Accepted || !alive)
        co_return false;
    // An opening float of zero: the shift counts only what the handheld takes.
    const CashCount none;
    QCoro::Task<LocalShift> opening = PosScope::of(alive.data()).openShift(none);
    const std::optional<LocalShift> shift = co_await guard(alive.data(), std::move(opening));
    // guard yields no value when opening failed, and that reads as false for the caller.
    co_return shift.has_value();
}

// --- texts ----------------------------------------------------------------------------

QString tableLine(const QWidget* context, const RestOrder& order, qint64 nowMs)
{
    // Puts a number into the digits of the current language; the fills below pass it for the
    // Arabic text and plain digits for the English one.
    const auto shaped = [context](qint64 n) { return t1ui::t1Format(context).shape(QString::number(n)); };
    QStringList parts;
    // A missing or zero guest count leaves its part out, as do an empty waiter name and an invalid
    // time. With none of the three the line is empty.
    if (order.guests && *order.guests > 0)
        parts.append(guestsText(context, *order.guests));
    if (order.waiterName && !order.waiterName->isEmpty()) {
        // An Arabic name in a left-to-right line would take the minutes
        // after it into its own run ("waiter 5 · ريم min ago"): it stands
        // isolated there.
        QString name = *order.waiterName;
        // U+2068 and U+2069 open and close the isolate, so the name keeps its own direction
        // without reordering what follows.
        if (context->layoutDirection() == Qt::LeftToRight && name.isRightToLeft())
            name = QChar(0x2068) + name + QChar(0x2069);
        parts.append(t1ui::t1TrFill(context, QStringLiteral("الويتر {0}"), QStringLiteral("waiter {0}"), {name}));
    }
    if (order.createdAt && order.createdAt->isValid()) {
        // A creation time ahead of this device's clock (another device's
        // clock) reads as just now.
        const qint64 minutes = std::max<qint64>(0, (nowMs - order.createdAt->toMSecsSinceEpoch()) / 60'000);
        parts.append(t1ui::t1TrFill(context, QStringLiteral("منذ {0} دقيقة"), QStringLiteral("{0} min ago"),
                                    {shaped(minutes)}, {QString::number(minutes)}));
    }
    return parts.join(QStringLiteral(" · "));
}

// --- splitting ------------------------------------------------------------------------

QCoro::Task<std::optional<std::vector<RestOrder>>> splitDialog(QWidget* context, RestOrder order)
{
    // The hold copies the local id before `order` is moved away below.
    std::optional<OrderStepHold> hold = OrderStepHold::take(context, order.localId);
    if (!hold)
        co_return std::nullopt;
    QCoro::Task<std::optional<std::vector<RestOrder>>> splitting = splitDialog(context, std::move(order), std::move(*hold));
    std::optional<std::vector<RestOrder>> made = co_await std::move(splitting);
    co_return made;
}

QCoro::Task<std::optional<std::vector<RestOrder>>> splitDialog(QWidget* context, RestOrder order, OrderStepHold hold)
{
    // The same check as in payOrder: the hold must cover the order that is split.
    if (hold.orderLocalId() != order.localId) {
        qWarning("splitDialog: the hold is for another order");
        co_return std::nullopt;
    }
    // `hold` is not used again but has to stay a parameter by value: it lives as long as this
    // coroutine and so keeps the order held while the split dialog is open.
    QCoro::Task<std::optional<std::vector<RestOrder>>> splitting = splitBillDialog(context, std::move(order));
    std::optional<std::vector<RestOrder>> made = co_await std::move(splitting);
    co_return made;
}

} // namespace pos
