/*
 * Holds what the restaurant screens share: lookup of the controller and kitchen link, views that
 * rebuild themselves, banners, the ready strip, a reason dialog and the wording of orders and
 * notices. A widget finds its RestaurantScope by walking up its parents through one static map,
 * with the till's PosScope as fallback. RestaurantView turns change signals into at most one
 * pending rebuild, and its subclasses then clear their layout and build it anew from current
 * state. Button handlers outlive the rebuild that made them, so they hold copied ids and guarded
 * pointers or functions.
 */
#include "restaurant_screens/rest_common.h"

#include "restaurant_screens/rest_glyph.h"
#include "restaurant_screens/rest_keys.h"

#include "core/errors.h"
#include "core/json_read.h"
#include "core/spawn.h"
#include "pos_controller/pos_controller.h"
#include "restaurant/lan/lan_frames.h"
#include "restaurant/order_type.h"
#include "restaurant/restaurant_controller.h"
#include "store/pos_store.h"
#include "ui/common/dialog_wait.h"
#include "ui/common/pos_scope.h"
#include "ui/common/pos_text.h"
#include "ui/widgets/text_input.h"

#include "t1_ui/components/t1_button.h"
#include "t1_ui/core/t1_format.h"
#include "t1_ui/foundation/t1_accessible.h"
#include "t1_ui/foundation/t1_status.h"
#include "t1_ui/forms/t1_input_core.h"
#include "t1_ui/overlay/t1_dialog.h"
#include "t1_ui/t1_context.h"
#include "t1_ui/t1_scope.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHash>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

namespace pos {

namespace {

// Declared ahead for the banners; the body stands with the other texts further down.
QString kitchenNoticeName(const QWidget* context, const RestaurantController& rest, const QString& orderLocalId,
                          const std::optional<QString>& number);

constexpr char16_t kLostIcon = 0xE1DA; // signal_wifi_off
constexpr char16_t kOfflineIcon = 0xE2C1; // cloud_off
constexpr char16_t kDeadlineIcon = 0xE002; // warning
constexpr char16_t kRefusedIcon = 0xE000; // error
constexpr char16_t kReadyIcon = 0xE7F4; // notifications
constexpr char16_t kChipIcon = 0xE86C; // check_circle
constexpr char16_t kCloseIcon = 0xE5CD; // close
constexpr qint64 kHourMs = 3'600'000;

// One map for the whole process, from a root widget to its scope, built on first use. It holds
// plain pointers, so each scope has to take its own entry out when it dies.
QHash<const QWidget*, RestaurantScope*>& scopes()
{
    static QHash<const QWidget*, RestaurantScope*> map;
    return map;
}

// A surface in a tone's soft colour.
class ToneBox : public QWidget {
public:
    ToneBox(t1ui::T1ToneName tone, QWidget* parent)
        : QWidget(parent)
        , m_tone(tone)
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // The colour is looked up at each paint, so a repaint is enough to show a changed theme.
        p.fillRect(rect(), t1ui::t1Status(this).tone(m_tone).soft);
    }

private:
    t1ui::T1ToneName m_tone;
};

QColor toneInk(const QWidget* w, t1ui::T1ToneName tone)
{
    return t1ui::t1Status(w).tone(tone).ink;
}

// One full-width bar: icon and semi-bold text in the tone's ink, then the
// action buttons.
QWidget* bar(QWidget* parent, const QString& key, t1ui::T1ToneName tone, char16_t icon, const QString& text,
             const QList<QWidget*>& actions = {})
{
    auto* box = new ToneBox(tone, parent);
    box->setObjectName(key);
    // Fixed in height, so that spare room in the column does not stretch the bar.
    box->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(16, 8, 16, 8);
    row->setSpacing(10);
    row->addWidget(new RestGlyph(icon, 20, tone, box), 0, Qt::AlignTop);
    auto* label = new t1ui::T1Text(
        text, [](const QWidget* w) { return t1ui::t1Type(w).label.withWeight(QFont::DemiBold); },
        [tone](const QWidget* w) { return toneInk(w, tone); }, box);
    label->setMaxLines(3);
    label->setObjectName(key + QStringLiteral("-text"));
    row->addWidget(label, 1);
    for (QWidget* a : actions) {
        // Callers make the buttons without a parent; from here on the bar owns them and they are
        // deleted with it.
        a->setParent(box);
        row->addWidget(a);
    }
    // The box carries the whole text for a screen reader, since the icon and colour tell it
    // nothing.
    t1ui::T1A11y::set(box, QAccessible::StaticText, text);
    return box;
}

// Digits as the context's format writes them. Callers put this into the Arabic text and a plain
// QString::number() into the English one.
QString shapedNumber(const QWidget* context, qint64 n)
{
    return t1ui::t1Format(context).shape(QString::number(n));
}

// Empties a layout before it is filled again. A layout item does not own its widget, so the two
// are freed apart. It reaches only widgets placed directly in the layout, which is how the views
// here fill theirs; widgets inside a nested layout would be left behind.
void clear(QVBoxLayout* layout)
{
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // Hidden at once so that old and new content do not show together, but deleted later,
            // because the call may have started in a button inside this widget.
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
}

} // namespace

// --- scope ----------------------------------------------------------------

RestaurantScope::RestaurantScope(QWidget* root, RestaurantController& controller, KitchenView kitchen)
    : QObject(root)
    , m_controller(&controller)
    , m_kitchen(std::move(kitchen))
{
    // The scope is a child of root, so it lives as long as that widget and needs no other owner.
    scopes().insert(root, this);
    // Root serves only as a key here and is not dereferenced: the scope may die in the middle of
    // root's own destruction. Without the removal, a later widget at the same address would find a
    // dead scope.
    connect(this, &QObject::destroyed, [root] { scopes().remove(root); });
}

