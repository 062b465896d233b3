// The kitchen side of the restaurant controller: the branch's kitchen hub on
// the device whose role is "main", the hub link of the other devices, the
// LAN outbox, the queue of kitchen actions for the back office and the
// ready notices.

#include "restaurant/restaurant_controller.h"

#include "restaurant/lan/kitchen_hub_frame.h"
#include "restaurant/lan/lan_frames.h"

#include "core/cashier_session.h"
#include "core/errors.h"
#include "core/json_read.h"
#include "core/latch.h"
#include "core/riyadh_time.h"
#include "pos_controller/pos_controller.h"
#include "pos_controller/qt_loop_timer.h"
#include "sell/catalog.h"
#include "sell/product.h"
#include "store/pos_store.h"
#include "store/store_error.h"
#include "t1_api/t1_api_exception.h"

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotimer.h>

#include <QTimeZone>
#include <QUuid>

#include <algorithm>
#include <stdexcept>

namespace pos {
namespace {

const QString kMain = QStringLiteral("main");
const QString kClient = QStringLiteral("client");
const QString kOff = QStringLiteral("off");
const QString kHubKey = QStringLiteral("rest.hub");
constexpr std::size_t kMaxNotices = 20;
// What of a welcome its tickets may take: well within the frame a device
// reads (kLanHubFrameMaxBytes) and the unsent bytes a link may hold.
constexpr std::size_t kWelcomeTicketBytes = 6u * 1024 * 1024;

// The chosen components of an item's combo, named as the catalog names
// them; a component the catalog does not hold has no name to send.
std::vector<KdsComboPart> comboParts(const RestItem& item, const Catalog& catalog)
{
    std::vector<KdsComboPart> parts;
    for (const Json& pick : item.combo) {
        const Product* product = catalog.productById(rows::textAt(pick, "productId"));
        if (!product)
            continue;
        KdsComboPart part;
        part.nameAr = product->nameAr;
        part.nameEn = product->nameEn && !product->nameEn->isEmpty() ? product->nameEn : std::nullopt;
        parts.push_back(std::move(part));
    }
    return parts;
}

bool isFire(const Json& frame)
{
    return lanFrameType(frame) == u"fire";
}

LanBoard lanBoardOf(const KitchenBoard& board)
{
    return LanBoard{board.preparing, board.ready};
}

// Milliseconds to the next 21:00 UTC, when the Riyadh day changes.
qint64 msToDayChange(const QDateTime& now)
{
    const QDateTime utc = now.toUTC();
    QDateTime next(utc.date(), QTime(21, 0), QTimeZone::utc());
    if (next <= utc)
        next = next.addDays(1);
    return std::max<qint64>(1000, utc.msecsTo(next));
}

} // namespace

// --- roles and the network ------------------------------------------------------

bool RestaurantController::isKitchen() const
{
    return deviceMode() == u"kitchen";
}

bool RestaurantController::isBoard() const
{
    return deviceMode() == u"ready_board";
}

QString RestaurantController::newCode()
{
    const QString hex = QUuid::createUuid().toString(QUuid::WithoutBraces).remove(u'-').left(8);
    const quint64 value = hex.toULongLong(nullptr, 16) % 1000000;
    return QString::number(value).rightJustified(6, u'0');
}

QCoro::Task<void> RestaurantController::setLan(QString role, QString host, QString code)
{
    const std::shared_ptr<bool> alive = m_alive;
    // The old links stop under the old role: a fire made meanwhile goes
    // where the old role sends it (or is kept), never nowhere.
    co_await stopNetwork();
    if (!*alive)
        co_return;
    m_lanRole = role;
    const QString trimmedHost = host.trimmed();
    m_lanHost = trimmedHost.isEmpty() ? std::nullopt : std::optional<QString>(trimmedHost);
    m_lanCode = code.trimmed();
    if (role == kMain && m_lanCode.isEmpty())
        m_lanCode = newCode();
    savePrefs();
    co_await startNetwork();
    if (*alive)
        notify();
}

int RestaurantController::hubClients() const
{
    return m_lanServer ? static_cast<int>(m_lanServer->clients().size()) : 0;
}

quint16 RestaurantController::hubPort() const
{
    return m_lanServer ? m_lanServer->serverPort() : 0;
}

QCoro::Task<void> RestaurantController::startNetwork()
{
    const std::shared_ptr<bool> alive = m_alive;
    m_hubFailure.reset();
    if (m_lanRole == kMain) {
        auto state = std::make_unique<KitchenState>([this] { return m_pos.now(); }, m_routes, m_stations);
        // A stored state that does not read is kept aside; the hub starts
        // empty rather than leaving the kitchen without its hub. A store
        // that fails is no unreadable state: that reaches the caller.
        QString kept;
        bool loaded = false;
        bool unreadable = false;
        QString why;
        try {
            // Thousands of held tickets are read over several turns of the loop.
            loaded = co_await m_kitchenStore.loadInTurns(m_pos.store(), *state, &kept);
        } catch (const StoreError&) {
            throw;
        } catch (const std::exception& e) {
            unreadable = true;
            why = QString::fromUtf8(e.what());
        }
        // Stopped, or made a client, while the state was read.
        if (!*alive || m_lanRole != kMain)
            co_return;
        if (unreadable) {
            keepUnreadable(kHubKey, kept, QStringLiteral("stored kitchen hub state could not be read: ") + why);
            state = std::make_unique<KitchenState>([this] { return m_pos.now(); }, m_routes, m_stations);
        }
        state->prune(m_pos.now());
        // A hub that starts without the count of the day (a till made main
        // after the old main device failed) goes on above the numbers this
        // device knows of: its own orders of the day and the board it shows.
        const QString today = riyadhDate(m_pos.now());
        for (const auto& [id, order] : m_orders) {
            if (order.number && order.createdAt && riyadhDate(*order.createdAt) == today)
                state->noteNumber(*order.number);
        }
        for (const std::vector<BoardEntry>* column : {&m_boardPreparing, &m_boardReady}) {
            for (const BoardEntry& entry : *column)
                state->noteNumber(entry.number);
        }
        m_kitchen = std::move(state);
        try {
            saveHub();
        } catch (const std::exception&) {
            // The state is in memory and the kitchen needs its hub: it
            // starts and serves, and what was not written stays noted as
            // changed for the next good save.
            m_pos.report(std::current_exception(), QStringLiteral("restaurant: kitchen hub save"));
        }
        armDayPrune();
        // The board of the tickets read (thousands of them, maybe) is made
        // on a turn of its own; a hub that starts empty starts at once.
        if (loaded) {
            co_await QCoro::sleepFor(std::chrono::milliseconds(0));
            if (!*alive || m_kitchen.get() == nullptr)
                co_return;
        }

        LanServer::Options options;
        options.port = lanPort;
        options.code = m_lanCode;
        options.report = [this](std::exception_ptr error, const QString& what) { m_pos.report(error, what); };
        auto server = std::make_unique<LanServer>(
            // The server has checked the network code (in constant time;
            // an empty code lets nobody in) before the hello comes here.
            [this](const Json& hello) -> std::optional<QString> { return welcome(hello); },
            [this](const Json& hello, const Json& frame, const LanServer::Reply& reply) {
                onHubMessage(hello, frame, reply);
            },
            options);
        connect(server.get(), &LanServer::clientsChanged, this, &RestaurantController::notify);
        // Told from this start of the hub on: a new code (setLan) starts it again.
        m_hubWrongCodes = 0;
        connect(server.get(), &LanServer::wrongCode, this, [this] {
            ++m_hubWrongCodes;
            notify();
        });
        bool started = true;
        try {
            co_await server->start();
        } catch (const std::exception&) {
            if (!*alive)
                co_return;
            m_pos.report(std::current_exception(), QStringLiteral("restaurant: kitchen hub server"));
            // Kept for the branch network screen, which names the port and
            // the setting that chooses it.
            m_hubFailure = ListenFailure::of(std::current_exception());
            m_hubFailure->log(QStringLiteral("kitchen hub server"));
            started = false;
        }
        if (!*alive)
            co_return;
        if (started) {
            m_lanServer = std::move(server);
            m_lanStatus = LanStatus::hub;
        } else {
            m_lanStatus = LanStatus::lost;
        }
        syncFromHub();
        // Fires this device kept (as a client whose hub was away, or as the
        // hub when its store failed) reach its own hub now.
        replayOwnFires();
    } else if (m_lanRole == kClient && m_lanHost) {
        m_lanSocket = std::make_unique<LanSocket>(
            *m_lanHost, [this] { return helloFrame(); }, lanPort, LanSocket::Timing{},
            [this](std::exception_ptr error, const QString& what) { m_pos.report(error, what); });
        m_lanStatus = LanStatus::connecting;
        m_lanMessageSub = connect(m_lanSocket.get(), &LanSocket::messages, this, &RestaurantController::onLinkMessage);
        m_lanStatusSub = connect(m_lanSocket.get(), &LanSocket::status, this, &RestaurantController::onLinkStatus);
        m_pos.spawn(m_lanSocket->connect(), QStringLiteral("restaurant: kitchen hub link"));
    } else {
        m_lanStatus = LanStatus::off;
    }
    ensureLive();
}

QCoro::Task<void> RestaurantController::stopNetwork()
{
    const std::shared_ptr<bool> alive = m_alive;
    // The devices' changes of this turn are stored and acknowledged while
    // their links are still up.
    flushHub();
    disconnect(m_lanMessageSub);
    disconnect(m_lanStatusSub);
    m_lanMessageSub = {};
    m_lanStatusSub = {};
    if (m_lanSocket) {
        std::unique_ptr<LanSocket> socket = std::move(m_lanSocket);
        co_await socket->close();
        if (!*alive)
            co_return;
        socket.release()->deleteLater();
    }
    if (m_lanServer) {
        std::unique_ptr<LanServer> server = std::move(m_lanServer);
        disconnect(server.get(), nullptr, this, nullptr);
        co_await server->stop();
        if (!*alive)
            co_return;
        server.release()->deleteLater();
    }
    co_await closeLive();
    if (!*alive)
        co_return;
    // What came in while the links closed is stored; nobody is left to
    // answer (a device sends its fire again to the next hub).
    if (!m_hubPending.empty()) {
        m_hubPending.clear();
        try {
            saveHub();
        } catch (const std::exception&) {
            m_pos.report(std::current_exception(), QStringLiteral("restaurant: kitchen hub save"));
        }
    }
    m_kitchen.reset();
    m_kitchenFiller.reset();
    delete m_pruneHourly;
    delete m_pruneDaily;
    m_pruneHourly = nullptr;
    m_pruneDaily = nullptr;
    m_lanStatus = LanStatus::off;
}

void RestaurantController::armDayPrune()
{
    if (!m_pruneHourly) {
        m_pruneHourly = new QTimer(this);
        m_pruneHourly->setInterval(3600 * 1000);
        connect(m_pruneHourly, &QTimer::timeout, this, &RestaurantController::pruneHub);
        m_pruneHourly->start();
    }
    if (!m_pruneDaily) {
        m_pruneDaily = new QTimer(this);
        m_pruneDaily->setSingleShot(true);
        connect(m_pruneDaily, &QTimer::timeout, this, [this] {
            pruneHub();
            armDayPrune();
        });
    }
    m_pruneDaily->start(static_cast<int>(msToDayChange(m_pos.now())));
}

void RestaurantController::pruneHub()
{
    if (!m_kitchen)
        return;
    m_kitchen->prune(m_pos.now());
    try {
        saveHub();
    } catch (const std::exception&) {
        // What the prune dropped stays noted as changed: the next good
        // save of the hub writes it.
        m_pos.report(std::current_exception(), QStringLiteral("restaurant: kitchen hub save"));
    }
    syncFromHub();
}

void RestaurantController::saveHub()
{
    if (!m_kitchen)
        return;
    // The tickets that changed and the rest of the state, in one write.
    m_kitchenStore.save(m_pos.store(), *m_kitchen);
}

// --- sending to the hub ------------------------------------------------------------

Json RestaurantController::helloFrame() const
{
    LanHello hello;
    hello.code = m_lanCode;
    if (const std::optional<DeviceInfo>& device = m_pos.device()) {
        hello.deviceId = device->deviceId;
        hello.name = device->name;
    }
    hello.mode = deviceMode();
    for (const KitchenStation& station : myStations())
        hello.stations << station.id;
    return hello.toJson();
}

void RestaurantController::lan(const Json& message)
{
    if (m_lanRole == kMain) {
        // The hub's own fire is kept like a client's until its ack: a store
        // that fails leaves it in the outbox, for the next frame or start.
        if (isFire(message)) {
            m_lanOutbox.push_back(message);
            try {
                saveLanOutbox();
            } catch (const std::exception&) {
                m_pos.report(std::current_exception(), QStringLiteral("restaurant: kitchen hub outbox"));
            }
            replayOwnFires();
            return;
        }
        replayOwnFires();
        try {
            selfToHub(message);
        } catch (const std::exception&) {
            // Applied in memory and stored with the next good save.
            m_pos.report(std::current_exception(), QStringLiteral("restaurant: kitchen hub save"));
        }
        return;
    }
    if (m_lanRole != kClient)
        return;
    // A fire is kept before any attempt, until the hub acknowledges it.
    const bool fire = isFire(message);
    if (fire) {
        m_lanOutbox.push_back(message);
        saveLanOutbox();
    }
    // Kept frames go first: a new frame waits behind them.
    const bool waiting = std::any_of(m_lanOutbox.begin(), m_lanOutbox.end() - (fire ? 1 : 0),
                                     [](const Json& f) { return !isFire(f); });
    if (!waiting && m_lanSocket && m_lanSocket->send(message))
        return;
    if (!fire) {
        m_lanOutbox.push_back(message);
        saveLanOutbox();
    }
}

void RestaurantController::selfToHub(const Json& frame)
{
    onHubMessage(Json{{"mode", "self"}}, frame, [this](const Json& reply) {
        if (lanFrameType(reply) == u"ack")
            onLinkMessage(reply);
    });
}

void RestaurantController::replayOwnFires()
{
    if (!m_kitchen || m_replayingFires)
        return;
    m_replayingFires = true;
    // In outbox order; the ack of each takes it out. One that is not
    // stored (its ack does not come) keeps the rest behind it.
    const std::vector<Json> kept = m_lanOutbox;
    for (const Json& frame : kept) {
        if (!m_kitchen)
            break;
        try {
            selfToHub(frame);
        } catch (const StoreError&) {
            m_pos.report(std::current_exception(), QStringLiteral("restaurant: kitchen hub save"));
            break;
        } catch (const std::exception&) {
            // A kept frame the hub cannot take would block every later one.
            const QString fireId = readLanFireHead(frame).fireId;
            std::erase_if(m_lanOutbox, [&](const Json& f) { return f == frame; });
            m_pos.report(std::current_exception(), QStringLiteral("restaurant: kitchen fire refused: ") + fireId);
        }
    }
    // Frames other than fires were for a hub this device no longer reaches
    // as a client; its own hub has just had them.
    std::erase_if(m_lanOutbox, [](const Json& f) { return !isFire(f); });
    m_replayingFires = false;
    try {
        saveLanOutbox();
    } catch (const std::exception&) {
        m_pos.report(std::current_exception(), QStringLiteral("restaurant: kitchen hub outbox"));
    }
}

void RestaurantController::fireLan(const QString& localId, const QStringList& keys)
{
    if (m_lanRole == kOff)
        return;
    const auto found = m_orders.find(localId);
    if (found == m_orders.end())
        return;
    const RestOrder& order = found->second;
    LanFire fire;
    for (const RestItem& item : order.items) {
        if (keys.contains(item.key)) {
            fire.items.push_back(LanFireItem::of(item));
            fire.items.back().combo = comboParts(item, m_pos.catalog());
        }
    }
    if (fire.items.empty())
        return;
    fire.fireId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    fire.orderLocalId = localId;
    fire.orderId = order.id;
    fire.number = order.number;
    fire.type = order.type;
    fire.tableName = tableName(order.tableId);
    fire.notes = order.notes;
    if (m_pos.session()) {
        const QString mode = deviceMode();
        const QString role = mode == u"waiter" ? QStringLiteral("ويتر")
                             : mode == u"kiosk" ? QStringLiteral("كشك")
                                                : QStringLiteral("كاشير");
        fire.source = m_pos.session()->name + QStringLiteral(" · ") + role;
        const QString roleEn = mode == u"waiter"  ? QStringLiteral("Waiter")
                               : mode == u"kiosk" ? QStringLiteral("Kiosk")
                                                  : QStringLiteral("Cashier");
        fire.sourceEn = m_pos.session()->name + QStringLiteral(" · ") + roleEn;
    }
    fire.at = m_pos.now();
    lan(lanFireFrame(fire));
}

void RestaurantController::resendLan()
{
    if (!m_lanSocket)
        return;
    // In outbox order: a frame leaves only once it went out (a fire stays
    // until its ack); the first one that does not go out keeps the rest
    // behind it. Fires beyond the hub's horizon would never be fired again:
    // they leave and are reported.
    const QDateTime now = m_pos.now();
    std::vector<Json> kept;
    bool blocked = false;
    int expired = 0;
    for (const Json& frame : m_lanOutbox) {
        if (isFire(frame)) {
            const QDateTime at = readLanFireHead(frame).at;
            if (at.isValid() && at.secsTo(now) > KitchenState::kHorizonSecs) {
                ++expired;
                continue;
            }
        }
        if (!blocked && m_lanSocket->send(frame)) {
            if (isFire(frame))
                kept.push_back(frame);
            continue;
        }
        blocked = true;
        kept.push_back(frame);
    }
    if (expired > 0)
        m_pos.report(std::make_exception_ptr(std::runtime_error(
                         QStringLiteral("%1 kitchen fires were older than the hub keeps them and were dropped")
                             .arg(expired)
                             .toStdString())),
                     QStringLiteral("restaurant: kitchen hub outbox"));
    m_lanOutbox = std::move(kept);
    try {
        saveLanOutbox();
    } catch (const std::exception&) {
        // What was sent stays in the stored outbox until a good save: a
        // restart sends it again, and the hub takes each fire once.
        m_pos.report(std::current_exception(), QStringLiteral("restaurant: kitchen hub outbox"));
    }
}

void RestaurantController::saveLanOutbox()
{
    std::vector<std::string> texts;
    texts.reserve(m_lanOutbox.size());
    for (const Json& frame : m_lanOutbox)
        texts.push_back(frame.dump());
    m_lanOutboxRows.syncTexts(m_saveInto ? *m_saveInto : m_pos.store(), texts, m_saveInto != nullptr);
}

void RestaurantController::saveCloudActions()
{
    // One record per action: a sent action removes its record only.
    std::vector<std::string> texts;
    texts.reserve(m_cloudActions.size());
    for (const QMap<QString, QString>& action : m_cloudActions)
        texts.push_back(Json{{"serverId", utf8(action.value(QStringLiteral("serverId")))},
                             {"action", utf8(action.value(QStringLiteral("action")))}}
                            .dump());
    m_cloudActionRows.syncTexts(m_saveInto ? *m_saveInto : m_pos.store(), texts, m_saveInto != nullptr);
}

void RestaurantController::saveTickets()
{
    // A ticket is made into text again only when it changed since the last
    // save; the rows then write only the texts that differ, and remove the
    // tickets that went.
    std::erase_if(m_ticketTexts, [this](const auto& entry) { return !m_tickets.contains(entry.first); });
    StoredRows::Wanted changed;
    for (const auto& [key, ticket] : m_tickets) {
        auto& [json, text] = m_ticketTexts[key];
        if (text.empty() || json != ticket) {
            json = ticket;
            text = ticket.dump();
            changed.emplace_back(key, &text);
        }
    }
    for (const QString& key : m_ticketRows.ids()) {
        if (!m_tickets.contains(key))
            changed.emplace_back(key, nullptr);
    }
    syncTicketRows(changed);
}

void RestaurantController::saveTicketsOf(const QSet<QString>& keys)
{
    // Only these tickets changed: the others are not looked at. The tickets
    // are a map by key, so the records need not keep an order.
    StoredRows::Wanted changed;
    changed.reserve(std::size_t(keys.size()));
    for (const QString& key : keys) {
        const auto held = m_tickets.find(key);
        if (held == m_tickets.end()) {
            m_ticketTexts.erase(key);
            changed.emplace_back(key, nullptr);
            continue;
        }
        auto& [json, text] = m_ticketTexts[key];
        if (text.empty() || json != held->second) {
            json = held->second;
            text = held->second.dump();
        }
        changed.emplace_back(key, &text);
    }
    syncTicketRows(changed);
}

void RestaurantController::syncTicketRows(const StoredRows::Wanted& changed)
{
    try {
        m_ticketRows.syncSome(m_saveInto ? *m_saveInto : m_pos.store(), changed, m_saveInto != nullptr);
    } catch (...) {
        // Not written: a text kept here would tell the next save that the
        // ticket is stored as it stands.
        for (const auto& [key, text] : changed)
            m_ticketTexts.erase(key);
        throw;
    }
}

void RestaurantController::saveTicketsReported()
{
    try {
        saveTickets();
    } catch (const std::exception&) {
        m_pos.report(std::current_exception(), QStringLiteral("restaurant: kitchen tickets save"));
    }
}

// --- the hub -------------------------------------------------------------------------

void RestaurantController::onHubMessage(const Json& hello, const Json& frame,
                                        const std::function<void(const Json&)>& reply)
{
    if (!m_kitchen)
        return;
    // The frames of the devices on the link are group-committed: each is
    // applied at once, and what it changed is stored once for all the frames
    // of this turn of the loop (flushHub); only then are they acknowledged
    // and sent on. The hub device's own frames are stored and sent at once.
    const LanHello from = LanHello::fromJson(hello);
    const bool remote = from.mode != u"self";
    // The device a fire counts for: by its id, an unpaired one by its name.
    QString device;
    if (remote)
        device = from.deviceId && !from.deviceId->isEmpty() ? *from.deviceId : QStringLiteral("unpaired:") + from.name;
    const auto publish = [&](KitchenChange change, std::function<void()> after = {}) {
        // A frame that changed nothing (an unknown key, order or word) costs
        // no save, no send and no rebuild of this device's view.
        if (change.empty() && !after)
            return;
        if (remote) {
            deferHub(std::move(change), std::move(after));
        } else {
            // Stored, acknowledged and sent on at once; a failed store
            // keeps it for the next good one and reaches the caller.
            m_hubPending.push_back({std::move(change), std::move(after)});
            flushHub(true);
        }
    };
    // The hub's own fire, and any link, come after what the devices
    // changed before them.
    const QString type = lanFrameType(frame);
    if ((type == u"fire" && !remote) || type == u"link")
        flushHub();
    if (!m_kitchen)
        return;
    HubFrameOutcome outcome = applyHubFrame(*m_kitchen, frame, m_pos.now(), device);
    if (outcome.refusal)
        m_pos.report(outcome.refusal, QStringLiteral("restaurant: kitchen fire refused"));
    if (outcome.deviceFull && (!m_kitchenFiller || m_kitchenFiller->device != device)) {
        // The hub's cashier learns which device fills the kitchen; the
        // device's own cashier is told by the refusal.
        m_kitchenFiller = KitchenFiller{device, from.name};
        notify();
    }
    if (outcome.linked) {
        saveHub();
        for (KitchenChange& change : *outcome.linked)
            publishHub(std::move(change));
        return;
    }
    if (outcome.ack && outcome.ack->refused) {
        // Nothing of the fire was taken, so nothing waits for a save.
        reply(lanAckFrame(*outcome.ack));
        return;
    }
    if (!outcome.change)
        return;
    if (outcome.ack) {
        // Acknowledged only once stored (a hub that stops after the ack
        // still has the fire), and before the change's frames go out, so
        // the order has its number before any device shows it.
        publish(std::move(*outcome.change), [reply, ack = lanAckFrame(*outcome.ack)] { reply(ack); });
    } else {
        publish(std::move(*outcome.change));
    }
}

void RestaurantController::deferHub(KitchenChange change, std::function<void()> after)
{
    m_hubPending.push_back({std::move(change), std::move(after)});
    if (!m_hubFlushQueued) {
        m_hubFlushQueued = true;
        QTimer::singleShot(0, this, [this] {
            m_hubFlushQueued = false;
            flushHub();
        });
    }
}

void RestaurantController::flushHub(bool rethrow)
{
    if (m_hubPending.empty())
        return;
    if (!m_kitchen) {
        m_hubPending.clear();
        return; // stopped meanwhile: nothing acknowledged, the devices send again
    }
    try {
        saveHub();
    } catch (const std::exception&) {
        // Not stored: nothing is acknowledged or sent on yet. The changes
        // (in memory already) and their frames wait for the next good
        // save, which any later change of the hub makes.
        if (rethrow)
            throw;
        m_pos.report(std::current_exception(), QStringLiteral("restaurant: kitchen hub save"));
        return;
    }
    std::vector<HubPending> pending = std::move(m_hubPending);
    m_hubPending.clear();
    bool board = false;
    // This device's own view follows once for the whole turn too, with the
    // readiness of all of it.
    KitchenChange turn;
    for (HubPending& entry : pending) {
        board = board || entry.change.boardChanged;
        for (const KitchenReadiness& ready : entry.change.readies)
            turn.readies.push_back(ready);
        // The ack first: the device has its number before the tickets show.
        if (entry.after)
            entry.after();
        sendHub(std::move(entry.change), false, false);
    }
    // One board for the whole turn: it is the state's board after all of it.
    if (board)
        broadcastBoard();
    syncFromHub(&turn);
}

QString RestaurantController::welcome(const Json& hello) const
{
    // The tickets are most of a welcome: their kept texts go in as they are.
    const Json boardFrame = lanBoardFrame(lanBoardOf(m_kitchen->board()));
    const std::optional<DeviceInfo>& device = m_pos.device();
    return lanWelcomeText(device ? std::optional<QString>(device->deviceId) : std::nullopt,
                          device ? device->name : QString(),
                          m_kitchen->welcomeTicketsText(LanHello::fromJson(hello).stations, kWelcomeTicketBytes),
                          boardFrame["preparing"], boardFrame["ready"]);
}

void RestaurantController::publishHub(KitchenChange change)
{
    if (!m_kitchen)
        return;
    // Whatever the devices changed before goes first, in its order; a
    // failed store keeps it all for the next good one.
    m_hubPending.push_back({std::move(change), {}});
    flushHub(true);
}

void RestaurantController::broadcastBoard()
{
    // The board is made over every held ticket: not for nobody.
    if (!m_lanServer || !m_kitchen || !m_lanServer->hasClients())
        return;
    m_lanServer->broadcast(lanBoardFrame(lanBoardOf(m_kitchen->board())));
}

void RestaurantController::sendHub(KitchenChange change, bool board, bool sync)
{
    if (!change.cloudActions.empty()) {
        for (const KitchenCloudAction& action : change.cloudActions)
            m_cloudActions.push_back({{QStringLiteral("serverId"), action.serverId},
                                      {QStringLiteral("action"), action.action}});
        saveCloudActions();
        m_pos.spawn(flushCloudActions(), QStringLiteral("restaurant: kitchen actions to the back office"));
    }
    if (!change.tickets.empty() && m_lanServer && m_lanServer->hasClients()) {
        const std::vector<KdsTicket>& tickets = change.tickets;
        m_lanServer->broadcast(lanTicketsFrame(tickets), [&tickets](const Json& hello) {
            return LanHello::fromJson(hello).wantsTickets(tickets);
        });
    }
    if (change.boardChanged && board)
        broadcastBoard();
    if (m_lanServer) {
        for (const KitchenReadiness& ready : change.readies)
            m_lanServer->broadcast(lanReadyFrame(ReadyNotice{ready.orderLocalId, ready.number, ready.tableName}));
    }
    if (sync)
        syncFromHub(&change);
}

void RestaurantController::syncFromHub(const KitchenChange* change)
{
    if (!m_kitchen)
        return;
    if (isKitchen()) {
        QSet<QString> mine;
        for (const KitchenStation& station : myStations())
            mine.insert(station.id);
        const std::size_t before = m_tickets.size();
        std::map<QString, Json> mineNow;
        for (const KdsTicket& ticket : m_kitchen->tickets()) {
            if (mine.contains(ticket.stationId))
                mineNow[ticket.key] = ticket.toJson();
        }
        // Tickets the change left as they were are not read again.
        m_tickets = std::move(mineNow);
        if (m_tickets.size() > before && onEvent)
            onEvent(QStringLiteral("ticket"));
    }
    if (m_kitchenFiller && !m_kitchen->deviceFull(m_kitchenFiller->device))
        m_kitchenFiller.reset();
    KitchenBoard board = m_kitchen->board();
    const bool moreReady = board.ready.size() > m_boardReady.size();
    m_boardPreparing = std::move(board.preparing);
    m_boardReady = std::move(board.ready);
    if (moreReady && onEvent)
        onEvent(QStringLiteral("ready"));
    if (change) {
        for (const KitchenReadiness& ready : change->readies)
            notice(ready.orderLocalId, ready.number, ready.tableName);
    }
    notify();
}

QCoro::Task<void> RestaurantController::hubCatchUp()
{
    if (!m_kitchen)
        co_return;
    const std::shared_ptr<bool> alive = m_alive;
    const std::vector<KitchenStation> stations = m_stations;
    for (const KitchenStation& station : stations) {
        QList<Json> feed;
        try {
            feed = co_await api().kitchenFeed(station.id);
        } catch (const ArgumentError&) {
            // A station id that cannot go into a path is not asked for; the
            // other stations' feeds still are.
            if (!*alive)
                co_return;
            m_pos.report(std::current_exception(),
                         QStringLiteral("restaurant: the kitchen station id ") + station.id
                             + QStringLiteral(" cannot be asked for"));
            continue;
        } catch (const t1api::T1ApiException& e) {
            if (!*alive)
                co_return;
            if (e.code() == u"network.unreachable") {
                m_pos.networkDown(&e);
                co_return;
            }
            continue;
        }
        if (!*alive || !m_kitchen)
            co_return;
        for (const Json& row : feed) {
            if (!row.is_object())
                continue;
            // One record that does not read drops its ticket, not the station.
            try {
                publishCloudChange(mergeCloudTicket(KdsTicket::fromServer(row, m_pos.now())));
            } catch (const std::exception&) {
                m_pos.report(std::current_exception(), QStringLiteral("restaurant: kitchen feed ticket"));
            }
        }
    }
    // The pass ends with what it merged stored and sent.
    flushHub();
}

// --- the client ---------------------------------------------------------------------

void RestaurantController::onLinkStatus(bool up)
{
    if (up) {
        m_lanStatus = LanStatus::connected;
        resendLan();
        // The hub feeds a kitchen display or board from now on. A live link
        // opened while the hub was out of reach stays open (it serves again
        // the moment the hub is lost); its kitchen events are left aside
        // while the hub feeds the device.
    } else {
        m_lanStatus = LanStatus::lost;
        if (isKitchen() || isBoard())
            ensureLive();
        // The back office serves the display or board until the hub is back.
        if (isKitchen())
            m_pos.spawn(refreshTickets(false), QStringLiteral("restaurant: kitchen tickets after the hub link dropped"));
        else if (isBoard())
            m_pos.spawn(refreshBoard(false), QStringLiteral("restaurant: ready board after the hub link dropped"));
    }
    notify();
}

void RestaurantController::readBoard(const LanBoard& board)
{
    m_boardPreparing = board.preparing;
    m_boardReady = board.ready;
}

void RestaurantController::onLinkMessage(const Json& frame)
{
    const QString t = lanFrameType(frame);
    // A frame that does not read is reported and dropped, never thrown
    // back into the link; a ticket of it that does not read costs only
    // itself.
    const auto reportUnreadable = [this](const LanTicketList& list) {
        if (list.unreadable > 0)
            m_pos.report(std::make_exception_ptr(std::runtime_error(
                             QStringLiteral("%1 tickets from the kitchen hub could not be read and were left out")
                                 .arg(list.unreadable)
                                 .toStdString())),
                         QStringLiteral("restaurant: kitchen hub frame"));
    };
    try {
        if (t == u"welcome") {
            const LanWelcome welcome = readLanWelcome(frame, m_pos.now());
            if (isKitchen()) {
                m_tickets.clear();
                for (const KdsTicket& ticket : welcome.tickets.tickets)
                    m_tickets[ticket.key] = ticket.toJson();
                reportUnreadable(welcome.tickets);
                saveTicketsReported();
            }
            readBoard(welcome.board);
        } else if (t == u"tickets") {
            QSet<QString> mine;
            for (const KitchenStation& station : myStations())
                mine.insert(station.id);
            bool fresh = false;
            const LanTicketList list = readLanTickets(frame, m_pos.now());
            for (const KdsTicket& ticket : list.tickets) {
                if (!mine.contains(ticket.stationId))
                    continue;
                // A fire that took over the back office's ticket holds it
                // under its own key now: the old key goes.
                if (ticket.serverId && !m_tickets.contains(ticket.key)) {
                    const std::string sid = utf8(*ticket.serverId);
                    m_tickets.eraseIf([&](const std::pair<const QString, Json>& held) {
                        const Json& id = rows::field(held.second, "serverId");
                        return id.is_string() && id.get_ref<const std::string&>() == sid;
                    });
                }
                fresh = fresh || !m_tickets.contains(ticket.key);
                m_tickets[ticket.key] = ticket.toJson();
            }
            reportUnreadable(list);
            if (fresh && onEvent)
                onEvent(QStringLiteral("ticket"));
            saveTicketsReported();
        } else if (t == u"board") {
            const std::size_t before = m_boardReady.size();
            readBoard(readLanBoard(frame));
            if (m_boardReady.size() > before && onEvent)
                onEvent(QStringLiteral("ready"));
        } else if (t == u"ack") {
            const LanAck ack = readLanAck(frame);
            std::erase_if(m_lanOutbox,
                          [&](const Json& f) { return isFire(f) && readLanFireHead(f).fireId == ack.fireId; });
            // A refused fire leaves the outbox too: sent again it would be
            // refused again. The device says why instead.
            if (ack.refused)
                noteFireRefused(ack.orderLocalId, *ack.refused);
            // Stored once for all the acks of this turn of the loop: an ack
            // whose removal a crash loses only sends its fire again, which
            // the hub knows and answers without firing it twice.
            if (!m_lanOutboxSaveQueued) {
                m_lanOutboxSaveQueued = true;
                QTimer::singleShot(0, this, [this] {
                    m_lanOutboxSaveQueued = false;
                    try {
                        saveLanOutbox();
                    } catch (const std::exception&) {
                        // The stored outbox keeps the acknowledged fires
                        // until a good save; a restart sends them again.
                        m_pos.report(std::current_exception(), QStringLiteral("restaurant: kitchen hub outbox"));
                    }
                });
            }
            const auto found = m_orders.find(ack.orderLocalId);
            // The hub's number is the order's number: it replaces one the
            // back office gave before the ack came. A refused fire numbers nothing.
            if (!ack.refused && found != m_orders.end() && ack.number && !ack.number->isEmpty()
                && found->second.number != ack.number) {
                RestOrder order = found->second;
                order.number = *ack.number;
                put(order);
            }
        } else if (t == u"ready") {
            const ReadyNotice ready = readLanReady(frame);
            notice(ready.orderLocalId, ready.number, ready.tableName);
        }
    } catch (const std::exception&) {
        m_pos.report(std::current_exception(), QStringLiteral("restaurant: kitchen hub frame"));
    }
    notify();
}

bool RestaurantController::lanConnected() const
{
    return m_lanStatus == LanStatus::connected;
}

// --- kitchen actions for the back office ----------------------------------------------

QCoro::Task<void> RestaurantController::flushCloudActions()
{
    // One pass at a time; the running pass takes what is queued meanwhile.
    if (m_cloudFlight.running())
        co_return;
    m_cloudFlight.begin();
    const std::shared_ptr<bool> alive = m_alive;
    try {
        while (!m_cloudActions.empty() && m_pos.online()) {
            const QMap<QString, QString> entry = m_cloudActions.front();
            const QString serverId = entry.value(QStringLiteral("serverId"));
            const QString action = entry.value(QStringLiteral("action"));
            const QString echo = serverId + u'|' + action;
            m_cloudEchoes.insert(echo);
            bool keep = false;
            try {
                co_await api().ticket(serverId, action);
            } catch (const t1api::T1ApiException& e) {
                if (!*alive)
                    co_return;
                m_cloudEchoes.remove(echo);
                if (e.code() == u"network.unreachable") {
                    m_pos.networkDown(&e);
                    keep = true;
                } else if (e.status() >= 500 || e.status() == 0) {
                    // The back office failed: the action waits for the next
                    // pass rather than being lost or retried at once.
                    keep = true;
                } else {
                    m_pos.report(std::current_exception(), QStringLiteral("restaurant: kitchen action refused"));
                }
            }
            if (!*alive)
                co_return;
            if (keep)
                break;
            if (!m_cloudActions.empty() && m_cloudActions.front() == entry)
                m_cloudActions.erase(m_cloudActions.begin());
            saveCloudActions();
        }
    } catch (...) {
        if (*alive)
            m_cloudFlight.end();
        throw;
    }
    if (*alive)
        m_cloudFlight.end();
}

// --- ready notices -------------------------------------------------------------------------

void RestaurantController::notice(const QString& localId, const std::optional<QString>& number,
                                  const std::optional<QString>& table)
{
    if (std::any_of(m_notices.begin(), m_notices.end(), [&](const ReadyNotice& n) { return n.orderLocalId == localId; }))
        return;
    const RestOrder* order = nullptr;
    if (const auto found = m_orders.find(localId); found != m_orders.end()) {
        order = &found->second;
    } else {
        for (const QString& id : m_orderIds) {
            const RestOrder& candidate = m_orders.at(id);
            if (candidate.id && *candidate.id == localId) {
                order = &candidate;
                break;
            }
        }
    }
    const QString mode = deviceMode();
    if ((mode == u"waiter" || mode == u"cashier") && !order)
        return;
    ReadyNotice made{localId, number, table};
    if (order) {
        if (!made.number)
            made.number = order->number;
        if (!made.tableName)
            made.tableName = tableName(order->tableId);
    }
    m_notices.insert(m_notices.begin(), std::move(made));
    if (m_notices.size() > kMaxNotices)
        m_notices.pop_back();
    if (onEvent)
        onEvent(QStringLiteral("ready"));
}

void RestaurantController::dismissNotice(const QString& orderLocalId)
{
    std::erase_if(m_notices, [&](const ReadyNotice& n) { return n.orderLocalId == orderLocalId; });
    notify();
}

void RestaurantController::noteFireRefused(const QString& orderLocalId, const QString& code)
{
    std::optional<QString> number;
    if (const auto found = m_orders.find(orderLocalId); found != m_orders.end())
        number = found->second.number;
    std::erase_if(m_fireRefusals, [&](const KitchenRefusal& r) { return r.orderLocalId == orderLocalId; });
    m_fireRefusals.insert(m_fireRefusals.begin(), KitchenRefusal{orderLocalId, number, code, ++m_fireRefusalSerial});
    if (m_fireRefusals.size() > kMaxNotices)
        m_fireRefusals.pop_back();
    m_pos.report(std::make_exception_ptr(std::runtime_error(
                     QStringLiteral("the kitchen hub refused a fire of order %1: %2").arg(orderLocalId, code).toStdString())),
                 QStringLiteral("restaurant: kitchen fire refused"));
}

std::optional<RestaurantController::KitchenRefusal> RestaurantController::refusalSince(const QString& orderLocalId,
                                                                                      std::uint64_t serial) const
{
    for (const KitchenRefusal& r : m_fireRefusals) {
        if (r.orderLocalId == orderLocalId && r.serial > serial)
            return r;
    }
    return std::nullopt;
}

bool RestaurantController::fireWaiting(const QString& orderLocalId) const
{
    return std::any_of(m_lanOutbox.begin(), m_lanOutbox.end(), [&](const Json& frame) {
        return isFire(frame) && readLanFireHead(frame).orderLocalId == orderLocalId;
    });
}

QCoro::Task<RestaurantController::FireAnswer> RestaurantController::fireAnswer(QString orderLocalId,
                                                                              std::uint64_t serial)
{
    const std::shared_ptr<bool> alive = m_alive;
    std::unique_ptr<LoopTimer> timer;
    // Shared with the timer's callback, which may outlive a frame that
    // never resumes.
    const auto timedOut = std::make_shared<bool>(false);
    for (;;) {
        if (refusalSince(orderLocalId, serial))
            co_return FireAnswer::refused;
        if (!fireWaiting(orderLocalId))
            co_return FireAnswer::taken;
        // The hub device's own hub answers within the send: a fire still
        // kept is one its store could not keep.
        if (m_lanRole == kMain)
            co_return FireAnswer::unconfirmed;
        // Without a link the fire waits for the next one, and the back
        // office brings the items to the kitchen meanwhile.
        if (m_lanRole != kClient || m_lanStatus != LanStatus::connected)
            co_return FireAnswer::taken;
        if (*timedOut)
            co_return FireAnswer::unconfirmed;
        if (!timer) {
            timer = fireAnswerTimers ? fireAnswerTimers() : std::make_unique<QtLoopTimer>();
            // The wait is woken at the next turn of the loop, not from
            // within the timer, which goes with the wait.
            timer->start(kFireAnswerMs, [this, timedOut] {
                *timedOut = true;
                QMetaObject::invokeMethod(this, [this] { notify(); }, Qt::QueuedConnection);
            });
        }
        // Woken through a latch of this turn of the wait's own: a change
        // notified twice before the wait resumes leaves a queued wake-up
        // behind, which must go with the latch rather than reach the wait
        // after it ended.
        const auto wake = std::make_unique<Latch>();
        connect(this, &RestaurantController::changed, wake.get(), [latch = wake.get()] { latch->release(); });
        co_await qCoro(wake.get(), &Latch::released);
        if (!*alive)
            co_return FireAnswer::unconfirmed;
    }
}

void RestaurantController::dismissFireRefusal(const QString& orderLocalId)
{
    std::erase_if(m_fireRefusals, [&](const KitchenRefusal& r) { return r.orderLocalId == orderLocalId; });
    notify();
}

void RestaurantController::applyKitchenSetup()
{
    if (!m_kitchen)
        return;
    // The hub routes new fires with the new stations and routes; what it
    // holds stays as it was, and so does its store.
    m_kitchen->setSetup(m_routes, m_stations);
    syncFromHub();
}

} // namespace pos
