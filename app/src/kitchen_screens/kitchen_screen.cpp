/*
 * Shows kitchen tickets as a scrolling row of cards under a header of filters, and turns bump bar
 * keys and taps into ticket actions sent to the restaurant controller. Controller changes and the
 * screen's own state both end in build, which makes a whole new page; KitchenFrame merges, delays
 * and spreads out those builds. Between builds a one-second timer moves the clocks in place
 * through the shared m_now. Selection, scroll offset and the Expo and Bumped switches live on the
 * screen, so they survive the page being replaced. Actions name a ticket by key, never by
 * position.
 */
#include "kitchen_screens/kitchen_screen.h"

#include "kitchen_screens/all_day_count.h"
#include "kitchen_screens/kds_scroll_bar.h"
#include "kitchen_screens/kitchen_alert.h"
#include "kitchen_screens/kitchen_keys.h"
#include "kitchen_screens/kitchen_menu.h"
#include "kitchen_screens/ticket_card.h"
#include "kitchen_screens/ticket_row.h"

#include "core/spawn.h"
#include "pos_controller/pos_controller.h"
#include "restaurant/restaurant_controller.h"
#include "restaurant_screens/rest_common.h"
#include "ui/common/app_scope.h"
#include "ui/common/pos_scope.h"
#include "ui/common/pos_text.h"
#include "ui/top_bar/connection_pill.h"
#include "ui/top_bar/live_clock.h"

#include "t1_ui/components/t1_button.h"
#include "t1_ui/core/t1_format.h"
#include "t1_ui/foundation/t1_accessible.h"
#include "t1_ui/foundation/t1_paint.h"
#include "t1_ui/foundation/t1_text.h"
#include "t1_ui/pos/t1_pos_pressable.h"
#include "t1_ui/states/t1_empty_state.h"
#include "t1_ui/states/t1_error_state.h"
#include "t1_ui/states/t1_spinner.h"
#include "t1_ui/t1_context.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <memory>

namespace pos {

// The screen's frame: a restaurant builder that the screen can also ask to
// rebuild (its clock, its own view state), once per turn of the loop.
//
// A change of the controllers rebuilds it on the next turn too, except
// while it shows many tickets: a rebuild then reads through thousands of
// them, and a burst of the back office's events changes them on every turn,
// so after one rebuild for a change the next waits for the screen's second
// (`catchUp`). What staff do on the screen still shows on the next turn.
class KitchenFrame : public RestaurantBuilder {
public:
    using RestaurantBuilder::RestaurantBuilder;

    // Past this many active tickets, changes show at most once a second.
    static constexpr std::size_t kFollowedEachSecondPast = 1000;
    // The tickets read ahead of a rebuild on one turn.
    static constexpr std::size_t kReadPerTurn = 1000;
    // A burst that writes faster than they are read still shows: the
    // rebuild comes after so many turns of reading ahead at the latest.
    static constexpr int kMostReadTurns = 30;

    // Reads up to so many of the tickets written since they were last read
    // (and sorts them into the list); how many are left. A burst writes
    // thousands between two rebuilds: they are read a turn's worth at a
    // time, and the rebuild comes on the turn that reads the last of them.
    std::function<std::size_t(std::size_t most)> readAhead;

    // Asks for a build on the next turn of the loop, however often it is called before then: a tap
    // that changes three things still costs one build. It goes past the one-second hold in
    // rebuild, so staff see the effect of their own press without that wait.
    void refresh()
    {
        if (m_pending)
            return;
        m_pending = true;
        // The frame is the timer's context object, so a queued call is dropped if the frame is
        // destroyed first.
        QTimer::singleShot(0, this, [this] {
            m_pending = false;
            rebuildSoon();
        });
    }
    // The second's repaint: a change held back since the last rebuild shows now.
    void catchUp()
    {
        if (!m_held)
            return;
        // The second is counted anew from here, so a further change that arrives right after this
        // one is held again instead of following at once.
        m_lastChange.start();
        rebuildSoon();
    }
    // How many active tickets the last build read.
    void setTicketCount(std::size_t count) { m_tickets = count; }

protected:
    // Entry point for controller changes. With 1500 tickets and the last change shown 300 ms ago,
    // this one is only marked as held and catchUp shows it later; with exactly 1000 tickets it
    // goes through at once. Before the first change the timer is invalid, so that one is never
    // held.
    void rebuild() override
    {
        if (m_tickets > kFollowedEachSecondPast && m_lastChange.isValid() && m_lastChange.elapsed() < 1000) {
            m_held = true;
            return;
        }
        m_lastChange.start();
        rebuildSoon();
    }

private:
    // Reads a slice of written tickets, then either queues itself for the next turn or builds.
    // With 2500 tickets to read, the first turn leaves 1500, the second 500, and the third leaves
    // none and builds straight away. Requests that arrive in between return early, because the
    // queued turn will show their changes too.
    void rebuildSoon()
    {
        // A turn that reads ahead is queued: it rebuilds once all is read.
        if (m_reading)
            return;
        // The turn limit is tested before readAhead is called, so after 30 turns the build goes
        // ahead without another slice being read first.
        if (readAhead && m_readTurns < kMostReadTurns && readAhead(kReadPerTurn) > 0) {
            ++m_readTurns;
            m_reading = true;
            QTimer::singleShot(0, this, [this] {
                m_reading = false;
                rebuildSoon();
            });
            return;
        }
        rebuildNow();
    }