// Installing again on the same root swaps the controller and the kitchen link inside the existing
// scope, so a root has one entry in the map and pointers to its scope stay valid.
RestaurantScope* RestaurantScope::installOn(QWidget* root, RestaurantController& controller, KitchenView kitchen)
{
    if (RestaurantScope* scope = scopes().value(root)) {
        scope->m_controller = &controller;
        scope->m_kitchen = std::move(kitchen);
        return scope;
    }
    return new RestaurantScope(root, controller, std::move(kitchen));
}

// Starts with the widget itself, so a root finds its own scope, and the nearest one wins where
// scopes are nested. parentWidget() also leads from a dialog to the widget that owns it, so a
// dialog's content finds the scope of its screen. Gives null when no widget on the way up has one.
RestaurantScope* RestaurantScope::maybeOf(const QWidget* widget)
{
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (RestaurantScope* scope = scopes().value(w))
            return scope;
    }
    return nullptr;
}

// Prefers a scope and falls back on the restaurant side of the till's own controller. The cast
// gives null both for a till without a restaurant side and for one of another type, and either
// case ends in the throw, so callers get a reference and need no null check.
RestaurantController& RestaurantScope::of(const QWidget* widget)
{
    if (RestaurantScope* scope = maybeOf(widget))
        return *scope->m_controller;
    if (auto* rest = dynamic_cast<RestaurantController*>(PosScope::of(widget).restaurant()))
        return *rest;
    throw StateError(QStringLiteral("no restaurant controller above this widget"));
}

// Takes the same two steps as of(), but a missing restaurant side is no error here: the caller
// gets a default view instead of an exception.
KitchenView RestaurantScope::kitchenOf(const QWidget* widget)
{
    if (RestaurantScope* scope = maybeOf(widget))
        return scope->m_kitchen;
    // Without a scope the till's own restaurant side reports its kitchen link.
    PosScope* pos = PosScope::maybeOf(widget);
    auto* rest = pos ? dynamic_cast<RestaurantController*>(pos->controller().restaurant()) : nullptr;
    if (!rest)
        return {};
    // The view is copied and its functions are kept in button handlers, so they may run after the
    // controller is gone. Each tests the guarded pointer and then answers "off", answers with no
    // notices, or does nothing.
    QPointer<RestaurantController> side(rest);
    KitchenView view;
    view.lanStatus = [side] { return side ? side->lanStatus() : LanStatus::off; };
    view.notices = [side] { return side ? side->notices() : std::vector<ReadyNotice>{}; };
    view.dismissNotice = [side](const QString& orderLocalId) {
        if (side)
            side->dismissNotice(orderLocalId);
    };
    return view;
}

// --- views ----------------------------------------------------------------

RestaurantView::RestaurantView(QWidget* parent)
    : QWidget(parent)
{
}

// Connects the view to what it shows and builds it for the first time. It calls the virtual
// rebuild(), so it belongs at the end of the subclass's constructor: in RestaurantView's
// constructor the subclass's rebuild() could not be reached yet. The controllers are found through
// the parents, so the view needs its parent from the start.
void RestaurantView::follow()
{
    connect(&PosScope::of(this), &PosController::changed, this, &RestaurantView::schedule);
    connect(&RestaurantScope::of(this), &RestaurantController::changed, this, &RestaurantView::schedule);
    // A theme scope is optional, unlike the two controllers: without one there are no digit
    // changes to follow.
    if (auto* scope = t1ui::T1Scope::maybeOf(this))
        connect(scope, &t1ui::T1Scope::digitsChanged, this, &RestaurantView::schedule);
    rebuild();
}

// An empty view gives up its height through a maximum of 0 instead of being hidden; when it has
// content again the limit is lifted. The resize acts at once, without waiting for the parent's
// layout.
void RestaurantView::collapse(bool empty)
{
    setMaximumHeight(empty ? 0 : QWIDGETSIZE_MAX);
    if (empty)
        resize(width(), 0);
}

// Joins a burst of signals into one rebuild: the first sets m_pending and starts a zero timer, the
// others return. Three changes in a row thus rebuild once. The delay also keeps the rebuild out of
// the signalling call, which may come from a button in this very view. The timer is bound to the
// view and does not fire once the view is destroyed.
void RestaurantView::schedule()
{
    if (m_pending)
        return;
    m_pending = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the rebuild, so that a change signalled while it runs schedules another
        // one instead of being lost.
        m_pending = false;
        rebuild();
    });
}

// Texts and mirroring are fixed when the content is built, so a new language or direction needs a
// rebuild, not just a repaint.
void RestaurantView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LocaleChange || event->type() == QEvent::LayoutDirectionChange)
        schedule();
}

// The builder and the layout are both in place before follow(), which calls rebuild() at once and
// uses them.
RestaurantBuilder::RestaurantBuilder(Builder builder, QWidget* parent)
    : RestaurantView(parent)
    , m_builder(std::move(builder))
    , m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    follow();
}

// Drops the old body and asks the builder for a new one; what the old widgets held is not carried
// over here. A builder may return null, which leaves the view empty until the next rebuild.
void RestaurantBuilder::rebuild()
{
    clear(m_layout);
    QWidget* body = m_builder(this, PosScope::of(this), RestaurantScope::of(this));
    m_body = body;
    if (!body)
        return;
    m_layout->addWidget(body);
    // A layout shows a new child only on the next loop turn; the old body is
    // gone already, so it shows now (unless its builder hid it).
    if (!(body->isHidden() && body->testAttribute(Qt::WA_WState_ExplicitShowHide)))
        body->show();
}

// --- banners --------------------------------------------------------------

RestaurantBanners::RestaurantBanners(bool showFailed, QWidget* parent)
    : RestaurantView(parent)
    , m_showFailed(showFailed)
    , m_column(new QVBoxLayout(this))
{
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    // Bars stay together at the top when the view is given more height than they need.
    m_column->setAlignment(Qt::AlignTop);
    // With Maximum the size hint is the upper limit, so the banners leave spare height to the rest
    // of the screen.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    follow();
}

