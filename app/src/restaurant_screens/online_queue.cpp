/*
 * Shows the delivery-app orders that wait for a decision and sends the cashier's accept or reject
 * to the RestaurantController. Each rebuild of the frame draws the whole body anew from the two
 * controllers, so whatever must outlive a rebuild (chosen minutes, busy mark, last refusal) sits
 * in a map keyed by order id. A press goes through acceptOrder or rejectOrder into run, which
 * marks the order busy, asks for a rebuild and hands the controller's task to busyStep. Opening
 * the sheet ends the flash and starts a refresh before the dialog is built, then waits until it
 * closes.
 */
#include "restaurant_screens/online_queue.h"

#include "restaurant_screens/rest_common.h"
#include "restaurant_screens/rest_tile.h"

#include "core/cashier_session.h"
#include "core/pos_error.h"
#include "core/spawn.h"
#include "pos_controller/pos_controller.h"
#include "restaurant/pending_online.h"
#include "restaurant/restaurant_controller.h"
#include "ui/common/dialog_wait.h"
#include "ui/common/guard.h"
#include "ui/common/pos_card.h"
#include "ui/common/pos_notices.h"
#include "ui/common/pos_text.h"

#include "t1_ui/components/t1_button.h"
#include "t1_ui/core/t1_format.h"
#include "t1_ui/foundation/t1_accessible.h"
#include "t1_ui/foundation/t1_amount.h"
#include "t1_ui/overlay/t1_dialog.h"
#include "t1_ui/states/t1_empty_state.h"
#include "t1_ui/states/t1_error_state.h"
#include "t1_ui/states/t1_spinner.h"
#include "t1_ui/t1_context.h"

#include <QHBoxLayout>
#include <QMap>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <functional>
#include <optional>

namespace pos {

namespace {

constexpr char16_t kOfflineIcon = 0xE2C1; // cloud_off
constexpr char16_t kEmptyIcon = 0xE558; // delivery_dining
// Used when neither the cashier nor the order names a time. It is one of the choices below, so its
// chip shows as selected.
constexpr int kDefaultPrep = 15;
// The chips appear in this order, and the minutes are part of each chip's object name, so the
// values must stay distinct.
constexpr std::array<int, 6> kPrepChoices = {10, 15, 20, 30, 45, 60};
// From this age on a waiting order's age shows in the alert colour.
constexpr qint64 kLateMinutes = 5;

// What a card keeps between rebuilds, by order: the chosen preparation
// time (none until first chosen: the order's own, else 15), whether its
// decision is on its way, and the last refusal.
struct CardState {
    // While empty, the card follows the order's own time, even if a refresh changes it; once set,
    // it wins over that time.
    std::optional<int> prep;
    bool busy = false;
    // Cleared when a new decision starts, so an old refusal does not stand beside a running
    // attempt.
    std::optional<QString> message;
};

// The frame of the queue's content, rebuilt on every change of either
// controller and, through refresh(), after a card's own changes.
class QueueFrame : public RestaurantBuilder {
public:
    using RestaurantBuilder::RestaurantBuilder;

    // One rebuild on the next turn of the loop: a card's own control may be
    // the one that asked.
    void refresh()
    {
        // Several requests within one turn end in one rebuild: the first queues the timer and the
        // others return here.
        if (m_asked)
            return;
        m_asked = true;
        // The frame is the timer's context, so a frame destroyed before the next turn drops the
        // call.
        QTimer::singleShot(0, this, [this] {
            // Cleared before the rebuild, so a refresh asked for while building queues another one
            // instead of being lost.
            m_asked = false;
            rebuild();
        });
    }

private:
    bool m_asked = false;
};

QString shaped(const QWidget* context, qint64 n)
{
    return t1ui::t1Format(context).shape(QString::number(n));
}

QString minutesLabel(const QWidget* context, int minutes)
{
    return t1ui::t1TrFill(context, QStringLiteral("{0} د"), QStringLiteral("{0} min"), {shaped(context, minutes)},
                          {QString::number(minutes)});
}

// The dialog keeps no list of its own. It reads the orders from the controller on each build and
// looks an order up again before deciding on it, because the list can change while the dialog is
// open.
class OnlineQueue : public t1ui::T1Dialog {
public:
    explicit OnlineQueue(QWidget* context);

private:
    QWidget* build(QWidget* context, PosController& pos, RestaurantController& rest);
    QWidget* content(QWidget* parent, PosController& pos, RestaurantController& rest, bool mayDecide);
    QWidget* card(QWidget* parent, const PendingOnline& order, bool enabled, const QDateTime& now);
    int prepOf(const PendingOnline& order) const;
    void choosePrep(const QString& id, int minutes);
    // The coroutines take their arguments by value: a rebuild may destroy the handler that started
    // them, and the controller's list may change, before they resume.
    QCoro::Task<void> acceptOrder(QString id);
    QCoro::Task<void> rejectOrder(PendingOnline order);
    QCoro::Task<void> run(QString id, std::function<QCoro::Task<void>()> action);

