/*
 * Runs the screen of the day's bookings: a list of rows with a detail panel beside or below it,
 * under a top bar and an offline banner. Changes from the controllers, selection, resizing and
 * language all go through scheduleRebuild(), which folds them into one queued rebuild(). With no
 * bookings a rebuild shows a spinner, an error or an empty state; otherwise it keeps the rows and
 * the panel whose shown data stayed the same. User actions are coroutines, and run() holds the
 * busy flag around their work. After a wait they check a guarded pointer before using the object
 * again.
 */
#include "bookings_screen/bookings_screen.h"

#include "bookings/bookings_controller.h"
#include "bookings_screen/booking_panel.h"
#include "bookings_screen/booking_prompts.h"
#include "bookings_screen/booking_row.h"
#include "bookings_screen/bookings_keys.h"
#include "core/riyadh_time.h"
#include "core/spawn.h"
#include "pos_controller/pos_controller.h"
#include "sale/payment_dialog.h"
#include "ui/common/guard.h"
#include "ui/common/pos_card.h"
#include "ui/common/pos_notices.h"
#include "ui/common/pos_scope.h"
#include "ui/common/pos_text.h"
#include "ui/top_bar/pos_menu.h"
#include "ui/top_bar/pos_top_bar.h"

#include "t1_ui/components/t1_button.h"
#include "t1_ui/components/t1_inline_alert.h"
#include "t1_ui/core/t1_format.h"
#include "t1_ui/foundation/t1_accessible.h"
#include "t1_ui/foundation/t1_text.h"
#include "t1_ui/states/t1_empty_state.h"
#include "t1_ui/states/t1_error_state.h"
#include "t1_ui/states/t1_spinner.h"
#include "t1_ui/t1_context.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <utility>

namespace pos {
namespace {

constexpr int kGap = 16;
constexpr int kRowGap = 12;
constexpr int kPanelWidth = 400;
constexpr int kPanelHeight = 380;

// Any code that starts with "apps." counts as forbidden, like the exact code "perm.denied"; codes
// not named here fall back to the generic state.
t1ui::T1ErrorKind errorKind(const QString& code)
{
    if (code == QLatin1String("pos.online_required"))
        return t1ui::T1ErrorKind::offline;
    if (code == QLatin1String("perm.denied") || code.startsWith(QLatin1String("apps.")))
        return t1ui::T1ErrorKind::forbidden;
    return t1ui::T1ErrorKind::generic;
}

} // namespace

BookingsScreen::BookingsScreen(PrintService& printer, QWidget* parent)
    : QWidget(parent)
    , m_printer(printer)
{
    setObjectName(bookings_keys::screen);
    PosController& pos = PosScope::of(this);
    m_b = new BookingsController(pos, this);

    m_page = new QVBoxLayout(this);
    m_page->setContentsMargins(0, 0, 0, 0);
    m_page->setSpacing(0);
    // The menu has to exist before buildTopBar(), which hands it to the bar and raises it.
    m_menu = new PosMenu(PosMenuActions{}, this);
    buildTopBar();
    m_banner = new t1ui::T1InlineAlert(t1ui::T1ToneName::warn, QString(), 0xE2C1 /* cloud_off */, this);
    m_banner->setObjectName(bookings_keys::offline);
    m_page->addWidget(m_banner);
    // Called directly, not queued, so the screen has its content before it is first shown.
    rebuild();

    connect(m_b, &BookingsController::changed, this, [this] { scheduleRebuild(); });
    connect(&pos, &PosController::changed, this, [this] { scheduleRebuild(); });
}

BookingsScreen::~BookingsScreen()
{
    // Disposed here, while the members are still valid: Qt deletes child objects only in the base
    // class destructor, which runs after this body.
    m_b->dispose();
}

void BookingsScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The first read is started once in the screen's life; hiding and showing it again does not
    // repeat it.
    if (m_started)
        return;
    m_started = true;
    // After the first frame: the stored list shows while the day is read.
    QPointer<BookingsController> b(m_b);
    QMetaObject::invokeMethod(this, [b] {
        if (b)
            spawn(b->refresh(), QStringLiteral("bookings refresh"));
    }, Qt::QueuedConnection);
}

void BookingsScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Asks for a rebuild only when the width lies on the other side of the limit from the layout
    // last built; the rows and panel stretch by themselves otherwise.
    if ((width() >= kSideBySideFrom) != m_sideBySide)
        scheduleRebuild();
}

void BookingsScreen::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LocaleChange || event->type() == QEvent::LayoutDirectionChange) {
        // The bar is replaced only when the language differs from the one it was built in; a
        // change of direction alone just rebuilds the content. The null test covers events that
        // arrive before the constructor has made the bar.
        if (m_topBar && t1ui::t1Format(this).language() != m_barLanguage)
            QMetaObject::invokeMethod(this, [this] { buildTopBar(); }, Qt::QueuedConnection);
        scheduleRebuild();
    }
    QWidget::changeEvent(event);
}

void BookingsScreen::buildTopBar()
{
    m_barLanguage = t1ui::t1Format(this).language();
    auto* bar = new PosTopBar(t1ui::t1Tr(this, QStringLiteral("مواعيد اليوم"), QStringLiteral("Today's appointments")),
                              std::nullopt, {}, nullptr, m_menu, this);
    if (m_topBar) {
        // replaceWidget() returns the layout item of the old bar, which the caller must delete.
        // The bar itself is not deleted with it, so it is hidden now and removed later by the
        // event loop.
        delete m_page->replaceWidget(m_topBar, bar);
        m_topBar->hide();
        m_topBar->deleteLater();
    } else {
        m_page->insertWidget(0, bar);
    }
    m_topBar = bar;
    // Shown at once, since a widget added to a visible parent would otherwise appear only on a
    // later turn of the loop.
    if (isVisible())
        bar->show();
    // The new bar is a younger sibling and would lie above the menu.
    m_menu->raise();
}

void BookingsScreen::scheduleRebuild()
{
    // Several changes in one turn of the loop, such as a selection and a controller signal, lead
    // to a single rebuild.
    if (m_rebuildPending)
        return;
    m_rebuildPending = true;
    // From the loop, never inside a control's own handler: the rebuild
    // replaces every control of the list and the panel.
    QMetaObject::invokeMethod(this, [this] { rebuild(); }, Qt::QueuedConnection);
}

void BookingsScreen::syncBanner()
{
    const PosController& pos = PosScope::of(this);
    m_banner->setVisible(!pos.online());
    // The hidden banner keeps its old text, which is written anew the next time the till is
    // offline.
    if (pos.online())
        return;
    // A fetch time means there is a stored day to look at, so its age is shown; without one the
    // text says that appointments need the server.
    if (const std::optional<QDateTime>& at = m_b->fetchedAt()) {
        const QString time = t1ui::t1Format(this).time(riyadhWall(*at));
        m_banner->setMessage(t1ui::t1TrFill(
            this, QStringLiteral("غير متصل — آخر تحديث {0}. التسجيل والتعيين يرجعان مع الاتصال، والبيع يُحفظ على الجهاز."),
            QStringLiteral("Offline — last updated {0}. Check-in and assigning come back with the connection; sales are "
                           "saved on the device."),
            {time}));
    } else {
        m_banner->setMessage(t1ui::t1Tr(this, QStringLiteral("غير متصل — المواعيد تحتاج الخادم."),
                                        QStringLiteral("Offline — appointments need the server.")));
    }
}

void BookingsScreen::rebuild()
{
    // Cleared before the work, so a change that arrives during the rebuild queues another one
    // instead of being lost.
    m_rebuildPending = false;
    syncBanner();
    // Read before buildContent(), which may lay the rows out again or drop the list; it is put
    // back after the new content is in place.
    const int scroll = m_listScroll ? m_listScroll->verticalScrollBar()->value() : 0;
    QWidget* next = buildContent();
    // buildContent() returns the same frame when only rows or the panel changed, and then nothing
    // is swapped.
    if (next != m_content) {
        if (m_content) {
            delete m_page->replaceWidget(m_content, next);
            // Deleting at once is possible because a queued rebuild does not run inside a handler
            // of these controls. Anything to be kept, such as the list, must have left the old
            // content by now.
            delete m_content;
        } else {
            m_page->addWidget(next, 1);
        }
        m_content = next;
    }
    if (isVisible())
        next->show();
    if (m_listScroll)
        m_listScroll->verticalScrollBar()->setValue(scroll);
    m_menu->raise();
}