    // The new body is shown and laid out at once, with painting held until
    // then: a repaint every second never shows an empty frame, nor the
    // scroll bars of a row not yet given its size.
    void rebuildNow()
    {
        // Any build shows the latest state, including a change that was held back, so the mark is
        // cleared here whatever asked for the build. The count of reading turns starts over for
        // the next burst.
        m_held = false;
        m_readTurns = 0;
        // The body being replaced leaves the widget tree, and with it what a
        // screen reader walks, before anything else runs, and goes at once:
        // left hidden in the tree until a later turn, it is handed to the
        // accessibility bridge and deleted under it. No event of the old body
        // is being handled here (a rebuild always comes from a queued call).
        std::unique_ptr<QWidget> old(body());
        if (old) {
            old->hide();
            old->setParent(nullptr);
        }
        RestaurantBuilder::rebuild();
        old.reset();
        // A child added to a parent that is already visible stays hidden until it is shown, so the
        // new body needs an explicit show. When the frame itself is hidden this can wait: the body
        // appears with its parent.
        if (isVisible() && body()) {
            body()->show();
            layout()->activate();
        }
    }

    // m_pending covers a call queued by refresh and m_reading one queued by rebuildSoon. They are
    // separate because a refresh may be asked for while reading ahead is still going on, and each
    // queued call clears only its own flag.
    bool m_pending = false;
    bool m_reading = false;
    int m_readTurns = 0;
    bool m_held = false;
    std::size_t m_tickets = 0;
    // Measures from the last controller change let through, not from the last build: a build
    // caused by a press on the screen leaves it alone.
    QElapsedTimer m_lastChange;
};

namespace {

constexpr int kHeaderHeight = 76;
constexpr int kFooterHeight = 48;
constexpr int kCardGap = 16;
constexpr char16_t kMenuIcon = 0xE5D2; // menu
constexpr char16_t kSoundOnIcon = 0xE050; // volume_up
constexpr char16_t kSoundOffIcon = 0xE04F; // volume_off
constexpr char16_t kQuietIcon = 0xE877; // done_all
constexpr char16_t kStationIcon = 0xE56C; // restaurant
constexpr char16_t kLockedIcon = 0xE14B; // block

// Falls back to the Arabic name when the English one is missing or empty, so a chip or title is
// not left blank for want of a translation.
QString stationName(const QWidget* w, const KitchenStation& station)
{
    if (t1ui::t1IsAr(w) || !station.nameEn || station.nameEn->isEmpty())
        return station.nameAr;
    return *station.nameEn;
}

// A filter chip: filled in the main text colour when selected.
t1ui::T1PosPressable* chip(const QString& key, const QString& label, bool selected, std::function<void()> onTap,
                           QWidget* parent)
{
    auto* c = new t1ui::T1PosPressable(parent);
    c->setObjectName(key);
    c->setLabel(label);
    c->setSelected(selected);
    c->setFocusable(true);
    c->setOnTap(std::move(onTap));
    const QFont font = t1ui::T1Paint::font(t1ui::t1Type(parent).label.withWeight(QFont::DemiBold));
    // The width must be measured in the same font and weight the painter uses. The painter insets
    // the text by 1 + 12 pixels a side, 26 in all, so the 36 added here leave 10 to spare: a 40
    // pixel label gives a 76 pixel chip with 50 pixels for its text.
    c->setFixedSize(int(t1ui::T1Paint::width(label, font)) + 36, 40);
    // Label and selection are fixed when the chip is made; a change of either comes with a new
    // chip at the next build. Colours are read at each paint.
    c->setPainter([label, selected](QPainter& p, const t1ui::T1PosPressable& w, const t1ui::T1PressState& state) {
        const t1ui::T1Palette pal = t1ui::t1c(&w);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(w.rect()).adjusted(1, 1, -1, -1);
        if (selected)
            t1ui::T1Paint::pill(p, r, pal.text);
        else
            t1ui::T1Paint::pill(p, r, state.pressed ? pal.surfaceSunken : pal.surface, pal.borderStrong);
        p.setLayoutDirection(w.layoutDirection());
        t1ui::T1Paint::line(p, r.adjusted(12, 0, -12, 0), label,
                            t1ui::T1Paint::font(t1ui::t1Type(&w).label.withWeight(QFont::DemiBold)),
                            selected ? pal.surface : pal.text, Qt::AlignHCenter | Qt::AlignVCenter);
    });
    return c;
}

// Makes a label with its key and gives the same text to screen readers. Code that later changes
// the visible text must set the accessible text as well, as tick does.
t1ui::T1Text* text(const QString& key, const QString& value, t1ui::T1TextStyle t1ui::T1Typography::*style,
                   QColor t1ui::T1Palette::*colour, QWidget* parent, int maxLines = 1)
{
    auto* t = posText(value, style, colour, parent, maxLines);
    t->setObjectName(key);
    t1ui::T1A11y::set(t, QAccessible::StaticText, value);
    return t;
}

// Equal stretches above and below keep the inner widget in the middle at its own size. The inner
// widget may start out under another parent; adding it to the layout moves it under the box.
QWidget* centred(QWidget* inner, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->addStretch(1);
    layout->addWidget(inner, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    return box;
}

} // namespace

// Sets up the frame, drawer, clock and key filter. Tickets are not requested here but in
// showEvent, so making the screen does not start a load by itself.
KitchenScreen::KitchenScreen(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(kitchen_keys::screen);
    setFocusPolicy(Qt::StrongFocus);
    // Every build reads its texts afresh: a change of language rebuilds it in
    // place and keeps the view state.
    setProperty(kFollowsLanguage, true);
    RestaurantController& rest = RestaurantScope::of(this);
    // The alert handler outlives the screen by design: it holds no pointer to it.
    rest.onEvent = kitchenAlert(rest);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_frame = new KitchenFrame(
        [this](QWidget* context, PosController& pos, RestaurantController& r) { return build(context, pos, r); }, this);
    column->addWidget(m_frame);
    // Set after the frame exists; the frame tests for it before use, so a build that comes earlier
    // simply skips reading ahead.
    m_frame->readAhead = [this](std::size_t most) { return RestaurantScope::of(this).readAhead(most); };
    m_menu = new KitchenMenu(this);

    m_repaint = new QTimer(this);
    m_repaint->setInterval(1000);
    connect(m_repaint, &QTimer::timeout, this, &KitchenScreen::tick);
    m_repaint->start();
    // The filter sits on the application because keys are caught at the native window, which is
    // not a child of this screen and may not exist yet at this point.
    qApp->installEventFilter(this);
}

KitchenScreen::~KitchenScreen()
{
    // The application object may already be gone at shutdown, in which case there is nothing to
    // remove the filter from.
    if (qApp)
        qApp->removeEventFilter(this);
}

// Takes the keyboard focus at every show, but queues the first load just once, so returning to the
// screen does not ask for the tickets again.
void KitchenScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    setFocus();
    if (m_started)
        return;
    m_started = true;
    // After the first frame: what is stored shows while the feed is read.
    QPointer<KitchenScreen> self(this);
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (!self)
                return;
            RestaurantController& rest = RestaurantScope::of(self);
            // Checked when the queued call runs, not when it was queued: tickets that arrived
            // meanwhile make the load needless, and offline it is not tried.
            if (rest.tickets().empty() && PosScope::of(self).online())
                spawn(rest.refreshTickets(), QStringLiteral("load the kitchen tickets"));
        },
        Qt::QueuedConnection);
}