// Adds the bars in a fixed order: setup error, lost hub, offline, late receipts, failed
// operations, then those about the kitchen. The conditions are tested one by one, so several bars
// can stand together: a till that lost both its hub and the internet shows both.
void RestaurantBanners::rebuild()
{
    clear(m_column);
    PosController& pos = PosScope::of(this);
    RestaurantController& rest = RestaurantScope::of(this);
    const LanStatus lan = RestaurantScope::kitchenOf(this).status();

    // The till goes on with the setup it has while the back office cannot
    // give it whole (a refresh refused, records that did not read); without
    // any setup the tables screen shows the error in its place.
    if (const std::optional<PosError>& setup = rest.setupError(); setup && rest.setupLoaded())
        m_column->addWidget(bar(this, rest_keys::setupError, t1ui::T1ToneName::warn, kRefusedIcon,
                                t1ui::t1IsAr(this) ? setup->messageAr() : setup->messageEn()));

    if (lan == LanStatus::lost) {
        // Counts what waits for the main device, in the local network outbox. The offline bar
        // counts something else: the operations that pendingOps() reports. The two numbers can
        // differ.
        const qint64 waiting = static_cast<qint64>(rest.lanOutbox().size());
        const QString text =
            waiting > 0
                ? t1ui::t1TrFill(this,
                                 QStringLiteral("فقد الاتصال بالجهاز الرئيسي — الطلبات محفوظة على هذا الجهاز وتنرسل "
                                                "للمطبخ أول ما يرجع ({0} بالانتظار)."),
                                 QStringLiteral("Lost the connection to the main device — orders are kept on this "
                                                "device and go to the kitchen as soon as it is back ({0} waiting)."),
                                 {shapedNumber(this, waiting)}, {QString::number(waiting)})
                : t1ui::t1Tr(this,
                             QStringLiteral("فقد الاتصال بالجهاز الرئيسي — الطلبات محفوظة على هذا الجهاز وتنرسل للمطبخ "
                                            "أول ما يرجع."),
                             QStringLiteral("Lost the connection to the main device — orders are kept on this device "
                                            "and go to the kitchen as soon as it is back."));
        m_column->addWidget(bar(this, rest_keys::lanLost, t1ui::T1ToneName::warn, kLostIcon, text));
    }

    if (!pos.online()) {
        // The local network works both when this device is connected to the hub and when it is the
        // hub. Only then may the text say that the kitchen still gets orders; with the link lost
        // or off it says just that they are kept here.
        const bool branch = lan == LanStatus::connected || lan == LanStatus::hub;
        const qint64 waiting = rest.pendingOps();
        QString text;
        if (branch && waiting > 0)
            text = t1ui::t1TrFill(this,
                                  QStringLiteral("بدون إنترنت — المطبخ يستلم عبر الشبكة المحلية، والطلبات تتزامن مع "
                                                 "السحابة لما يرجع الاتصال ({0} بالانتظار)."),
                                  QStringLiteral("No internet — the kitchen gets orders over the branch network; they "
                                                 "sync to the cloud when the connection is back ({0} waiting)."),
                                  {shapedNumber(this, waiting)}, {QString::number(waiting)});
        else if (branch)
            text = t1ui::t1Tr(this,
                              QStringLiteral("بدون إنترنت — المطبخ يستلم عبر الشبكة المحلية، والطلبات تتزامن مع "
                                             "السحابة لما يرجع الاتصال."),
                              QStringLiteral("No internet — the kitchen gets orders over the branch network; they "
                                             "sync to the cloud when the connection is back."));
        else if (waiting > 0)
            text = t1ui::t1TrFill(
                this, QStringLiteral("غير متصل — الطلبات محفوظة على الجهاز وتتزامن لما يرجع الاتصال ({0} بالانتظار)."),
                QStringLiteral("Offline — orders are kept on the device and sync when the connection is back "
                               "({0} waiting)."),
                {shapedNumber(this, waiting)}, {QString::number(waiting)});
        else
            text = t1ui::t1Tr(this, QStringLiteral("غير متصل — الطلبات محفوظة على الجهاز وتتزامن لما يرجع الاتصال."),
                              QStringLiteral("Offline — orders are kept on the device and sync when the connection "
                                             "is back."));
        m_column->addWidget(bar(this, rest_keys::offline, t1ui::T1ToneName::info, kOfflineIcon, text));
    }

    if (const int level = pos.offlineWarningLevel(); level > 0) {
        // Whole hours, rounded down: 5,400,000 ms gives 1. A missing age counts as 0.
        const qint64 hours = pos.oldestPendingAgeMs().value_or(0) / kHourMs;
        const QString text = t1ui::t1TrFill(
            this,
            QStringLiteral("فواتير لم تصل منذ {0} ساعة — مهلة الإبلاغ لهيئة الزكاة 24 ساعة. اتصل بالإنترنت."),
            QStringLiteral("Receipts not sent for {0} h — ZATCA reporting is due within 24 h. Connect now."),
            {shapedNumber(this, hours)}, {QString::number(hours)});
        // The level picks the tone, warn below 20 and bad from 20 on, and is also part of the
        // bar's key.
        m_column->addWidget(bar(this, rest_keys::receiptsLate(level),
                                level < 20 ? t1ui::T1ToneName::warn : t1ui::T1ToneName::bad, kDeadlineIcon, text));
    }

    if (m_showFailed) {
        const bool ar = t1ui::t1IsAr(this);
        const std::vector<OrderOp> failed = rest.failedOps();
        // Shows the first two at most, so that a long run of failures does not push the screen
        // down. The others appear when these leave failedOps().
        for (size_t i = 0; i < failed.size() && i < 2; ++i) {
            const OrderOp& op = failed[i];
            // By its number, else its table or type; "#—" as the open orders
            // show an order without a number, when even its record is gone.
            const std::optional<RestOrder> order = rest.byLocal(op.orderLocalId);
            QString number = kitchenNoticeName(this, rest, op.orderLocalId, order ? order->number : std::nullopt);
            if (number.isEmpty())
                number = QStringLiteral("#—");
            // Stays empty when the operation has no error object, or when the field for the
            // current language is missing or not text. The bar is shown all the same, without a
            // reason.
            QString message;
            if (op.error && op.error->is_object()) {
                const char* field = ar ? "messageAr" : "messageEn";
                if (op.error->contains(field) && (*op.error)[field].is_string())
                    message = QString::fromStdString((*op.error)[field].get<std::string>());
            }
            // A failure this device made itself (the order's record did not
            // read, the answer to a create was lost) is no refusal of the
            // server's: the heading says the operation is held here.
            const std::string code = op.error && op.error->is_object() ? op.error->value("code", std::string()) : std::string();
            // An error without a code gives an empty string here and so reads as a refusal by the
            // server.
            const bool heldHere = code == "pos.order_unreadable" || code == "pos.order_maybe_sent";
            QString text =
                heldHere ? t1ui::t1TrFill(this, QStringLiteral("عملية على الطلب {0} موقوفة على هذا الجهاز: {1}"),
                                          QStringLiteral("An operation on order {0} is held on this device: {1}"),
                                          {number, message})
                         : t1ui::t1TrFill(this, QStringLiteral("رفض الخادم عملية على الطلب {0}: {1}"),
                                          QStringLiteral("The server refused an operation on order {0}: {1}"),
                                          {number, message});
            // A refused settlement belongs to a sale this till issued: the
            // money was taken here, and the order may have been paid on
            // another device too. Dismissing leaves the sale and the paid
            // order as they are; only the back office is not told.
            if (op.kind == u"settle")
                text = settleRefusedText(pos, op, number, message);
            // Copied for the handlers: op belongs to a list that ends with this rebuild, while the
            // buttons live until the next one. The controller is held by a guarded pointer for the
            // same reason.
            const QString id = op.id;
            QPointer<RestaurantController> restPtr(&rest);
            // Retrying is an asynchronous task, so it is handed to spawn() and the click returns;
            // dismissing is a plain call. Neither handler touches its bar: the bar goes when the
            // controller signals a change and the view rebuilds.
            auto* retry = new t1ui::T1Button(t1ui::t1Tr(this, QStringLiteral("أعد"), QStringLiteral("Retry")),
                                             [restPtr, id] {
                                                 if (restPtr)
                                                     spawn(restPtr->retryOp(id), QStringLiteral("retry an order operation"));
                                             },
                                             t1ui::T1ButtonVariant::ghost);
            retry->setSize(t1ui::T1ButtonSize::sm);
            retry->setObjectName(rest_keys::opRetry(id));
            auto* drop = new t1ui::T1Button(t1ui::t1Tr(this, QStringLiteral("تجاهل"), QStringLiteral("Dismiss")),
                                            [restPtr, id] {
                                                if (restPtr)
                                                    restPtr->dropOp(id);
                                            },
                                            t1ui::T1ButtonVariant::ghost);
            drop->setSize(t1ui::T1ButtonSize::sm);
            drop->setObjectName(rest_keys::opDrop(id));
            m_column->addWidget(
                bar(this, rest_keys::opFailed(id), t1ui::T1ToneName::bad, kRefusedIcon, text, {retry, drop}));
        }
    }
    addKitchenGuardBanners(rest);
    // Has to stay last: the count is right only when the kitchen bars are in as well, or a view
    // with just those would be collapsed.
    collapse(m_column->count() == 0);
}