    // Not owned; the controller has to outlive the dialog.
    RestaurantController& m_rest;
    QueueFrame* m_frame;
    // Entries appear with the first chosen time or decision. A missing entry means no choice, not
    // busy and no message.
    QMap<QString, CardState> m_cards;
};

// The base gets an empty title because build() sets the real one, with the current count, on each
// rebuild.
OnlineQueue::OnlineQueue(QWidget* context)
    : T1Dialog(QString(), context)
    , m_rest(RestaurantScope::of(context))
{
    setObjectName(online_keys::queue);
    // The direction copied here also decides in card() whether an order number gets its isolate
    // marks.
    setLayoutDirection(context->layoutDirection());
    setLocale(context->locale());
    setDialogSize(t1ui::T1DialogSize::lg);
    setShowClose(true);
    auto* close = new t1ui::T1Button(t1ui::t1Tr(this, QStringLiteral("إغلاق"), QStringLiteral("Close")),
                                     [this] { reject(); }, t1ui::T1ButtonVariant::outline);
    close->setObjectName(online_keys::close);
    setActions({close});
    m_frame = new QueueFrame(
        [this](QWidget* frame, PosController& pos, RestaurantController& rest) { return build(frame, pos, rest); },
        this);
    setBody(m_frame);
}

// Runs on each rebuild and returns a new body. Dropping old states and setting the title happen
// here too, so both stay in step with the list the cards are drawn from.
QWidget* OnlineQueue::build(QWidget* context, PosController& pos, RestaurantController& rest)
{
    const std::vector<PendingOnline>& pending = rest.pending();
    // A card's state belongs to its order: an order gone from the list takes it along.
    for (auto it = m_cards.begin(); it != m_cards.end();) {
        const bool listed = std::any_of(pending.begin(), pending.end(),
                                        [&](const PendingOnline& order) { return order.id == it.key(); });
        // erase() already returns the next entry, so the loop header does not step. Erasing here
        // is also why run() finds its entry again by id after a wait instead of keeping a
        // reference.
        it = listed ? std::next(it) : m_cards.erase(it);
    }
    const qint64 n = static_cast<qint64>(pending.size());
    // Three waiting orders put a 3 at the end of the title; with none the count is left out rather
    // than shown as zero.
    setTitle(n > 0 ? t1ui::t1TrFill(this, QStringLiteral("طلبات أونلاين بانتظار القبول · {0}"),
                                    QStringLiteral("Online orders waiting · {0}"), {shaped(this, n)},
                                    {QString::number(n)})
                   : t1ui::t1Tr(this, QStringLiteral("طلبات أونلاين بانتظار القبول"),
                                QStringLiteral("Online orders waiting")));

    const std::optional<CashierSession>& session = pos.session();
    // No session counts as no permission. The orders are still listed, but card() then attaches no
    // handlers to the chips and buttons.
    const bool mayDecide = session && session->can(QStringLiteral("orders.manage"));
    auto* body = new QWidget(context);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    if (!mayDecide) {
        auto* line = posText(t1ui::t1Tr(this,
                                        QStringLiteral("ما عندك صلاحية «إدارة الطلبات» — تقدر تشوف الطلبات، والقبول أو "
                                                       "الرفض لمدير الوردية."),
                                        QStringLiteral("You do not have \"manage orders\" — you can see the orders; a "
                                                       "shift manager accepts or rejects.")),
                             &t1ui::T1Typography::bodySm, &t1ui::T1Palette::badInk, body, 3);
        line->setObjectName(online_keys::noPermission);
        column->addWidget(line);
    }
    // Needed only beside listed orders: with an empty list, content() fills the place with its own
    // offline panel.
    if (!pos.online() && !pending.empty()) {
        auto* line = posText(t1ui::t1Tr(this, QStringLiteral("غير متصل — القبول والرفض يحتاج الخادم."),
                                        QStringLiteral("Offline — accepting or rejecting needs the server.")),
                             &t1ui::T1Typography::bodySm, &t1ui::T1Palette::badInk, body, 3);
        line->setObjectName(online_keys::offlineNote);
        column->addWidget(line);
    }
    column->addWidget(content(body, pos, rest, mayDecide));
    return body;
}

// Chooses what stands below the notes. Listed orders win over loading and error, so a refresh or
// its failure does not take the cards off the screen. With no orders the checks run in a fixed
// order: offline, loading, error, and only then the plain empty state.
QWidget* OnlineQueue::content(QWidget* parent, PosController& pos, RestaurantController& rest, bool mayDecide)
{
    const std::vector<PendingOnline>& pending = rest.pending();
    if (pending.empty()) {
        // Comes before the error check, so a refresh that failed for lack of a connection shows as
        // offline and not as a failure with a retry button.
        if (!pos.online()) {
            t1ui::T1EmptyStateArgs args;
            args.icon = kOfflineIcon;
            args.title = t1ui::t1Tr(this, QStringLiteral("غير متصل"), QStringLiteral("Offline"));
            args.description = t1ui::t1Tr(
                this, QStringLiteral("طلبات التطبيقات تصل من الخادم. تأكد من الإنترنت — تظهر هنا أول ما يرجع الاتصال."),
                QStringLiteral("Delivery-app orders come from the server. Check the connection — they show here as "
                               "soon as it is back."));
            auto* state = new t1ui::T1EmptyState(args, parent);
            state->setObjectName(online_keys::offline);
            return state;
        }
        // Comes before the error check, so a retry shows the spinner even if the error of the last
        // attempt is still held.
        if (rest.pendingLoading()) {
            auto* box = new QWidget(parent);
            box->setObjectName(online_keys::loading);
            auto* row = new QHBoxLayout(box);
            row->setContentsMargins(0, 32, 0, 32);
            row->addStretch();
            row->addWidget(new t1ui::T1Spinner(28, 3, box));
            row->addStretch();
            return box;
        }
        if (const std::optional<PosError>& error = rest.pendingError()) {
            t1ui::T1ErrorStateArgs args;
            // Only the missing permission gets its own kind; every other code shares the generic
            // one, and the description carries the details.
            args.kind = error->code() == u"perm.denied" ? t1ui::T1ErrorKind::forbidden : t1ui::T1ErrorKind::generic;
            args.description = posErrorText(this, *error);
            // The retry holds the controller and not the panel or the dialog, so it does not
            // depend on widgets that the next rebuild replaces.
            RestaurantController* restPtr = &rest;
            args.onRetry = [restPtr] {
                spawn(restPtr->refreshPending(false), QStringLiteral("refresh the delivery-app orders"));
            };
            auto* panel = new t1ui::T1ErrorState(args, parent);
            panel->setObjectName(online_keys::error);
            return panel;
        }
        t1ui::T1EmptyStateArgs args;
        args.icon = kEmptyIcon;
        args.title = t1ui::t1Tr(this, QStringLiteral("ما فيه طلبات بانتظار القبول"), QStringLiteral("No orders waiting"));
        args.description = t1ui::t1Tr(this, QStringLiteral("طلبات تطبيقات التوصيل تظهر هنا أول ما توصل، مع تنبيه صوتي."),
                                      QStringLiteral("Delivery-app orders show here as they arrive, with a sound."));
        auto* state = new t1ui::T1EmptyState(args, parent);
        state->setObjectName(online_keys::empty);
        return state;
    }

    // Fixed for this build: the clock the ages are counted to, and whether
    // a decision can be made now.
    const QDateTime now = pos.now();
    const bool online = pos.online();
    auto* list = new QWidget(parent);
    list->setObjectName(online_keys::list);
    auto* cards = new QVBoxLayout(list);
    cards->setContentsMargins(0, 0, 0, 0);
    cards->setSpacing(12);
    for (const PendingOnline& order : pending) {
        // constFind() leaves the map as it is, where operator[] would add an entry for each order
        // that is merely drawn.
        const auto state = m_cards.constFind(order.id);
        // The map knows the decisions made in this dialog. The controller also knows one started
        // from an earlier dialog, whose map is gone.
        const bool busy = (state != m_cards.cend() && state->busy) || rest.deciding(order.id);
        // Controls work only with the permission, a connection and no decision under way for this
        // order; a busy order leaves the other cards usable.
        cards->addWidget(card(list, order, mayDecide && online && !busy, now));
    }
    return list;
}

// The cashier's choice wins, then the order's own time, then the default. An order that asks for
// 25 minutes gives 25, so no chip is selected and the button offers 25; after a tap on 30 it gives
// 30. The card and acceptOrder() both ask here, so the time shown and the time sent follow one
// rule.
int OnlineQueue::prepOf(const PendingOnline& order) const
{
    const auto state = m_cards.constFind(order.id);
    if (state != m_cards.cend() && state->prep)
        return *state->prep;
    return order.prepMinutes.value_or(kDefaultPrep);
}

// Builds one order's card. The order is borrowed for the build only: the handlers capture copies,
// since a refresh can change the list the reference points into. When enabled is false the chips
// and buttons are still drawn, but without handlers.
QWidget* OnlineQueue::card(QWidget* parent, const PendingOnline& order, bool enabled, const QDateTime& now)
{
    const QString id = order.id;
    // value() gives a default state for an order without an entry and does not add one.
    const CardState state = m_cards.value(id);
    const int prep = prepOf(order);
    const bool ar = t1ui::t1IsAr(this);

    auto* inner = new QWidget;
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    // Provider and number, then the age.
    auto* head = new QHBoxLayout;
    head->setSpacing(12);
    // In a right-to-left line the number keeps its mark in front of it, as
    // "#HS-1024" reads in the delivery app.
    QString number = QStringLiteral("#") + order.number.value_or(QStringLiteral("—"));
    // U+2066 opens a left-to-right isolate and U+2069 closes it. Without the pair, the neutral #
    // could end up on the other side of the digits in Arabic text.
    if (layoutDirection() == Qt::RightToLeft)
        number = QChar(0x2066) + number + QChar(0x2069);
    const QString title = order.providerLabel(ar) + QStringLiteral(" · ") + number;
    auto* heading = posText(title, &t1ui::T1Typography::heading3, &t1ui::T1Palette::text, inner);
    heading->setObjectName(online_keys::heading(id));
    heading->setHeading(true);
    head->addWidget(heading, 1);
    if (order.receivedAt) {
        // A clock behind the back office's must not make an order look younger than new.
        const qint64 minutes = std::max<qint64>(0, order.receivedAt->msecsTo(now) / 60'000);
        const QString age = t1ui::t1TrFill(this, QStringLiteral("منذ {0} د"), QStringLiteral("{0} min ago"),
                                           {shaped(this, minutes)}, {QString::number(minutes)});
        // The division drops the seconds: 4 min 59 s counts as 4 and stays muted, 5 min 0 s counts
        // as 5 and turns to the alert colour. The age moves on only with a rebuild, as it is plain
        // text fixed at build time.
        auto* ageText = posText(age, &t1ui::T1Typography::label,
                                minutes < kLateMinutes ? &t1ui::T1Palette::textMuted : &t1ui::T1Palette::badInk, inner);
        ageText->setObjectName(online_keys::age(id));
        head->addWidget(ageText, 0, Qt::AlignVCenter);
    }
    column->addLayout(head);

    // The items as the delivery app names them (in Arabic, whatever the UI language).
    auto* items = new QWidget(inner);
    items->setObjectName(online_keys::items(id));
    auto* itemColumn = new QVBoxLayout(items);
    itemColumn->setContentsMargins(0, 0, 0, 0);
    itemColumn->setSpacing(2);
    for (const PendingOnline::Item& item : order.items) {
        // trunc() keeps the whole part of the quantity. Modifiers and the item's note follow on
        // the same text, as in "2 × name · modifier · note".
        QStringList parts{QStringLiteral("%1 × %2").arg(t1ui::t1Format(this).shape(item.qty.trunc().toString()),
                                                        item.nameAr)};
        parts.append(item.modifiers);
        if (item.notes)
            parts.append(*item.notes);
        itemColumn->addWidget(
            posText(parts.join(QStringLiteral(" · ")), &t1ui::T1Typography::body, &t1ui::T1Palette::text, items, 3));
    }
    column->addWidget(items);

    if (order.notes) {
        auto* notes = posText(*order.notes, &t1ui::T1Typography::bodySm, &t1ui::T1Palette::textSecondary, inner, 4);
        notes->setObjectName(online_keys::notes(id));
        column->addWidget(notes);
    }

    // An order without a total gets no row, so an unknown amount is not mistaken for zero.
    if (order.total) {
        auto* totalRow = new QWidget(inner);
        totalRow->setObjectName(online_keys::total(id));
        auto* row = new QHBoxLayout(totalRow);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(posText(t1ui::t1Tr(this, QStringLiteral("الإجمالي"), QStringLiteral("Total")),
                               &t1ui::T1Typography::label, &t1ui::T1Palette::textSecondary, totalRow));
        row->addStretch();
        row->addWidget(new t1ui::T1Amount(order.total->toFixed(2), t1ui::t1Type(this).number, 2, totalRow));
        column->addWidget(totalRow);
    }

    // The preparation time: the chip of the chosen minutes is selected; a
    // time of the order's own outside the six selects none.
    column->addWidget(posText(t1ui::t1Tr(this, QStringLiteral("وقت التحضير"), QStringLiteral("Prep time")),
                              &t1ui::T1Typography::label, &t1ui::T1Palette::textSecondary, inner));
    auto* chips = new QHBoxLayout;
    chips->setSpacing(8);
    for (const int minutes : kPrepChoices) {
        auto* chip = new RestTile(online_keys::prep(id, minutes), minutesLabel(this, minutes), QString(), 44, false, inner);
        // Compared with the time in effect, so the default of 15 is already marked before the
        // cashier has tapped a chip.
        chip->setSelected(minutes == prep);
        // Without a handler the time cannot be changed while a decision that already carries it is
        // on its way.
        if (enabled)
            chip->setOnTap([this, id, minutes] { choosePrep(id, minutes); });
        chips->addWidget(chip);
    }
    column->addLayout(chips);

    if (state.message) {
        auto* message = posText(*state.message, &t1ui::T1Typography::bodySm, &t1ui::T1Palette::badInk, inner, 3);
        message->setObjectName(online_keys::cardError(id));
        column->addWidget(message);
    }

    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    // Both buttons start with an empty handler and get a real one only in the enabled branch
    // below.
    auto* rejectButton = new t1ui::T1Button(t1ui::t1Tr(this, QStringLiteral("ارفض"), QStringLiteral("Reject")), {},
                                            t1ui::T1ButtonVariant::outline, t1ui::T1ButtonSize::lg, inner);
    rejectButton->setObjectName(online_keys::reject(id));
    rejectButton->setExpand(true);
    auto* acceptButton = new t1ui::T1Button(t1ui::t1TrFill(this, QStringLiteral("اقبل · {0} د"),
                                                           QStringLiteral("Accept · {0} min"), {shaped(this, prep)},
                                                           {QString::number(prep)}),
                                            {}, t1ui::T1ButtonVariant::primary, t1ui::T1ButtonSize::lg, inner);
    acceptButton->setObjectName(online_keys::accept(id));
    acceptButton->setExpand(true);
    // The busy mark does not say which decision is running, so this button shows loading for a
    // rejection as well.
    acceptButton->setLoading(state.busy || m_rest.deciding(id));
    if (enabled) {
        // Rejecting takes a copy of the order, because its number is needed for the question.
        // Accepting needs just the id and looks the order up at once.
        rejectButton->setOnPressed([this, order] { spawn(rejectOrder(order), QStringLiteral("reject a delivery-app order")); });
        acceptButton->setOnPressed([this, id] { spawn(acceptOrder(id), QStringLiteral("accept a delivery-app order")); });
    }
    actions->addWidget(rejectButton, 1);
    actions->addWidget(acceptButton, 2);
    column->addLayout(actions);

    auto* frame = new PosCard(inner, 16, std::nullopt, std::nullopt, parent);
    frame->setObjectName(online_keys::card(id));
    // Assistive tools get the same provider and number as the visible heading.
    t1ui::T1A11y::setName(frame, title);
    return frame;
}

// Stores the choice, creating the entry if there is none, and rebuilds so that both the selected
// chip and the minutes on the accept button follow. Nothing is sent until the order is accepted.
void OnlineQueue::choosePrep(const QString& id, int minutes)
{
    m_cards[id].prep = minutes;
    m_frame->refresh();
}

// Looks the order up again by id, since it may have left the list after the card was drawn; in
// that case the press ends quietly. The time is read before the first wait, and the iterator is
// not used after it, as a refresh may change the vector.
QCoro::Task<void> OnlineQueue::acceptOrder(QString id)
{
    const auto found = std::find_if(m_rest.pending().begin(), m_rest.pending().end(),
                                    [&](const PendingOnline& order) { return order.id == id; });
    if (found == m_rest.pending().end())
        co_return;
    const int prep = prepOf(*found);
    RestaurantController* rest = &m_rest;
    // Captures the controller and plain values instead of the dialog, so the request itself does
    // not touch the dialog's members.
    const std::function<QCoro::Task<void>()> action = [rest, id, prep] { return rest->acceptPending(id, prep); };
    co_await run(id, action);
}

// Asks for a reason first and decides afterwards. The question can stay open for long, so the
// dialog and the order are both checked again before anything is sent.
QCoro::Task<void> OnlineQueue::rejectOrder(PendingOnline order)
{
    QPointer<OnlineQueue> self(this);
    const QString title = t1ui::t1TrFill(this, QStringLiteral("رفض الطلب #{0}"), QStringLiteral("Reject order #{0}"),
                                         {order.number.value_or(QString())});
    const std::optional<QString> reason = co_await askReason(this, title);
    // self has to be tested before the next lines, because m_rest is a member of the dialog.
    // Without a reason nothing is sent and the card stays as it was.
    if (!reason || !self)
        co_return;
    // Read only after the wait, so an order decided elsewhere in the meantime is noticed and left
    // alone.
    const std::vector<PendingOnline>& pending = m_rest.pending();
    const bool listed =
        std::any_of(pending.begin(), pending.end(), [&](const PendingOnline& entry) { return entry.id == order.id; });
    if (!listed)
        co_return;
    RestaurantController* rest = &m_rest;
    const QString id = order.id;
    const QString why = *reason;
    const std::function<QCoro::Task<void>()> action = [rest, id, why] { return rest->rejectPending(id, why); };
    co_await run(id, action);
}

// The common path of both decisions: refuse a second one, mark the card busy, clear its old
// message, then let busyStep await the task and report through the two callbacks. The action is
// called only past the check, so a refused press does not create the controller's task.
QCoro::Task<void> OnlineQueue::run(QString id, std::function<QCoro::Task<void>()> action)
{
    // Adds the entry if the order has none. The reference is used only up to the first wait,
    // because a rebuild may erase the entry later.
    CardState& state = m_cards[id];
    // A second press before the card shows it busy does nothing, nor one
    // while a decision asked before the dialog was closed is on its way.
    if (state.busy || m_rest.deciding(id))
        co_return;
    state.busy = true;
    state.message.reset();
    m_frame->refresh();
    QPointer<OnlineQueue> self(this);
    // The card is still shown while the dialog is open and its order listed
    // (its state goes with it); only then is it told how the decision went.
    const std::function<void()> idle = [self, id] {
        // find() is used so that an order already dropped by build() is not brought back as an
        // empty entry.
        const auto it = self->m_cards.find(id);
        if (it == self->m_cards.end())
            return;
        it->busy = false;
        self->m_frame->refresh();
    };
    const std::function<void(const PosError&)> refused = [self, id](const PosError& error) {
        const auto it = self->m_cards.find(id);
        if (it == self->m_cards.end())
            return;
        // Asks for no rebuild itself; the message becomes visible with the next one.
        it->message = posErrorText(self, error);
        // Decided on another device or in the back office: say so beyond the card too.
        if (error.code() == u"aggregator.not_pending")
            showPosError(self, error);
    };
    co_await busyStep(this, action(), idle, refused);
}

} // namespace

// Clearing the flash and starting the refresh come before the dialog, so its first build already
// sees their effect on the controller.
QCoro::Task<void> onlineQueueSheet(QWidget* context)
{
    RestaurantController& rest = RestaurantScope::of(context);
    rest.seenPending();
    // Not awaited, so the dialog opens at once with the orders already known and is rebuilt when
    // the controller changes.
    spawn(rest.refreshPending(false), QStringLiteral("refresh the delivery-app orders"));
    // The dialog may be destroyed together with its screen during the wait. The pointer is then
    // null and there is nothing left to delete.
    QPointer<OnlineQueue> dialog = new OnlineQueue(context);
    co_await openAndWait(dialog);
    // Deletion is left to the event loop, since a handler of the dialog may still be running when
    // the wait ends.
    if (dialog)
        dialog->deleteLater();
}

} // namespace pos