void KitchenScreen::refresh()
{
    m_frame->refresh();
}

// Runs once a second. It lets a held change through first, then moves the summary and the cards to
// the new time without making any widgets.
void KitchenScreen::tick()
{
    m_frame->catchUp();
    // Only time moved: what a build computes from the clock is computed
    // again in place. A tone that changes needs new colours: a full build.
    const QDateTime now = PosScope::of(this).now();
    *m_now = now;
    if (m_summary) {
        const QString text = summaryText(now);
        m_summary->setText(text);
        t1ui::T1A11y::set(m_summary, QAccessible::StaticText, text);
    }
    if (m_row) {
        for (QWidget* card : m_row->cards()) {
            // False from advance means the card cannot follow in place. The loop stops there,
            // since the coming build replaces all the cards with ones for the current time.
            if (auto* ticket = qobject_cast<TicketCard*>(card); ticket && !ticket->advance(now)) {
                refresh();
                return;
            }
        }
    }
}

// Gives the count and average age of the active tickets as of the last build, whatever the Expo or
// Bumped switch shows. Zero tickets return early, which also keeps the division below from
// dividing by zero.
QString KitchenScreen::summaryText(const QDateTime& now) const
{
    const qint64 n = qint64(m_activeFired.size());
    const QString count = t1ui::t1Format(this).shape(QString::number(n));
    if (n == 0)
        return t1ui::t1TrFill(this, QStringLiteral("{0} تذاكر"), QStringLiteral("{0} tickets"), {count},
                              {QString::number(n)});
    // Each age is cut to whole seconds before adding, and the average is cut again: tickets fired
    // 90.9 s and 151.2 s ago add up to 90 + 151 = 241, and 241 / 2 gives 120 seconds.
    qint64 seconds = 0;
    for (const QDateTime& fired : m_activeFired)
        seconds += fired.msecsTo(now) / 1000;
    const QString average = ticketClock(std::chrono::seconds(seconds / n));
    if (n == 1)
        return t1ui::t1TrFill(this, QStringLiteral("{0} تذكرة · متوسط {1}"), QStringLiteral("{0} ticket · avg {1}"),
                              {count, average}, {QString::number(n), average});
    return t1ui::t1TrFill(this, QStringLiteral("{0} تذاكر · متوسط {1}"), QStringLiteral("{0} tickets · avg {1}"),
                          {count, average}, {QString::number(n), average});
}