// Words a refused settlement with the sale and, where it can be found, its amount. The amount
// brings its own leading space and brackets, so the text closes up without it: "for sale A-7
// (amount):" becomes "for sale A-7:".
QString RestaurantBanners::settleRefusedText(PosController& pos, const OrderOp& op, const QString& number,
                                             const QString& message) const
{
    const QString sale = rows::textAt(op.payload, "localNumber");
    QString amount;
    // An empty sale number skips the lookup. A sale not in the store, or a payable that does not
    // read as a decimal, leaves the amount out too; the warning itself is shown in each case.
    if (const std::optional<LocalDoc> doc = sale.isEmpty() ? std::nullopt : pos.store().doc(sale)) {
        const QString payable = rows::textAt(doc->json, "payable");
        if (Dec::tryParse(payable))
            amount = QStringLiteral(" (") + t1ui::t1Format(this).money(payable) + QLatin1Char(')');
    }
    return t1ui::t1TrFill(
        this,
        QStringLiteral("رفض الخادم إقفال الطلب {0} بالفاتورة {1}{2}: {3} المبلغ انحسب على هذا الجهاز: راجع الطلب في "
                       "لوحة التحكم، وإذا انحسب مرتين فاسترجع هذه الفاتورة. التجاهل يُبقي الفاتورة والطلب مدفوعًا "
                       "على هذا الجهاز."),
        QStringLiteral("The server refused to close order {0} for sale {1}{2}: {3} The money was taken on this till: "
                       "check the order at the back office, and if it was paid there too, refund this sale. "
                       "Dismissing keeps the sale and the order paid on this till."),
        {number, sale, amount, message});
}

