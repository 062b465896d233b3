// The kitchen hub as the devices on the branch network and the back office
// reach it: each line of the input is one frame a device sent (or, named
// "cloud", a ticket of the back office's feed), applied in turn to one hub.
// Nothing but a T1Error escapes; a fire taken holds quantities, courses and
// seats the kitchen can make, and sent again makes nothing new; a fire
// refused takes nothing; the open tickets stay within the hub's bound; and
// what the hub holds reads on a display and survives a restart.
#include "core/dec.h"
#include "core/errors.h"
#include "restaurant/lan/kitchen_hub_frame.h"

#include "fuzz_input.h"

#include <QCoreApplication>
#include <QSet>

namespace {

using namespace pos;

const QDateTime kStart = QDateTime::fromMSecsSinceEpoch(1'767'225'600'000, Qt::UTC);

std::vector<KitchenStation> stations()
{
    KitchenStation grill;
    grill.id = QStringLiteral("s1");
    grill.nameAr = QStringLiteral("شواية");
    grill.sort = 1;
    KitchenStation bar;
    bar.id = QStringLiteral("s2");
    bar.nameAr = QStringLiteral("بار");
    bar.sort = 2;
    return {grill, bar};
}

std::vector<StationRoute> routes()
{
    StationRoute tea;
    tea.stationId = QStringLiteral("s2");
    tea.productId = QStringLiteral("p2");
    return {tea};
}

[[noreturn]] void broken(const char* what, const Json& frame)
{
    t1fuzz::fail(what, qstr(frame.dump(-1, ' ', false, Json::error_handler_t::replace)));
}

// The items a fire put on its tickets (a back-office ticket it took over
// keeps the back office's own items, which the hub shows as they are).
void checkTicketsMade(const KitchenChange& change, const LanFire& fire, const Json& frame)
{
    QSet<QString> keys;
    for (const LanFireItem& item : fire.items)
        keys.insert(item.key);
    for (const KdsTicket& ticket : change.tickets) {
        if (ticket.course < 1 || ticket.course > LanFireItem::kMaxCourse)
            broken("a ticket of a course out of range was made", frame);
        for (const KdsItem& item : ticket.items) {
            if (!keys.contains(item.id))
                continue;
            if (!item.qty.isPositive() || item.qty.compareTo(Dec::fromInt(LanFireItem::kMaxQty)) > 0)
                broken("a quantity the kitchen cannot make was taken", frame);
            if (item.seat && (*item.seat < 0 || *item.seat > LanFireItem::kMaxSeat))
                broken("a seat out of range was taken", frame);
        }
    }
}

qsizetype openTickets(const KitchenState& state)
{
    qsizetype open = 0;
    for (const KdsTicket& ticket : state.tickets())
        open += ticket.status != QLatin1String("bumped");
    return open;
}

void applyFire(KitchenState& state, const Json& frame, const QDateTime& now)
{
    const qsizetype before = state.ticketCount();
    const bool known = state.knowsFire(readLanFireHead(frame).fireId);
    const HubFrameOutcome outcome = applyHubFrame(state, frame, now);
    if (!outcome.ack)
        broken("a fire went unanswered", frame);
    if (outcome.ack->refused) {
        if (outcome.change || state.ticketCount() != before || state.knowsFire(outcome.ack->fireId) != known)
            broken("a refused fire was taken", frame);
        return;
    }
    if (!outcome.change || !state.knowsFire(outcome.ack->fireId))
        broken("an acknowledged fire is not held", frame);
    checkTicketsMade(*outcome.change, readLanFire(frame, now), frame);
    // Sent again (its ack was lost), it is answered the same and makes nothing.
    const qsizetype held = state.ticketCount();
    const HubFrameOutcome again = applyHubFrame(state, frame, now);
    if (!again.ack || again.ack->refused || again.ack->number != outcome.ack->number)
        broken("a fire sent again is answered differently", frame);
    if (state.ticketCount() != held || (again.change && !again.change->tickets.empty()))
        broken("a fire sent again made tickets", frame);
}

void applyCloud(KitchenState& state, const Json& frame, const QDateTime& now)
{
    const Json& row = frame.contains("ticket") ? frame["ticket"] : Json();
    if (!row.is_object())
        return;
    (void)state.cloudTicket(KdsTicket::fromServer(row, now));
}

void checkHeld(const KitchenState& state, const Json& input)
{
    // A fire is taken only while the hub is not full: past the bound by at
    // most one fire's tickets; the back office's tickets count apart.
    if (openTickets(state) > KitchenState::kMaxActiveTickets + LanFire::kMaxItems + KitchenState::kMaxCloudTickets)
        broken("the hub holds more open tickets than its bound", input);
    // Every ticket the hub holds reads on a display.
    const std::vector<KdsTicket> tickets = state.tickets();
    const LanTicketList shown = readLanTickets(lanTicketsFrame(tickets), kStart);
    if (shown.unreadable != 0 || shown.tickets.size() != tickets.size())
        broken("a ticket the hub holds does not read on a display", input);
    const Json welcome = Json::parse(state.welcomeTicketsText({}, std::size_t(kLanHubFrameMaxBytes)));
    if (!welcome.is_array() || welcome.size() != tickets.size())
        broken("the welcome does not carry the hub's tickets", input);
    // A restart reads back what was stored: the same fires, orders and
    // numbers, and the same tickets as a display reads them (a ticket's
    // empty text reads as none, in memory as after a restart).
    KitchenState again([] { return kStart; }, routes(), stations());
    Json stored = state.toJson();
    again.loadJson(stored);
    Json reloaded = again.toJson();
    if (readLanTickets(lanTicketsFrame(again.tickets()), kStart).tickets != shown.tickets)
        broken("the hub's tickets do not survive a restart", input);
    stored.erase("tickets");
    reloaded.erase("tickets");
    if (reloaded != stored)
        broken("the hub's state does not survive a restart", input);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QDateTime now = kStart;
    KitchenState state([&now] { return now; }, routes(), stations());
    const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    Json last = Json::object();
    for (const QByteArray& line : input.split('\n')) {
        const std::optional<Json> frame = readLanFrame(QString::fromUtf8(line), kLanClientFrameMaxBytes);
        if (!frame)
            continue;
        last = *frame;
        now = now.addSecs(7);
        try {
            const QString type = lanFrameType(*frame);
            if (type == u"fire")
                applyFire(state, *frame, now);
            else if (type == u"cloud")
                applyCloud(state, *frame, now);
            else
                (void)applyHubFrame(state, *frame, now);
        } catch (const T1Error&) {
            // Reported by the hub's server; the link and the state stay.
        } catch (const std::exception& e) {
            t1fuzz::fail("something other than a T1Error escaped", QString::fromUtf8(e.what()));
        }
    }
    checkHeld(state, last);
    return 0;
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv);
    return 0;
}