// The tickets on view as copies the caller may keep. Building and key handling use shownList
// instead, which shares the active tickets rather than copying them.
std::vector<KdsTicket> KitchenScreen::viewList() const
{
    const RestaurantController& rest = RestaurantScope::of(this);
    if (m_bumped)
        return rest.bumpedTickets();
    const TicketList shown = shownList(rest.activeTicketList());
    std::vector<KdsTicket> out;
    out.reserve(shown->size());
    for (const std::shared_ptr<const KdsTicket>& ticket : *shown)
        out.push_back(*ticket);
    return out;
}

// Chooses what the row shows and what the keys act on; both must come from here, or a number key
// would pick a different card from the one numbered on screen. Bumped wins when both switches are
// on. With neither, the active list itself is returned, with no new list made.
KitchenScreen::TicketList KitchenScreen::shownList(const TicketList& active) const
{
    if (!m_bumped && !m_expo)
        return active;
    auto list = std::make_shared<TicketRefs>();
    if (m_bumped) {
        for (KdsTicket& ticket : RestaurantScope::of(this).bumpedTickets())
            list->push_back(std::make_shared<const KdsTicket>(std::move(ticket)));
        return list;
    }
    // Expo keeps just the tickets whose status is "ready", in their existing order, and shares
    // them with the active list.
    for (const std::shared_ptr<const KdsTicket>& ticket : *active) {
        if (ticket->status == QLatin1String("ready"))
            list->push_back(ticket);
    }
    return list;
}

// Takes the ticket's key because the list may have changed order since the card was drawn; an
// index could by then point at another ticket.
void KitchenScreen::act(const QString& key, const QString& action)
{
    spawn(RestaurantScope::of(this).ticketAction(key, action), QStringLiteral("kitchen ticket action"));
}

// Returning true swallows the key, so Enter or Space does not also press the focused button. The
// type tests come first because this runs for events of objects throughout the application.
bool KitchenScreen::eventFilter(QObject* watched, QEvent* event)
{
    // Every key reaches its window before the focused control: reading it
    // there sees each press once, whichever button has the focus.
    if (event->type() != QEvent::KeyPress || !watched->isWindowType())
        return false;
    if (!isVisible() || watched != window()->windowHandle())
        return false;
    // With a dialog or popup open the keys belong to it, and a digit typed there must not move the
    // selection behind it.
    if (QApplication::activeModalWidget() || QApplication::activePopupWidget())
        return false;
    return bumpKey(*static_cast<QKeyEvent*>(event));
}