// Adds to the column that rebuild() has just cleared, so it runs after the clearing and before the
// check for an empty column.
void RestaurantBanners::addKitchenGuardBanners(RestaurantController& rest)
{
    // Fires the kitchen hub refused: they left this device's outbox, so the
    // cashier must know the kitchen did not get them.
    const std::vector<RestaurantController::KitchenRefusal>& refused = rest.fireRefusals();
    // Two at most, as with the failed operations; dismissing one makes room for the next.
    for (std::size_t i = 0; i < refused.size() && i < 2; ++i) {
        const RestaurantController::KitchenRefusal& r = refused[i];
        const QString text = fireRefusalText(this, rest, r.orderLocalId, r.number, r.code);
        QPointer<RestaurantController> restPtr(&rest);
        // Copied because r refers into the controller's own list, which may change while the
        // button is still there.
        const QString localId = r.orderLocalId;
        auto* ok = new t1ui::T1Button(t1ui::t1Tr(this, QStringLiteral("تم"), QStringLiteral("OK")),
                                      [restPtr, localId] {
                                          if (restPtr)
                                              restPtr->dismissFireRefusal(localId);
                                      },
                                      t1ui::T1ButtonVariant::ghost);
        ok->setSize(t1ui::T1ButtonSize::sm);
        ok->setObjectName(rest_keys::fireRefusedDismiss(localId));
        m_column->addWidget(bar(this, rest_keys::fireRefused(localId), t1ui::T1ToneName::bad, kRefusedIcon, text, {ok}));
    }
    // An order made twice at the back office: both numbers, so that staff
    // cancel the one this till does not follow.
    for (const RestaurantController::TwinOrders& twins : rest.twinOrders()) {
        // The followed number and the others each stand twice in the text. Following 12 with the
        // others 13 and 14 reads "Order 12 was made twice (also as 13, 14)" and ends with the
        // request to cancel 13, 14. Each language joins the numbers with its own comma.
        const QString text = t1ui::t1TrFill(
            this,
            QStringLiteral("الطلب {0} انعمل مرتين في الخادم ({1} أيضًا). هذا الجهاز يتابع {0}: ألغِ {1} من قائمة "
                           "الطلبات."),
            QStringLiteral("Order {0} was made twice at the back office (also as {1}). This device follows {0}: "
                           "cancel {1} from the list of orders."),
            {twins.followed, twins.others.join(QStringLiteral("، "))},
            {twins.followed, twins.others.join(QStringLiteral(", "))});
        QPointer<RestaurantController> restPtr(&rest);
        const QString localId = twins.localId;
        auto* ok = new t1ui::T1Button(t1ui::t1Tr(this, QStringLiteral("تم"), QStringLiteral("OK")),
                                      [restPtr, localId] {
                                          if (restPtr)
                                              restPtr->dismissTwins(localId);
                                      },
                                      t1ui::T1ButtonVariant::ghost);
        ok->setSize(t1ui::T1ButtonSize::sm);
        ok->setObjectName(rest_keys::orderTwinsDismiss(localId));
        m_column->addWidget(bar(this, rest_keys::orderTwins(localId), t1ui::T1ToneName::warn, kLostIcon, text, {ok}));
    }
    // A device whose fires the hub refuses for its share of the kitchen.
    if (const std::optional<RestaurantController::KitchenFiller>& filler = rest.kitchenFiller())
        m_column->addWidget(bar(this, rest_keys::kitchenFiller, t1ui::T1ToneName::warn, kLostIcon,
                                kitchenFillerText(this, filler->name)));
    // Wrong network codes at this device's hub: someone on the network may
    // be guessing it. The code changes only when the cashier chooses to.
    if (const int wrong = rest.hubWrongCodes(); wrong > 0) {
        // Neither this bar nor the one before it has a button: they stay until the controller
        // reports no wrong codes and no filler.
        const QString text = t1ui::t1TrFill(
            this,
            QStringLiteral("جُرّبت رموز خاطئة على شبكة المطبخ ({0}). إن لم تكن الأجهزة أجهزتكم فغيّر الرمز من "
                           "إعدادات شبكة المطبخ."),
            QStringLiteral("Wrong codes were tried on the kitchen network ({0}). If those devices are not yours, "
                           "change the code in the kitchen network settings."),
            {shapedNumber(this, wrong)}, {QString::number(wrong)});
        m_column->addWidget(bar(this, rest_keys::hubWrongCodes, t1ui::T1ToneName::warn, kLostIcon, text));
    }
}

// --- ready strip ----------------------------------------------------------

namespace {

// The chips of the ready strip in one row of one chip's height, each chip
// whole at its own width: as many of the newest as fit, then the count of
// the others. However many orders are ready, the strip stays one row and the
// screen's controls stay where they are; dismissing a chip brings the next.
class ReadyChipRow : public QWidget {
public:
    static constexpr int kSpacing = 8;

    explicit ReadyChipRow(QWidget* parent)
        : QWidget(parent)
    {
        // The row ignores its hinted width and takes what the strip has, so many ready orders
        // cannot make the screen wider.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    }

    // The order of the calls matters: place() fills the row from index 0 and leaves out chips from
    // the end, so the first chip added is the one that always shows.
    void addChip(QWidget* chip)
    {
        chip->setParent(this);
        m_chips.append(chip);
    }
    void setMore(t1ui::T1Text* more)
    {
        more->setParent(this);
        m_more = more;
    }

    // The tallest chip sets the height, hidden chips included, so the height does not change with
    // how many fit.
    QSize sizeHint() const override
    {
        int height = 0;
        for (const QWidget* chip : m_chips)
            height = std::max(height, chip->sizeHint().height());
        return {m_chips.isEmpty() ? 0 : m_chips.first()->sizeHint().width(), height};
    }
    // A minimum width of 0 lets the row get narrower than one chip; place() then cuts that chip.
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

    int shownChips() const { return m_shown; }

protected:
    // Which chips fit depends on the width and on their size hints, so the row is laid out on each
    // resize and once more when it is shown.
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        place();
    }
    void showEvent(QShowEvent* event) override
    {
        QWidget::showEvent(event);
        place();
    }

private:
    // The width the count would need if that many chips were left out, gap included; 0 when none
    // are, or when there is no count label. It measures by putting the text into the label itself,
    // so place() has to set the final text afterwards.
    int moreWidth(int hidden) const
    {
        if (!m_more || hidden == 0)
            return 0;
        m_more->setText(moreText(hidden));
        return m_more->sizeHint().width() + kSpacing;
    }
    QString moreText(int hidden) const
    {
        return t1ui::t1TrFill(this, QStringLiteral("+{0} جاهزة غيرها"), QStringLiteral("+{0} more ready"),
                              {shapedNumber(this, hidden)}, {QString::number(hidden)});
    }