// Permission comes first, then loading, error and empty, each of which needs an empty list: while
// bookings are present, a running or failed refresh leaves them on screen. Paths that return a
// state widget instead of the list call dropList() first, because rebuild() then deletes the old
// frame and the pointers into it would dangle.
QWidget* BookingsScreen::buildContent()
{
    PosController& pos = PosScope::of(this);
    const std::optional<CashierSession>& session = pos.session();
    if (!session || !session->can(QStringLiteral("pos.sell"))) {
        dropList();
        t1ui::T1EmptyStateArgs args;
        args.icon = 0xE897; // lock
        args.title = t1ui::t1Tr(this, QStringLiteral("ما عندك صلاحية البيع"), QStringLiteral("You cannot sell"));
        args.description = t1ui::t1Tr(this, QStringLiteral("مواعيد اليوم تحتاج صلاحية «البيع في نقطة البيع». اطلبها من المدير."),
                                      QStringLiteral("Today's appointments need the \"POS sell\" permission. Ask a manager."));
        args.actionLabel = t1ui::t1Tr(this, QStringLiteral("تبديل الكاشير"), QStringLiteral("Switch cashier"));
        QPointer<BookingsScreen> self(this);
        args.onAction = [self] {
            if (self)
                PosScope::of(self).lock();
        };
        auto* state = new t1ui::T1EmptyState(args, this);
        state->setObjectName(bookings_keys::noPerm);
        if (state->actionButton())
            state->actionButton()->setObjectName(QStringLiteral("bk-switch-cashier"));
        return state;
    }

    const QList<PosBooking>& list = m_b->bookings();
    if (list.isEmpty())
        dropList();
    if (list.isEmpty() && m_b->loading()) {
        auto* holder = new QWidget(this);
        auto* box = new QVBoxLayout(holder);
        auto* spinner = new t1ui::T1Spinner(32, 3, holder);
        spinner->setObjectName(bookings_keys::spinner);
        t1ui::T1A11y::set(spinner, QAccessible::Animation,
                          t1ui::t1Tr(this, QStringLiteral("جاري التحميل"), QStringLiteral("Loading")));
        box->addWidget(spinner, 0, Qt::AlignCenter);
        return holder;
    }
    if (list.isEmpty() && m_b->error()) {
        const PosError& e = *m_b->error();
        t1ui::T1ErrorStateArgs args;
        args.kind = errorKind(e.code());
        args.description = posErrorText(this, e);
        QPointer<BookingsController> b(m_b);
        args.onRetry = [b] {
            if (b)
                spawn(b->refresh(), QStringLiteral("bookings retry"));
        };
        auto* state = new t1ui::T1ErrorState(args, this);
        state->setObjectName(bookings_keys::error);
        for (t1ui::T1Button* button : state->buttons())
            button->setObjectName(QStringLiteral("bk-retry"));
        return state;
    }
    if (list.isEmpty()) {
        t1ui::T1EmptyStateArgs args;
        args.icon = 0xE878; // event
        args.title = t1ui::t1Tr(this, QStringLiteral("ما فيه مواعيد اليوم"), QStringLiteral("No appointments today"));
        args.description = t1ui::t1Tr(this, QStringLiteral("المواعيد تُحجز من صفحة الحجز أو لوحة التحكم، وتظهر هنا لحظيًا."),
                                      QStringLiteral("Appointments are booked on the booking page or in the dashboard and show here."));
        args.actionLabel = t1ui::t1Tr(this, QStringLiteral("تحديث"), QStringLiteral("Refresh"));
        args.actionIcon = 0xE5D5; // refresh
        QPointer<BookingsController> b(m_b);
        args.onAction = [b] {
            if (b)
                spawn(b->refresh(), QStringLiteral("bookings refresh"));
        };
        auto* state = new t1ui::T1EmptyState(args, this);
        state->setObjectName(bookings_keys::empty);
        if (state->actionButton())
            state->actionButton()->setObjectName(QStringLiteral("bk-refresh"));
        return state;
    }

    // A booking that left the list can no longer be selected; in the stacked layout its panel goes
    // with the selection.
    if (m_selected && !m_b->byId(*m_selected))
        m_selected.reset();
    const bool sideBySide = width() >= kSideBySideFrom;
    // The direction is part of the tag, so a switch between left-to-right and right-to-left also
    // counts as a change.
    const QString language = t1ui::t1Format(this).language() + (isRightToLeft() ? QStringLiteral("-rtl") : QString());
    // The list is built before the frame, so the same scroll area can be moved from an old frame
    // into a new one.
    QWidget* listView = buildList();
    if (!m_listHolder || sideBySide != m_sideBySide || isRightToLeft() != m_holderRtl) {
        // A new frame only when the window crosses the width of two columns;
        // otherwise the list stays where it is and only the panel changes.
        m_sideBySide = sideBySide;
        m_holderRtl = isRightToLeft();
        QWidget* old = m_listHolder;
        m_listHolder = new QWidget(this);
        // The old panel is a child of the old frame and dies with it below; clearing the pointer
        // prevents a second delete.
        m_panel = nullptr;
        // Takes the list out of the old frame. This must come before the old frame is deleted, or
        // the list and its rows would go too.
        listView->setParent(m_listHolder);
        if (sideBySide) {
            // Layout margins are physical left and right and are not mirrored, hence the test of
            // direction: left-to-right gives 0 and 16, right-to-left 16 and 0.
            auto* row = new QHBoxLayout(m_listHolder);
            // The list keeps its own margin; the panel's is at the window's edge.
            row->setContentsMargins(m_holderRtl ? kGap : 0, 0, m_holderRtl ? 0 : kGap, 0);
            row->setSpacing(0);
            row->addWidget(listView, 1);
            m_panelSlot = new QVBoxLayout;
            m_panelSlot->setContentsMargins(0, kGap, 0, kGap);
            row->addLayout(m_panelSlot);
        } else {
            auto* column = new QVBoxLayout(m_listHolder);
            column->setContentsMargins(0, 0, 0, 0);
            column->setSpacing(0);
            column->addWidget(listView, 1);
            m_panelSlot = new QVBoxLayout;
            m_panelSlot->setContentsMargins(kGap, 0, kGap, kGap);
            column->addLayout(m_panelSlot);
        }
        // The old frame is deleted on the next line, so rebuild() must not find it in m_content;
        // it then adds the new frame instead of replacing one.
        if (old == m_content)
            m_content = nullptr; // replaced below, after the list left it
        delete old;
        // setParent() hides a widget, so the moved list has to be shown again.
        listView->show();
    }
    // The panel is made again only when what it shows changed: a rebuild
    // for another booking's change leaves it as it stands.
    PanelShows shows = panelShows(language);
    // The frame and the panel both stay, which also keeps the focus and state of the panel's
    // buttons.
    if (m_panel && shows == m_panelShows)
        return m_listHolder;
    m_panelShows = std::move(shows);
    delete m_panel;
    m_panel = nullptr;
    // Side by side the column is always filled, with a hint when nothing is selected. Stacked, the
    // panel takes height from the list only while a booking is selected.
    if (m_sideBySide || m_selected) {
        m_panel = buildPanel();
        m_panel->setParent(m_listHolder);
        if (m_sideBySide)
            m_panel->setFixedWidth(kPanelWidth);
        else
            m_panel->setFixedHeight(kPanelHeight);
        m_panelSlot->addWidget(m_panel);
        m_panel->show();
    }
    return m_listHolder;
}