// Carries out one bump bar key and says whether it was used. Auto-repeat is ignored, so holding
// Enter bumps one ticket and not a whole row.
bool KitchenScreen::bumpKey(const QKeyEvent& event)
{
    if (event.type() != QEvent::KeyPress || event.isAutoRepeat())
        return false;
    const TicketList shown = shownList(RestaurantScope::of(this).activeTicketList());
    const TicketRefs& list = *shown;
    const QString typed = event.text();
    // Goes by the typed character and not the key code, so Arabic-Indic digits work as well. Key 5
    // with three tickets gives min(4, 2) = 2, the last card. Zero picks nothing and falls through
    // to the switch.
    if (typed.size() == 1 && typed.at(0).isDigit()) {
        const int digit = typed.at(0).digitValue();
        if (digit >= 1 && digit <= 9) {
            m_selected = list.empty() ? 0 : std::min(digit - 1, int(list.size()) - 1);
            // Makes the next row scroll to the selected card, which may be outside the visible
            // part.
            m_reveal = true;
            refresh();
            return true;
        }
    }
    // The selection is clamped again here because the list can shrink between two builds: index 6
    // in a list of four means index 3, the last ticket.
    const KdsTicket* target = list.empty() ? nullptr : list[std::size_t(std::clamp(m_selected, 0, int(list.size()) - 1))].get();
    switch (event.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (target)
            act(target->key, m_bumped ? QStringLiteral("recall") : QStringLiteral("bump"));
        // Counts as used even with no ticket to act on, so on an empty screen Enter does not press
        // whatever button has the focus.
        return true;
    case Qt::Key_R: {
        // Recalls the front of the bumped list in either view, regardless of the selection. Enter
        // in the Bumped view recalls the selected ticket instead.
        const std::vector<KdsTicket> bumped = RestaurantScope::of(this).bumpedTickets();
        if (!bumped.empty())
            act(bumped.front().key, QStringLiteral("recall"));
        return true;
    }
    case Qt::Key_S:
        // With nothing to act on, S, Space and P are passed on, so Space can still press a focused
        // button, such as the refresh button of an empty panel.
        if (!target)
            return false;
        act(target->key, QStringLiteral("start"));
        return true;
    case Qt::Key_Space:
        if (!target)
            return false;
        act(target->key, QStringLiteral("ready"));
        return true;
    case Qt::Key_P:
        if (!target)
            return false;
        act(target->key, QStringLiteral("priority"));
        return true;
    default:
        return false;
    }
}

QWidget* KitchenScreen::build(QWidget* context, PosController& pos, RestaurantController& rest)
{
    // One instant for the whole build: every clock, tone and the average agree.
    const QDateTime now = pos.now();
    *m_now = now;
    // Cleared because a build may end in a spinner or a message with no row at all, and tick would
    // otherwise go on using the row of the previous page.
    m_row = nullptr;
    // The tickets are read once per build and shared by its parts.
    const TicketList active = rest.activeTicketList();
    // Null while the frame makes its first body.
    if (m_frame)
        m_frame->setTicketCount(active->size());
    // The fire times are kept so that tick can work out the average each second without reading
    // the tickets again.
    m_activeFired.clear();
    m_activeFired.reserve(active->size());
    for (const std::shared_ptr<const KdsTicket>& t : *active)
        m_activeFired.push_back(t->firedAt);
    const TicketList list = shownList(active);
    // Keeps the selection inside the list: with index 6 selected and four tickets left it becomes
    // 3, and 0 for an empty list. It happens before the body is built, since the cards compare
    // their index with it.
    if (m_selected >= int(list->size()))
        m_selected = list->empty() ? 0 : int(list->size()) - 1;

    auto* page = new QWidget(context);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildHeader(rest, now, page));
    column->addWidget(new RestaurantBanners(false, page));
    column->addWidget(buildBody(pos, rest, *active, list, page), 1);
    column->addWidget(buildFooter(rest, page));
    // The new page is a fresh widget, so the drawer is raised to stay above it.
    if (m_menu)
        m_menu->raise();
    return page;
}