    // Fills the row from the leading edge while keeping room for the count of chips still to come.
    // Take three chips of 100 in a row of 250, with a count of 40 plus its gap of 8. The first
    // ends at 100 and the next starts at 108, with 250 - 108 - 48 = 94 left. That is less than
    // 100, so one chip shows and the count says 2.
    void place()
    {
        const int count = static_cast<int>(m_chips.size());
        const int rowHeight = height();
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        // Here x is the distance from the leading edge, mirrored for right to left. Each widget is
        // centred in the row's height.
        const auto put = [&](QWidget* w, int x, int width, int h) {
            const int left = rtl ? this->width() - x - width : x;
            w->setGeometry(left, (rowHeight - h) / 2, width, h);
        };
        int x = 0;
        m_shown = 0;
        for (int i = 0; i < count; ++i) {
            const QSize hint = m_chips[i]->sizeHint();
            // The last chip keeps no room for a count, since nothing would be left out after it.
            // Three chips of 100 with two gaps of 8 therefore fit exactly into 316.
            const int room = width() - x - moreWidth(count - i - 1);
            // The newest always shows, cut only when even it alone is wider
            // than the strip.
            if (i > 0 && hint.width() > room)
                break;
            // Cut to what is left of the row, and not below 0 when the row has no width yet.
            put(m_chips[i], x, std::min(hint.width(), std::max(0, width() - x)), hint.height());
            m_chips[i]->show();
            x += hint.width() + kSpacing;
            ++m_shown;
        }
        // Hidden and not deleted, since a wider row can show them again.
        for (int i = m_shown; i < count; ++i)
            m_chips[i]->hide();
        if (m_more) {
            const int hidden = count - m_shown;
            m_more->setVisible(hidden > 0);
            if (hidden > 0) {
                // Set again because measuring has left the text of another count in the label.
                m_more->setText(moreText(hidden));
                const QSize hint = m_more->sizeHint();
                put(m_more, x, std::min(hint.width(), std::max(0, width() - x)), hint.height());
            }
        }
    }

    QList<QWidget*> m_chips;
    // Null until setMore(); chips that do not fit are then hidden without a count.
    t1ui::T1Text* m_more = nullptr;
    // How many chips, from the front, the last place() has shown.
    int m_shown = 0;
};

} // namespace

ReadyNotices::ReadyNotices(QWidget* parent)
    : RestaurantView(parent)
    , m_column(new QVBoxLayout(this))
{
    m_column->setContentsMargins(0, 0, 0, 0);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    follow();
}

// Builds the whole strip anew from the current notices: one tinted box with the bell icon and a
// row of chips, each with its own dismiss button. Without notices the view stays empty and takes
// no height.
void ReadyNotices::rebuild()
{
    clear(m_column);
    const KitchenView kitchen = RestaurantScope::kitchenOf(this);
    const std::vector<ReadyNotice> notices = kitchen.readyNotices();
    // Called on both paths: with notices it lifts the height limit that an earlier empty state has
    // left.
    collapse(notices.empty());
    if (notices.empty())
        return;
    auto* strip = new ToneBox(t1ui::T1ToneName::ok, this);
    strip->setObjectName(rest_keys::readyStrip);
    auto* outer = new QHBoxLayout(strip);
    outer->setContentsMargins(12, 6, 12, 6);
    outer->setSpacing(8);
    outer->addWidget(new RestGlyph(kReadyIcon, 20, t1ui::T1ToneName::ok, strip));
    auto* chips = new ReadyChipRow(strip);
    for (const ReadyNotice& n : notices) {
        // A notice without a number still gets its chip, with a dash in the number's place. The
        // table is named only when the notice has one.
        const QString number = n.number ? *n.number : QStringLiteral("—");
        QString label = t1ui::t1TrFill(this, QStringLiteral("الطلب #{0} جاهز"), QStringLiteral("Order #{0} is ready"),
                                       {number});
        if (n.tableName)
            label = t1ui::t1TrFill(this, QStringLiteral("الطلب #{0} جاهز · طاولة {1}"),
                                   QStringLiteral("Order #{0} is ready · table {1}"), {number, *n.tableName});
        auto* chip = new QWidget(chips);
        chip->setObjectName(rest_keys::ready(n.orderLocalId));
        chip->setAttribute(Qt::WA_StyledBackground);
        // The rule is tied to the chip's object name, so its border and background do not spread
        // to the label and button inside. The name therefore has to be set before this line. The
        // colours are written into the text and stay until the next rebuild.
        chip->setStyleSheet(QStringLiteral("QWidget#%1 { background: %2; border: 1px solid %3; border-radius: 16px; }")
                                .arg(chip->objectName(), t1ui::t1c(this).surface.name(),
                                     t1ui::t1Status(this).ok.border.name()));
        auto* line = new QHBoxLayout(chip);
        line->setContentsMargins(10, 2, 4, 2);
        line->setSpacing(6);
        line->addWidget(new RestGlyph(kChipIcon, 18, t1ui::T1ToneName::ok, chip));
        auto* text = posText(label, &t1ui::T1Typography::label, &t1ui::T1Palette::text, chip);
        line->addWidget(text);
        const QString id = n.orderLocalId;
        // The handler keeps its own copies of the function and the id, because the view and the
        // notices end with this call. The function may be empty, hence the test before it is
        // called.
        auto dismiss = kitchen.dismissNotice;
        // Shown as its icon; the label names it for a screen reader.
        const QString doneLabel = t1ui::t1Tr(this, QStringLiteral("تم"), QStringLiteral("Done"));
        auto* done = new t1ui::T1Button(
            doneLabel,
            [dismiss, id] {
                if (dismiss)
                    dismiss(id);
            },
            t1ui::T1ButtonVariant::ghost);
        done->setIcon(kCloseIcon);
        done->setIconOnly(true);
        done->setSize(t1ui::T1ButtonSize::sm);
        done->setTooltip(doneLabel);
        done->setObjectName(rest_keys::readyDone(id));
        line->addWidget(done);
        t1ui::T1A11y::set(chip, QAccessible::StaticText, label);
        chips->addChip(chip);
    }
    // Starts without text and hidden: place() writes the number and shows it only when chips are
    // left out. Its parent is the row, so that it is laid out in the same coordinates as the
    // chips.
    auto* more = posText(QString(), &t1ui::T1Typography::label, &t1ui::T1Palette::text, chips);
    more->setObjectName(rest_keys::readyMore);
    more->hide();
    chips->setMore(more);
    // Taken after all chips are in, since the height is that of the tallest one; with no chips it
    // would be 0.
    chips->setFixedHeight(chips->sizeHint().height());
    outer->addWidget(chips, 1);
    m_column->addWidget(strip);
}