QWidget* BookingsScreen::buildList()
{
    const PosController& pos = PosScope::of(this);
    // The scroll area and its body are made once and reused until dropList(); later calls only
    // change the rows inside.
    if (!m_listScroll) {
        m_listScroll = new QScrollArea(this);
        m_listScroll->setObjectName(bookings_keys::list);
        m_listScroll->setFrameShape(QFrame::NoFrame);
        m_listScroll->setWidgetResizable(true);
        m_listScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto* body = new QWidget(m_listScroll);
        m_rows = new QVBoxLayout(body);
        m_rows->setContentsMargins(kGap, kGap, kGap, kGap);
        m_rows->setSpacing(kRowGap);
        m_listScroll->setWidget(body);
    }
    QWidget* body = m_listScroll->widget();
    // Rows for repeated ids are made anew on every pass. The exchange empties the member before
    // the rows are deleted, so it holds no dead pointers.
    qDeleteAll(std::exchange(m_extraRows, {}));
    // Part of what a row shows: when busy or online changes it, every kept row is made again, with
    // or without its check-in callback.
    const bool canAct = !m_busy && pos.online();
    const QString language = t1ui::t1Format(this).language() + (isRightToLeft() ? QStringLiteral("-rtl") : QString());
    // The rows are kept in place: a booking's row is looked up once, compared
    // with what it shows, and made again only when that changed. Nothing is
    // copied for a row that stays.
    const quint32 pass = ++m_rowPass;
    QList<QWidget*> order;
    order.reserve(m_b->bookings().size());
    bool made = false;
    const auto makeRow = [&](const PosBooking& b, bool selected) {
        BookingRow::Actions actions;
        // The callbacks own a copy of the id, because the booking they were made from can be
        // replaced before a tap.
        const QString id = b.id;
        actions.onSelect = [this, id] { select(id); };
        if (canAct)
            actions.onCheckIn = [this, id] { start(checkIn(id), QStringLiteral("bookings check-in")); };
        made = true;
        return new BookingRow(b, selected, std::move(actions), body);
    };
    for (const PosBooking& b : m_b->bookings()) {
        const bool selected = m_selected == b.id;
        auto it = m_shownRows.find(b.id);
        if (it != m_shownRows.end() && it->pass == pass) {
            // The same id a second time: its own row, not kept.
            QWidget* extra = makeRow(b, selected);
            m_extraRows.append(extra);
            order.append(extra);
            continue;
        }
        if (it == m_shownRows.end())
            it = m_shownRows.insert(b.id, ShownRow{});
        // Working through the reference updates the stored entry itself, so the comparison on the
        // next pass sees what was shown on this one.
        ShownRow& kept = *it;
        if (!kept.row || kept.selected != selected || kept.canAct != canAct || kept.language != language
            || kept.json != b.json) {
            // A new entry has no row yet, and deleting null does nothing.
            delete kept.row;
            kept.row = makeRow(b, selected);
            kept.json = b.json;
            kept.selected = selected;
            kept.canAct = canAct;
            kept.language = language;
        }
        kept.pass = pass;
        order.append(kept.row);
    }
    // Rows of bookings no longer listed.
    for (auto it = m_shownRows.begin(); it != m_shownRows.end();) {
        if (it->pass == pass) {
            ++it;
            continue;
        }
        delete it->row;
        // erase() returns the entry after the removed one, so the loop must not advance a second
        // time.
        it = m_shownRows.erase(it);
    }
    // The layout is laid again only when a row is new or the order changed
    // (a new row may sit where a deleted one was: pointers alone do not tell).
    if (made || order != m_rowOrder) {
        // Deletes only the layout items, the trailing stretch included; the row widgets stay alive
        // and are added again in the new order.
        while (QLayoutItem* item = m_rows->takeAt(0))
            delete item;
        for (QWidget* row : order) {
            m_rows->addWidget(row);
            row->show(); // now, not on the next turn of the loop: no frame without it
        }
        // Keeps a short list at the top instead of spreading the rows over the height.
        m_rows->addStretch(1);
        m_rowOrder = order;
    }
    return m_listScroll;
}