// The chips change the screen's or the controller's state and then ask for a build; they don't
// repaint themselves, as their selected look is fixed when they are made.
QWidget* KitchenScreen::buildHeader(RestaurantController& rest, const QDateTime& now, QWidget* parent)
{
    auto* header = new QWidget(parent);
    header->setFixedHeight(kHeaderHeight);
    header->setAutoFillBackground(true);
    QPalette pal = header->palette();
    pal.setColor(QPalette::Window, t1ui::t1c(this).surface);
    header->setPalette(pal);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(20, 0, 12, 0);
    row->setSpacing(16);

    const std::vector<KitchenStation> mine = rest.myStations();
    QString title;
    // Expo comes before the station's name, as it changes what the tickets on view have in common.
    // A name is used just when this device has exactly one station.
    if (m_expo)
        title = t1ui::t1Tr(this, QStringLiteral("التجميع"), QStringLiteral("Expo"));
    else if (mine.size() == 1)
        title = stationName(this, mine.front());
    else
        title = t1ui::t1Tr(this, QStringLiteral("شاشة المطبخ"), QStringLiteral("Kitchen screen"));
    auto* heading = text(kitchen_keys::title, title, &t1ui::T1Typography::heading2, &t1ui::T1Palette::text, header);
    heading->setHeading(true);
    row->addWidget(heading);

    auto* chips = new QWidget(header);
    auto* chipRow = new QHBoxLayout(chips);
    chipRow->setContentsMargins(0, 0, 0, 0);
    chipRow->setSpacing(8);
    QPointer<KitchenScreen> self(this);
    QPointer<RestaurantController> side(&rest);
    const QSet<QString>& filter = rest.kdsFilter();
    // With fewer than two stations there is nothing to choose between, so neither "All" nor the
    // station chips are made; Expo and Bumped are there in any case.
    if (rest.stations().size() >= 2) {
        chipRow->addWidget(chip(kitchen_keys::all, t1ui::t1Tr(this, QStringLiteral("الكل"), QStringLiteral("All")),
                                filter.isEmpty() && !m_expo,
                                [self, side] {
                                    if (!self || !side)
                                        return;
                                    self->m_expo = false;
                                    side->setKdsFilter({});
                                    // Asked for explicitly because m_expo belongs to the screen:
                                    // the controller knows nothing of it and so cannot report that
                                    // it changed.
                                    self->refresh();
                                },
                                chips));
        for (const KitchenStation& station : rest.stations()) {
            const QString id = station.id;
            // Lit only when the filter is exactly this station. A filter of two stations lights
            // neither of their chips, nor "All", which stands for an empty filter.
            chipRow->addWidget(chip(kitchen_keys::station(id), stationName(this, station),
                                    filter.size() == 1 && filter.contains(id) && !m_expo,
                                    [self, side, id] {
                                        if (!self || !side)
                                            return;
                                        self->m_expo = false;
                                        side->setKdsFilter(QSet<QString>{id});
                                        self->refresh();
                                    },
                                    chips));
        }
    }
    chipRow->addWidget(chip(kitchen_keys::expo, t1ui::t1Tr(this, QStringLiteral("التجميع"), QStringLiteral("Expo")),
                            m_expo,
                            [self] {
                                if (!self)
                                    return;
                                // Leaves the station filter as it is, so turning Expo off again
                                // brings back the earlier choice.
                                self->m_expo = !self->m_expo;
                                self->refresh();
                            },
                            chips));
    chipRow->addWidget(chip(kitchen_keys::bumped,
                            t1ui::t1Tr(this, QStringLiteral("المُنجزة"), QStringLiteral("Bumped")), m_bumped,
                            [self] {
                                if (!self)
                                    return;
                                self->m_bumped = !self->m_bumped;
                                self->refresh();
                            },
                            chips));
    chipRow->addStretch(1);
    auto* chipScroll = new QScrollArea(header);
    chipScroll->setFrameShape(QFrame::NoFrame);
    chipScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chipScroll->setHorizontalScrollBar(new KdsScrollBar(Qt::Horizontal, chipScroll));
    chipScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    chipScroll->setWidgetResizable(true);
    chipScroll->setFixedHeight(kHeaderHeight - 16);
    chipScroll->setWidget(chips);
    // Must come after setWidget, which turns the background fill on for the widget it is given;
    // the header's own colour would then be covered.
    chips->setAutoFillBackground(false);
    chipScroll->viewport()->setAutoFillBackground(false);
    row->addWidget(chipScroll, 1);

    auto* summary = text(kitchen_keys::summary, summaryText(now), &t1ui::T1Typography::label,
                         &t1ui::T1Palette::textSecondary, header);
    // Kept so that tick can rewrite this label each second without a build.
    m_summary = summary;
    row->addWidget(summary);
    row->addWidget(new LiveClock(header));
    row->addWidget(new ConnectionPill(header));

    auto* menu = new t1ui::T1Button(
        t1ui::t1Tr(this, QStringLiteral("القائمة"), QStringLiteral("Menu")),
        [self] {
            if (self)
                self->m_menu->open();
        },
        t1ui::T1ButtonVariant::ghost, t1ui::T1ButtonSize::lg, header);
    menu->setIcon(kMenuIcon);
    menu->setIconOnly(true);
    menu->setTooltip(t1ui::t1Tr(this, QStringLiteral("القائمة"), QStringLiteral("Menu")));
    menu->setObjectName(kitchen_keys::menu);
    row->addWidget(menu);
    return header;
}