// --- reason dialog --------------------------------------------------------

QCoro::Task<std::optional<QString>> askReason(QWidget* context, QString title)
{
    // Gives a reason only when Confirm is pressed with at least 3 characters after trimming;
    // otherwise the result has no value. The guard turns null if the dialog is destroyed during
    // the wait.
    QPointer<t1ui::T1Dialog> dialog = new t1ui::T1Dialog(title, context);
    dialog->setObjectName(rest_keys::reasonDialog);
    // Taken from the calling widget, so that the dialog has the language and direction of its
    // screen.
    dialog->setLayoutDirection(context->layoutDirection());
    dialog->setLocale(context->locale());
    dialog->setDialogSize(t1ui::T1DialogSize::sm);
    dialog->setShowClose(true);
    t1ui::T1Dialog* raw = dialog.data();
    // Shared between the Confirm handler, which writes it, and the coroutine, which reads it after
    // the dialog may be gone.
    auto chosen = std::make_shared<std::optional<QString>>();

    auto* field = new TextInput(rest_keys::reasonField,
                                t1ui::t1Tr(context, QStringLiteral("السبب (إلزامي)"), QStringLiteral("Reason (required)")),
                                dialog);
    field->input()->setMaxLength(200);
    t1ui::T1A11y::setName(field->input(),
                          t1ui::t1Tr(context, QStringLiteral("السبب (إلزامي)"), QStringLiteral("Reason (required)")));
    dialog->setBody(field);

    // Rejecting leaves the holder without a value, so the caller sees the same result as for a
    // dialog that was closed.
    auto* back = new t1ui::T1Button(t1ui::t1Tr(context, QStringLiteral("رجوع"), QStringLiteral("Back")),
                                    [raw] { raw->reject(); }, t1ui::T1ButtonVariant::outline);
    back->setObjectName(rest_keys::reasonBack);
    auto* ok = new t1ui::T1Button(t1ui::t1Tr(context, QStringLiteral("تأكيد"), QStringLiteral("Confirm")),
                                  {}, t1ui::T1ButtonVariant::danger);
    ok->setObjectName(rest_keys::reasonOk);
    // Repeats the test that enables the button, so a short text is refused however the press comes
    // about. Two letters between spaces trim to 2 and are refused; "abc" passes. What is stored is
    // the trimmed text.
    ok->setOnPressed([raw, chosen, field] {
        const QString text = field->text().trimmed();
        if (text.size() < 3)
            return;
        *chosen = text;
        raw->accept();
    });
    // Off from the start, because the field is empty and textChanged comes only with the first
    // edit.
    ok->setEnabled(false);
    QObject::connect(field, &TextInput::textChanged, ok,
                     [ok](const QString& text) { ok->setEnabled(text.trimmed().size() >= 3); });
    dialog->setActions({back, ok});
    // Put off to the next turn of the event loop, when the dialog is being shown; here it has not
    // been opened yet. The guard covers a field that is gone by then.
    QTimer::singleShot(0, field->input(), [input = QPointer<QWidget>(field->input())] {
        if (input)
            input->setFocus();
    });

    // The screen may go away during this wait, so context is not used after it.
    co_await openAndWait(dialog);
    if (dialog)
        dialog->deleteLater();
    co_return std::optional<QString>(*chosen);
}

// --- texts ----------------------------------------------------------------

QString guestsText(const QWidget* context, int guests)
{
    // One guest takes the singular. Arabic has a word of its own for two, so that text holds no
    // number. Any other count, 0 included, takes the last form: 4 gives "4 guests".
    if (guests == 1)
        return t1ui::t1TrFill(context, QStringLiteral("{0} ضيف"), QStringLiteral("{0} guest"), {shapedNumber(context, guests)},
                              {QString::number(guests)});
    if (guests == 2)
        return t1ui::t1Tr(context, QStringLiteral("ضيفان"), QStringLiteral("2 guests"));
    return t1ui::t1TrFill(context, QStringLiteral("{0} ضيوف"), QStringLiteral("{0} guests"), {shapedNumber(context, guests)},
                          {QString::number(guests)});
}

// The type comes first; the table and the guests follow only when the order has them. With table 5
// and 4 guests it reads the type, "Table 5" and "4 guests", joined by dots.
QString orderSubtitle(const QWidget* context, const RestaurantController& rest, const RestOrder& order)
{
    QStringList parts{orderTypeLabel(order.type, t1ui::t1IsAr(context))};
    if (const std::optional<QString> table = rest.tableName(order.tableId))
        parts.append(t1ui::t1TrFill(context, QStringLiteral("طاولة {0}"), QStringLiteral("Table {0}"), {*table}));
    if (order.guests)
        parts.append(guestsText(context, *order.guests));
    return parts.join(QStringLiteral(" · "));
}