// Leaves the frame to rebuild() when it is the current content, and deletes only the list inside
// it. The row pointers are cleared, not deleted, since the rows belong to the scroll area and went
// with it. Calling it with no list built is harmless, as the pointers are null.
void BookingsScreen::dropList()
{
    // The frame goes as the old content (or now, when it is not shown).
    if (m_listHolder != m_content)
        delete m_listHolder;
    else
        delete m_listScroll;
    m_listHolder = nullptr;
    m_listScroll = nullptr;
    m_panel = nullptr;
    m_panelSlot = nullptr;
    m_rows = nullptr;
    m_shownRows.clear();
    m_extraRows.clear();
    m_rowOrder.clear();
}

// Collects what the panel's look depends on, so that two results can be compared. Anything new
// that BookingPanel displays or reacts to must be added here too, or the panel will stay as it was
// when that value changes.
BookingsScreen::PanelShows BookingsScreen::panelShows(const QString& language) const
{
    PanelShows shows;
    shows.language = language;
    shows.sideBySide = m_sideBySide;
    const std::optional<PosBooking> b = m_selected ? m_b->byId(*m_selected) : std::nullopt;
    // Without a booking only the language and the layout matter, because the panel holds just the
    // hint.
    if (!b)
        return shows;
    shows.booking = b->json;
    shows.busy = m_busy;
    shows.online = PosScope::of(this).online();
    if (const auto used = m_b->sessionUsed().constFind(b->id); used != m_b->sessionUsed().constEnd())
        shows.sessionUsed = *used;
    // The zero characters keep the parts apart: "ab" with "c" and "a" with "bc" would otherwise
    // join to the same text.
    if (const std::optional<PosError> blocked = m_b->saleBlocked(*b))
        shows.blocked = blocked->code() + QChar(0) + blocked->messageAr() + QChar(0) + blocked->messageEn();
    // Compared in the same two-decimal form in which the panel shows it.
    shows.due = m_b->due(*b).toFixed(2);
    return shows;
}