// Puts the totals beside the ticket area. The totals get the whole active list, so with Expo on
// they still count tickets that are not ready and therefore not shown.
QWidget* KitchenScreen::buildBody(PosController& pos, RestaurantController& rest,
                                  const TicketRefs& active, const TicketList& list,
                                  QWidget* parent)
{
    auto* body = new QWidget(parent);
    body->setAutoFillBackground(true);
    QPalette pal = body->palette();
    pal.setColor(QPalette::Window, t1ui::t1c(this).bg);
    body->setPalette(pal);
    auto* row = new QHBoxLayout(body);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // The Bumped view leaves the totals out, since they count active tickets. The null test covers
    // a count that has no panel to show.
    if (!m_bumped) {
        if (QWidget* totals = buildTotals(active, body))
            row->addWidget(totals);
    }
    row->addWidget(buildTicketArea(pos, rest, list, body), 1);
    return body;
}

QWidget* KitchenScreen::buildTotals(const TicketRefs& active, QWidget* parent)
{
    return allDayCount(active, parent);
}

// Picks one thing to show, and the order of the tests matters: setup loading, no stations, a
// ticket error, tickets loading, an empty list, then the row. Errors and loading take over only
// when the controller has no tickets at all, so a failed refresh does not hide tickets the kitchen
// is working on.
QWidget* KitchenScreen::buildTicketArea(PosController& pos, RestaurantController& rest, const TicketList& list,
                                        QWidget* parent)
{
    QPointer<RestaurantController> side(&rest);
    const bool ar = t1ui::t1IsAr(this);
    if (!rest.setupLoaded() && rest.setupLoading()) {
        auto* spinner = new t1ui::T1Spinner(32, 3, parent);
        spinner->setObjectName(kitchen_keys::loading);
        return centred(spinner, parent);
    }
    if (rest.setupLoaded() && rest.stations().empty()) {
        t1ui::T1EmptyStateArgs args;
        args.icon = kStationIcon;
        args.title = t1ui::t1Tr(this, QStringLiteral("ما فيه محطات مطبخ لهذا الفرع"),
                                QStringLiteral("No kitchen stations for this branch"));
        args.description = t1ui::t1Tr(this, QStringLiteral("أضف المحطات من لوحة التحكم ← نقاط البيع ← المطبخ."),
                                      QStringLiteral("Add stations in the dashboard → POS → Kitchen."));
        args.framed = true;
        // Offline the panel has no button, as the setup could not be fetched.
        if (pos.online()) {
            args.actionLabel = t1ui::t1Tr(this, QStringLiteral("تحديث"), QStringLiteral("Refresh"));
            args.onAction = [side] {
                if (side)
                    spawn(side->refreshSetup(), QStringLiteral("refresh the restaurant setup"));
            };
        }
        auto* empty = new t1ui::T1EmptyState(args, parent);
        empty->setObjectName(kitchen_keys::noStations);
        return centred(empty, parent);
    }
    if (const std::optional<PosError>& error = rest.ticketsError(); error && rest.tickets().empty()) {
        // These two codes get a panel without a retry button, as asking again does not grant
        // access; other errors offer a retry.
        if (error->code() == QLatin1String("apps.not_enabled") || error->code() == QLatin1String("perm.denied")) {
            t1ui::T1EmptyStateArgs args;
            args.icon = kLockedIcon;
            args.title = t1ui::t1Tr(this, QStringLiteral("شاشة المطبخ غير مفعّلة"),
                                    QStringLiteral("The kitchen screen is not enabled"));
            args.description = error->message(ar);
            args.framed = true;
            auto* panel = new t1ui::T1EmptyState(args, parent);
            panel->setObjectName(kitchen_keys::notEnabled);
            return centred(panel, parent);
        }
        t1ui::T1ErrorStateArgs args;
        args.kind = t1ui::T1ErrorKind::generic;
        args.title = t1ui::t1Tr(this, QStringLiteral("ما قدرنا نجيب التذاكر"), QStringLiteral("Could not load the tickets"));
        args.description = error->message(ar);
        args.onRetry = [side] {
            if (side)
                spawn(side->refreshTickets(), QStringLiteral("refresh the kitchen tickets"));
        };
        auto* panel = new t1ui::T1ErrorState(args, parent);
        panel->setObjectName(kitchen_keys::error);
        return centred(panel, parent);
    }
    if (rest.ticketsLoading() && rest.tickets().empty()) {
        auto* spinner = new t1ui::T1Spinner(32, 3, parent);
        spinner->setObjectName(kitchen_keys::loading);
        return centred(spinner, parent);
    }
    if (list->empty()) {
        t1ui::T1EmptyStateArgs args;
        args.icon = kQuietIcon;
        args.title = m_bumped ? t1ui::t1Tr(this, QStringLiteral("ما فيه تذاكر مُنجزة"), QStringLiteral("No bumped tickets"))
                              : t1ui::t1Tr(this, QStringLiteral("ما فيه تذاكر — المطبخ هادي"),
                                           QStringLiteral("No tickets — all quiet"));
        auto* empty = new t1ui::T1EmptyState(args, parent);
        empty->setObjectName(kitchen_keys::empty);
        return centred(empty, parent);
    }

    // Shared with the cards made later by scrolling, not copied.
    const TicketList shown = list;
    QPointer<KitchenScreen> self(this);
    const int selected = m_selected;
    const bool bumped = m_bumped;
    const std::shared_ptr<QDateTime> clock = m_now;
    // Makes the card for one index, possibly long after this build. List, selection and view are
    // captured together as they were at the build, so an index means the same ticket for the life
    // of this row, whatever the controller has received since.
    auto factory = [self, side, shown, selected, bumped, clock](int index, QWidget* parent) -> QWidget* {
        if (!self || !side)
            return nullptr;
        const KdsTicket& t = *(*shown)[std::size_t(index)];
        TicketCardArgs args;
        args.ticket = t;
        // Counts from 1 to match the number keys: index 0 is card 1, picked with key 1.
        args.position = index + 1;
        args.selected = index == selected;
        args.now = *clock;
        args.targetMinutes = side->targetMinutes(t.stationId);
        args.bumpedView = bumped;
        // Copied so the callbacks keep the ticket's identity without holding on to the ticket or
        // its index.
        const QString key = t.key;
        args.onAction = [self, key](const QString& action) {
            if (self)
                self->act(key, action);
        };
        args.onItem = [side, key](const QString& itemId) {
            if (side)
                spawn(side->itemAction(key, itemId), QStringLiteral("kitchen item action"));
        };
        args.onSelect = [self, index] {
            if (!self)
                return;
            self->m_selected = index;
            self->refresh();
        };
        return new TicketCard(std::move(args), parent);
    };
    auto* row = new TicketRow(int(list->size()), TicketCard::kWidth, kCardGap, factory, parent);
    row->setObjectName(kitchen_keys::tickets);
    // The offset is stored on the screen because this row goes with the next build; the new row is
    // given it back, so a build does not throw staff back to the first card.
    connect(row, &TicketRow::offsetChanged, this, [this](int offset) { m_offset = offset; });
    row->setInitialOffset(m_offset);
    // Comes after the stored offset is restored, so the selected card has the last word. The flag
    // is cleared as it is read: left set, it would scroll back to the selection at each later
    // build, even after staff had scrolled away.
    if (std::exchange(m_reveal, false))
        row->reveal(m_selected);
    m_row = row;
    return row;
}