namespace {

// An order as the kitchen notices name it: by the number given, else by its
// table or its type. The number is the one the order had when the notice
// was made, so that one notice keeps one name while it is shown.
QString kitchenNoticeName(const QWidget* context, const RestaurantController& rest, const QString& orderLocalId,
                          const std::optional<QString>& number)
{
    // An empty number counts as none. "41" gives "#41" without a look at the order, so this works
    // even when its record is gone.
    if (number && !number->isEmpty())
        return QLatin1Char('#') + *number;
    // Only a name without a number needs the order's record. When that is missing the name is
    // empty, and callers decide what to show: the bar of a failed operation puts "#—" there.
    const std::optional<RestOrder> order = rest.byLocal(orderLocalId);
    if (!order)
        return {};
    if (const std::optional<QString> table = rest.tableName(order->tableId); table && !table->isEmpty())
        return t1ui::t1TrFill(context, QStringLiteral("طاولة {0}"), QStringLiteral("table {0}"), {*table});
    return orderTypeLabel(order->type, t1ui::t1IsAr(context));
}

} // namespace

// Words a refusal by the kitchen hub. The code for a full hub gets a text that asks for finished
// tickets to be bumped; every other code falls through to the text about items the hub could not
// read.
QString fireRefusalText(const QWidget* context, const RestaurantController& rest, const QString& orderLocalId,
                        const std::optional<QString>& refusedNumber, const QString& code)
{
    // The order's fire went to the back office too (its send queued it
    // there): the items reach the kitchen that way, and the line reads "In
    // the kitchen". The cashier is told so, not asked to send them again.
    const QString named = kitchenNoticeName(context, rest, orderLocalId, refusedNumber);
    if (code == QLatin1String(kLanHubFull))
        return t1ui::t1TrFill(context,
                              QStringLiteral("جهاز المطبخ ممتلئ ولم يستلم أصناف الطلب {0} — توصل للمطبخ عن طريق "
                                             "الخادم. أنهِ التذاكر الجاهزة لتفريغ مكان."),
                              QStringLiteral("The kitchen hub is full and did not take the items of order {0} — they "
                                             "go to the kitchen through the back office. Bump finished tickets to "
                                             "make room."),
                              {named});
    return t1ui::t1TrFill(context,
                          QStringLiteral("جهاز المطبخ ما قدر يقرأ أصناف الطلب {0} — توصل للمطبخ عن طريق الخادم."),
                          QStringLiteral("The kitchen hub could not read the items of order {0} — they go to the "
                                         "kitchen through the back office."),
                          {named});
}

// Takes the number the order has now, while a refusal is worded with the number recorded in it.
QString fireUnconfirmedText(const QWidget* context, const RestaurantController& rest, const QString& orderLocalId)
{
    const std::optional<RestOrder> order = rest.byLocal(orderLocalId);
    const QString named = kitchenNoticeName(context, rest, orderLocalId, order ? order->number : std::nullopt);
    return t1ui::t1TrFill(context,
                          QStringLiteral("المطبخ ما أكّد استلام الطلب {0} للحين — يبقى بالانتظار وينرسل أول ما "
                                         "يستلمه جهاز المطبخ."),
                          QStringLiteral("The kitchen has not confirmed order {0} yet — it stays queued and goes "
                                         "as soon as the kitchen hub takes it."),
                          {named});
}

// A name that is empty or only spaces is replaced by general wording, so the sentence never shows
// empty quotes; other names are trimmed.
QString kitchenFillerText(const QWidget* context, const QString& deviceName)
{
    const QString name = deviceName.trimmed().isEmpty()
                             ? t1ui::t1Tr(context, QStringLiteral("جهاز بدون اسم"), QStringLiteral("a device without a name"))
                             : deviceName.trimmed();
    return t1ui::t1TrFill(context,
                          QStringLiteral("«{0}» مالي حصته من المطبخ بتذاكر مفتوحة، فما تُستلم طلباته الجديدة لين "
                                         "تنتهي تذاكره. طلبات باقي الأجهزة توصل عادي."),
                          QStringLiteral("\"{0}\" fills its share of the kitchen with open tickets: its new items are "
                                         "not taken until its tickets are bumped. The other devices' orders go "
                                         "through as usual."),
                          {name});
}

// One label for the whole order. The order's own "ready" is tested first and wins over its items.
// Otherwise a single new or held item is enough: two fired items and one new one read "Not sent to
// the kitchen". An order without items matches no item and reads "In the kitchen".
QString orderKitchenLabel(const QWidget* context, const RestOrder& order)
{
    if (order.status == u"ready")
        return t1ui::t1Tr(context, QStringLiteral("جاهز"), QStringLiteral("Ready"));
    const bool waiting = std::any_of(order.items.begin(), order.items.end(),
                                     [](const RestItem& i) { return i.status == u"new" || i.status == u"held"; });
    if (waiting)
        return t1ui::t1Tr(context, QStringLiteral("لم يُرسل للمطبخ"), QStringLiteral("Not sent to the kitchen"));
    return t1ui::t1Tr(context, QStringLiteral("بالمطبخ"), QStringLiteral("In the kitchen"));
}

// Compares the exact, lower case status text. Whatever matches none of the cases reads "New", so a
// status added later needs its own case here or it will look like an unsent item.
QString itemStatusLabel(const QWidget* context, const QString& status)
{
    if (status == QLatin1String("held"))
        return t1ui::t1Tr(context, QStringLiteral("معلّق"), QStringLiteral("Held"));
    if (status == QLatin1String("fired"))
        return t1ui::t1Tr(context, QStringLiteral("بالمطبخ"), QStringLiteral("In the kitchen"));
    if (status == QLatin1String("preparing"))
        return t1ui::t1Tr(context, QStringLiteral("قيد التحضير"), QStringLiteral("Preparing"));
    if (status == QLatin1String("ready"))
        return t1ui::t1Tr(context, QStringLiteral("جاهز"), QStringLiteral("Ready"));
    if (status == QLatin1String("served"))
        return t1ui::t1Tr(context, QStringLiteral("قُدّم"), QStringLiteral("Served"));
    if (status == QLatin1String("void"))
        return t1ui::t1Tr(context, QStringLiteral("ملغى"), QStringLiteral("Void"));
    return t1ui::t1Tr(context, QStringLiteral("جديد"), QStringLiteral("New"));
}

} // namespace pos