QWidget* BookingsScreen::buildPanel()
{
    QWidget* inner = nullptr;
    const std::optional<PosBooking> b = m_selected ? m_b->byId(*m_selected) : std::nullopt;
    if (b) {
        BookingPanel::State state;
        state.busy = m_busy;
        state.online = PosScope::of(this).online();
        BookingPanel::Actions actions;
        // The callbacks outlive this function's copy of the booking, so they hold the id and look
        // the booking up again when they run.
        const QString id = b->id;
        actions.onAssign = [this, id] { start(assign(id), QStringLiteral("bookings assign")); };
        actions.onPay = [this, id] { start(pay(id), QStringLiteral("bookings pay")); };
        inner = new BookingPanel(*b, *m_b, state, std::move(actions), this);
    } else {
        auto* hint = posText(t1ui::t1Tr(this, QStringLiteral("اختر موعدًا لعرض تفاصيله."),
                                        QStringLiteral("Pick an appointment to see it.")),
                             &t1ui::T1Typography::body, &t1ui::T1Palette::textMuted, this, 2);
        hint->setObjectName(bookings_keys::pickHint);
        hint->setAlignment(Qt::AlignCenter);
        inner = hint;
    }
    return new PosCard(inner, kGap, std::nullopt, std::nullopt, this);
}

void BookingsScreen::select(const QString& id)
{
    // The handler of the tapped row owns the text behind id; since the rebuild is only queued,
    // that row still exists during this call.
    m_selected = id;
    scheduleRebuild();
}

void BookingsScreen::start(QCoro::Task<void> task, const QString& what)
{
    spawn(std::move(task), what);
}

// Sets the busy flag for the length of the action and clears it on success and on failure,
// provided the screen still exists. A QCoro coroutine runs at once up to its first suspension, so
// an action such as syncThenRefresh() has already begun when the flag is set.
QCoro::Task<void> BookingsScreen::run(QCoro::Task<void> action)
{
    QPointer<BookingsScreen> self(this);
    m_busy = true;
    scheduleRebuild();
    try {
        co_await guard(this, std::move(action));
    } catch (...) {
        if (self) {
            m_busy = false;
            scheduleRebuild();
        }
        // Passed on to the awaiting coroutine, whose steps after run() are then skipped.
        throw;
    }
    if (!self)
        co_return;
    m_busy = false;
    scheduleRebuild();
}

// Takes the id by value: the row that started it may be deleted while the coroutine is suspended,
// and its handler's copy with it.
QCoro::Task<void> BookingsScreen::checkIn(QString bookingId)
{
    const std::optional<PosBooking> booking = m_b->byId(bookingId);
    if (!booking)
        co_return;
    QList<BookingPackage> usable;
    for (const BookingPackage& p : booking->packages) {
        if (p.usable())
            usable.append(p);
    }
    QPointer<BookingsScreen> self(this);
    std::optional<QString> subscription;
    // With no usable package there is nothing to ask, and the check-in goes ahead with no
    // subscription.
    if (!usable.isEmpty()) {
        const std::optional<QString> choice = co_await askPackage(this, *booking, usable);
        // The screen is tested first. An unset choice means the cashier backed out, so nothing is
        // sent; the empty text goes on with subscription unset, and an id such as "s1" is passed
        // along.
        if (!self || !choice)
            co_return;
        if (!choice->isEmpty())
            subscription = *choice;
    }
    co_await run(m_b->checkIn(bookingId, subscription));
    if (self)
        select(bookingId);
}