QWidget* KitchenScreen::buildFooter(RestaurantController& rest, QWidget* parent)
{
    auto* footer = new QWidget(parent);
    footer->setFixedHeight(kFooterHeight);
    footer->setAutoFillBackground(true);
    QPalette pal = footer->palette();
    pal.setColor(QPalette::Window, t1ui::t1c(this).surface);
    footer->setPalette(pal);
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(20, 0, 12, 0);
    row->setSpacing(12);
    const QString hint =
        t1ui::t1Tr(this, QStringLiteral("أزرار التحكم: 1–9 اختيار التذكرة · ↵ تم · R استرجاع · S ابدأ · مسافة جاهز · P أولوية"),
                   QStringLiteral("Bump bar: 1–9 pick a ticket · ↵ done · R recall · S start · space ready · P priority"));
    auto* hintText = text(kitchen_keys::hint, hint, &t1ui::T1Typography::bodySm, &t1ui::T1Palette::textMuted, footer);
    // Ignored lets the long hint take whatever width is left; otherwise its text would set a
    // minimum width for the footer and so for the screen.
    hintText->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(hintText, 1, Qt::AlignVCenter);
    const bool on = rest.sound();
    QPointer<RestaurantController> side(&rest);
    auto* sound = new t1ui::T1Button(
        on ? t1ui::t1Tr(this, QStringLiteral("صوت التنبيه مفعّل"), QStringLiteral("Alert sound on"))
           : t1ui::t1Tr(this, QStringLiteral("صوت التنبيه مقفل"), QStringLiteral("Alert sound off")),
        [side, on] {
            if (side)
                side->setSound(!on);
        },
        t1ui::T1ButtonVariant::ghost, t1ui::T1ButtonSize::sm, footer);
    sound->setIcon(on ? kSoundOnIcon : kSoundOffIcon);
    sound->setObjectName(kitchen_keys::sound);
    row->addWidget(sound);
    return footer;
}

} // namespace pos