QCoro::Task<void> BookingsScreen::assign(QString bookingId)
{
    QPointer<BookingsScreen> self(this);
    // The list of performers may not have been read yet, so one refresh is tried. If it stays
    // empty, askPerformer() explains that instead of showing rows.
    if (m_b->staff().isEmpty()) {
        co_await m_b->refresh();
        if (!self)
            co_return;
    }
    // Looked up after the refresh, which may have changed the booking or removed it from the day.
    const std::optional<PosBooking> booking = m_b->byId(bookingId);
    if (!booking)
        co_return;
    const std::optional<QString> picked = co_await askPerformer(this, *booking, m_b->staff());
    // Picking the performer already set sends nothing. A booking with no performer differs from
    // any id, so its first choice always goes through.
    if (!self || !picked || *picked == booking->staffId)
        co_return;
    co_await run(m_b->assign(bookingId, *picked));
}

// The order matters: the sync comes first, so the refresh reads the bookings after the sale had
// its chance to reach the server. Only the guarded controller is used after the first wait, since
// the screen may be gone.
QCoro::Task<void> BookingsScreen::syncThenRefresh()
{
    QPointer<BookingsController> b(m_b);
    PosController& pos = PosScope::of(this);
    co_await pos.syncNow(false);
    if (b)
        co_await b->refresh();
}

// Goes from the cheapest check to the payment: blocked sale, open shift, nothing due, cart,
// dialog. The first three apply before the cart is touched, so leaving early there needs no
// cleaning up.
QCoro::Task<void> BookingsScreen::pay(QString bookingId)
{
    const std::optional<PosBooking> booking = m_b->byId(bookingId);
    if (!booking)
        co_return;
    PosController& pos = PosScope::of(this);
    if (const std::optional<PosError> blocked = m_b->saleBlocked(*booking)) {
        showPosError(this, *blocked);
        co_return;
    }
    // Needed for completing with nothing due as well, as this test comes before that branch.
    if (!pos.shift()) {
        showPosError(this, PosError::fromCode(QStringLiteral("shift.not_found")));
        co_return;
    }
    // With 0.00 due there is nothing to collect, so the booking is completed without cart, payment
    // dialog or invoice number.
    if (m_b->due(*booking).isZero()) {
        co_await run(m_b->complete(bookingId));
        co_return;
    }
    try {
        // A failure here is shown and ends the attempt before the payment dialog opens.
        m_b->loadIntoCart(*booking);
    } catch (const PosError& e) {
        showPosError(this, e);
        co_return;
    }
    QPointer<BookingsScreen> self(this);
    const std::optional<IssuedDoc> issued = co_await paymentDialog(this, m_printer);
    if (!self)
        co_return;
    if (!issued) {
        // Left without paying: the booking's line leaves the cart.
        m_b->clearCart();
        co_return;
    }
    const QString number = issued->doc.localNumber;
    // Done before any sync and also when offline, so the link between booking and local invoice
    // number does not depend on the connection.
    m_b->markSold(bookingId, number);
    if (pos.online()) {
        co_await run(syncThenRefresh());
        if (!self)
            co_return;
    }
    // Read again, because the copy taken at the start predates the payment and the refresh.
    const std::optional<PosBooking> after = m_b->byId(bookingId);
    // Refused when it reached the back office: never told it will complete.
    if (after) {
        // Only a refusal of the sale stops here; another blocking reason at this point does not
        // hide the message that the sale was made.
        if (const std::optional<PosError> blocked = m_b->saleBlocked(*after);
            blocked && blocked->code() == QLatin1String("booking.sale_refused")) {
            showPosError(this, *blocked);
            co_return;
        }
    }
    // Needs the refreshed booking to be done. Offline, not yet completed or no longer listed, the
    // cashier is told that the sale is saved and the rest follows with the sync.
    if (after && after->done())
        showPosInfo(this, t1ui::t1TrFill(this, QStringLiteral("اكتمل الموعد وارتبط بالفاتورة {0}."),
                                         QStringLiteral("The appointment is completed and tied to invoice {0}."), {number}));
    else
        showPosInfo(this, t1ui::t1Tr(this, QStringLiteral("انحفظ البيع على الجهاز. يكتمل الموعد بفاتورته تلقائيًا عند المزامنة."),
                                     QStringLiteral("The sale is saved on the device. The appointment completes with its "
                                                    "invoice automatically when it syncs.")));
}

} // namespace pos
