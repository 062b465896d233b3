#pragma once

#include "core/json.h"
#include "hardware/lan_gate.h"
#include "core/pos_error.h"
#include "pos_controller/restaurant_link.h"
#include "pos_controller/single_flight.h"
#include "core/tender.h"
#include "pos_controller/issued_doc.h"
#include "pos_controller/loop_timer.h"
#include "restaurant/dining_table.h"
#include "restaurant/kds_ticket.h"
#include "restaurant/kds_ticket_map.h"
#include "restaurant/kitchen_station.h"
#include "restaurant/lan/kitchen_state.h"
#include "restaurant/lan/kitchen_store.h"
#include "restaurant/lan/lan_frames.h"
#include "restaurant/lan/lan_server.h"
#include "restaurant/lan/lan_socket.h"
#include "restaurant/lan/lan_status.h"
#include "restaurant/menu_options.h"
#include "restaurant/order_op.h"
#include "restaurant/order_type.h"
#include "restaurant/pending_online.h"
#include "restaurant/rest_order.h"
#include "restaurant/rest_price_list.h"
#include "restaurant/restaurant_api.h"
#include "restaurant/stored_rows.h"
#include "sell/cart_line.h"
#include "sell/customer.h"

#include <QMap>
#include <QTimer>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace t1api {
class T1ApiException;
}

namespace pos {

class CloudLive;
class PosController;
class PosStore;

struct CashierSession;
struct Product;

// Everything the restaurant side of the till knows: the device's restaurant
// orders and their outbox, its restaurant preferences and what the kitchen
// side keeps. One per app, made by the till controller, which drives its
// life (start, onOnline, tick, stop). Listeners rebuild on changed().
//
// Stored keys: "rest.prefs" (survives unpairing), "rest.orders",
// "rest.queue", "rest.setup", "rest.splits", and the kitchen side's "rest.hub",
// "rest.lanOutbox", "rest.cloudActions" and "rest.tickets". The orders, the
// tickets and the LAN outbox are kept one record per element under
// "<key>#<place>" (StoredRows), the kitchen state's tickets likewise
// (KitchenStore); a whole list that an earlier version stored under the key
// itself is read and moved to records on load. A stored element that cannot
// be read is skipped and reported; its text is first kept aside under
// "<key>.unreadable.<ms>" so nothing is lost when it is written again.
class RestaurantController : public QObject, public RestaurantLink {
    Q_OBJECT
public:
    explicit RestaurantController(PosController& pos, QObject* parent = nullptr);
    ~RestaurantController() override;

    // --- life (RestaurantLink) ---------------------------------------------
    QCoro::Task<void> start() override;
    QCoro::Task<void> onOnline() override;
    QCoro::Task<void> tick(bool full) override;
    QCoro::Task<void> stop() override;
    int queuedOps() const override { return static_cast<int>(m_queue.size()); }
    bool cashierRestaurant() const override;

    // --- state ---------------------------------------------------------------
    bool loaded() const { return m_loaded; }
    bool setupLoaded() const { return m_setupLoaded; }
    const QString& lanRole() const { return m_lanRole; }
    const std::optional<QString>& lanHost() const { return m_lanHost; }
    const QString& lanCode() const { return m_lanCode; }
    const QString& cashierMode() const { return m_cashierMode; }
    const QSet<QString>& kdsFilter() const { return m_kdsFilter; }
    bool sound() const { return m_sound; }
    const std::map<QString, QString>& listByType() const { return m_listByType; }
    // Local ids in insertion order.
    QStringList orderIds() const { return m_orderIds; }
    // Copies of the queued operations, in queue order.
    std::vector<OrderOp> queue() const;
    const std::vector<Json>& lanOutbox() const { return m_lanOutbox; }
    const std::vector<QMap<QString, QString>>& cloudActions() const { return m_cloudActions; }
    // Kitchen tickets as stored, by ticket key.
    const std::map<QString, Json>& tickets() const { return m_tickets.map(); }
    const std::optional<Json>& hub() const { return m_hub; }
    bool flushing() const { return m_flush.running(); }
    // The device mode as the restaurant side reads it ("cashier" without device info).
    QString deviceMode() const;

    // --- orders ----------------------------------------------------------------
    std::optional<RestOrder> byLocal(const QString& localId) const;
    // Forgets an order that never reached the back office and has nothing queued.
    void discard(const QString& localId);
    // The order, refreshed from the back office when possible.
    QCoro::Task<std::optional<RestOrder>> loadOrder(QString localId);

    // --- outbox ----------------------------------------------------------------
    // Queued operations without an error.
    int pendingOps() const;
    // Queued operations that carry an error, in queue order.
    std::vector<OrderOp> failedOps() const;
    void dropOp(const QString& opId);
    QCoro::Task<void> retryOp(QString opId);
    // Replays the queue once. A call during a running flush waits for it and
    // makes it run once more.
    QCoro::Task<void> flush();

    // --- shared by the restaurant operations --------------------------------
    // Stores an order, saves, updates the customer display, notifies.
    void put(const RestOrder& order);
    void saveOrders();
    void savePrefs();
    void saveQueue();
    void notify() { emit changed(); }
    // Makes sure the back office has everything queued for these orders;
    // throws PosError otherwise.
    QCoro::Task<void> ready(QStringList localIds);
    PosError fail(const t1api::T1ApiException& e);
    static PosError need(const QString& what);
    CashierSession staff() const;
    // Queues an operation of the signed-in user.
    OrderOp op(const QString& kind, const QString& localId, Json payload);
    // The error for operations that need the back office.
    static PosError onlineRequired();

    // Sets the preferences (each saves them).
    void setCashierMode(const QString& mode);
    void setSound(bool on);

    // --- setup and server orders (restaurant_setup.cpp) -----------------------
    const std::vector<Floor>& floors() const { return m_floors; }
    const std::vector<KitchenStation>& stations() const { return m_stations; }
    const std::vector<StationRoute>& routes() const { return m_routes; }
    const std::map<QString, ProductOptions>& productOptions() const { return m_productOptions; }
    // The products with options, in setup order.
    const QStringList& productOptionOrder() const { return m_productOptionOrder; }
    const QSet<QString>& soldOut() const { return m_soldOut; }
    const QStringList& stationIds() const { return m_stationIds; }
    const std::optional<Dec>& serviceChargePct() const { return m_serviceChargePct; }
    const std::vector<PriceList>& priceLists() const { return m_priceLists; }
    const std::optional<QString>& priceListId() const { return m_priceListId; }
    bool requirePriceList() const { return m_requirePriceList; }
    bool setupLoading() const { return m_setupLoading; }
    const std::optional<PosError>& setupError() const { return m_setupError; }
    bool ordersLoading() const { return m_ordersLoading; }
    const std::optional<PosError>& ordersError() const { return m_ordersError; }
    // Fetches, stores and applies the setup; nothing while one runs.
    QCoro::Task<void> refreshSetup();
    // Merges the branch's open orders into the local ones.
    QCoro::Task<void> refreshOrders();

    // --- pricing and price lists (restaurant_pricing.cpp) ---------------------
    const ProductOptions& optionsFor(const QString& productId) const;
    Dec basePrice(const Product& product, const RestOrder* order, const std::optional<Dec>& qty = std::nullopt,
                  const std::optional<OrderType>& type = std::nullopt) const;
    // Two decimals.
    QString menuPrice(const Product& product, const std::optional<QString>& localId = std::nullopt,
                      const std::optional<OrderType>& type = std::nullopt) const;
    const PriceList* priceList(const std::optional<QString>& id) const;
    std::vector<PriceList> listsFor(OrderType type) const;
    std::optional<QString> rememberedList(OrderType type) const;
    bool needsPriceList(const RestOrder* order, const std::optional<OrderType>& type = std::nullopt) const;
    void setPriceList(const QString& localId, const std::optional<QString>& priceListId);
    QCoro::Task<void> setSoldOut(QString productId, bool soldOut);

    // --- tables, moves and merges (restaurant_tables.cpp) ---------------------
    std::optional<DiningTable> table(const QString& tableId) const;
    std::optional<QString> tableName(const std::optional<QString>& tableId) const;
    // "free", "occupied", "billed", "paid" or "reserved".
    QString tableState(const DiningTable& table) const;
    std::optional<RestOrder> orderForTable(const QString& tableId) const;
    QCoro::Task<std::optional<RestOrder>> orderOnTable(DiningTable table);
    QCoro::Task<void> moveTable(QString localId, QString tableId);
    QCoro::Task<void> merge(QString localId, QString otherLocalId);
    void markBillPrinted(const QString& localId);
    // The server's lines, then the local lines not sent yet (no server id)
    // that the server's do not hold.
    static std::vector<RestItem> withUnsent(std::vector<RestItem> server, const std::vector<RestItem>& local);

    // --- order operations (restaurant_ops.cpp) --------------------------------
    RestOrder newOrder(OrderType type, const std::optional<QString>& tableId = std::nullopt,
                       const std::optional<int>& guests = std::nullopt);
    RestItem addItem(const QString& localId, const Product& product, int course, std::optional<int> seat,
                     const std::vector<ModifierPick>& picks = {}, const std::vector<ComboPick>& combo = {},
                     const std::optional<Dec>& qty = std::nullopt,
                     const std::optional<QString>& notes = std::nullopt);
    void setNewQty(const QString& localId, const QString& key, const Dec& qty);
    void setItemSeatCourse(const QString& localId, const QString& key, int course);
    QCoro::Task<void> voidItem(QString localId, QString key, QString reason);
    QCoro::Task<void> cancelOrder(QString localId, QString reason);
    void setOrderInfo(const QString& localId, const std::optional<QString>& customerId = std::nullopt,
                      const std::optional<OrderType>& type = std::nullopt);
    QCoro::Task<void> send(QString localId, std::optional<int> course = std::nullopt, bool fire = true);
    QCoro::Task<void> fireCourse(QString localId, int course);
    // Active orders by creation time; undated first.
    std::vector<RestOrder> openOrders() const;
    bool isWaiter() const;
    bool isKiosk() const;

    // --- paying and splitting (restaurant_pay.cpp) ----------------------------
    QCoro::Task<void> preparePay(QString localId);
    // Before the questions a payment asks (a shift, a tip): refuses, as
    // preparePay does, an order the back office no longer holds open (paid
    // or cancelled on another device). Only its status is read; the bill is
    // read when the payment begins. Offline, nothing is asked.
    QCoro::Task<void> checkStillOpen(QString localId);
    void loadIntoCart(const RestOrder& order);
    // The sale's lines for the order: its live items with their modifier
    // lines, then the service charge and the delivery fee.
    QList<CartLine> payLines(const RestOrder& order) const;
    // The VAT the order's sale will carry (two places), as the payment,
    // the receipt and the invoice show it.
    QString billVat(const RestOrder& order) const;
    // The customer picked for the order, when this till still knows them.
    std::optional<Customer> orderCustomer(const RestOrder& order) const;
    QCoro::Task<IssuedDoc> pay(QString localId, QList<Tender> tenders, std::optional<Dec> tips = std::nullopt);
    QCoro::Task<std::vector<RestOrder>> split(QString localId, QString by, std::optional<int> parts = std::nullopt,
                                              std::optional<std::vector<QStringList>> groups = std::nullopt,
                                              std::optional<std::vector<Dec>> amounts = std::nullopt);
    // Makes the timers of the call-track lookup and of pay's wait for it (a
    // QtLoopTimer when unset); tests hand in timers they fire themselves.
    std::function<std::unique_ptr<LoopTimer>()> callTrackTimers;

    // --- delivery-app orders (restaurant_delivery.cpp) ------------------------
    const std::vector<PendingOnline>& pending() const { return m_pending; }
    bool pendingLoading() const { return m_pendingLoading; }
    const std::optional<PosError>& pendingError() const { return m_pendingError; }
    bool pendingFlash() const;
    // Set when a refresh brings a new order, until seenPending (the queue
    // opened): the online tab repaints while it is set, also once the flash
    // itself is over.
    const std::optional<QDateTime>& pendingFlashUntil() const { return m_pendingFlashUntil; }
    void seenPending();
    QCoro::Task<void> refreshPending(bool silent = false);
    QCoro::Task<void> acceptPending(QString pendingId, int prepMinutes);
    QCoro::Task<void> rejectPending(QString pendingId, QString reason);
    // An accept or reject of this delivery-app order is on its way.
    bool deciding(const QString& pendingId) const { return m_deciding.contains(pendingId); }

    // --- live link (restaurant_live.cpp) --------------------------------------
    // Whether the live link is up (greeted by the back office).
    bool liveUp() const;
    QStringList liveTopics() const;

    // Called with "ticket", "online" or "ready" to sound an alert; may be unset.
    std::function<void(const QString&)> onEvent;

    // --- kitchen hub and link (restaurant_kitchen.cpp) ------------------------
    // The hub's port on the branch network, on both ends; 0 lets the hub pick
    // a free one (tests).
    quint16 lanPort = 8766;
    // The most tickets a kitchen display fed by the back office holds; a
    // ticket new to it past this stays in the back office's feed.
    qsizetype displayTicketCap = KitchenState::kMaxHeldTickets;
    LanStatus lanStatus() const { return m_lanStatus; }
    bool isKitchen() const;
    bool isBoard() const;
    // Saves the role, host and code and restarts the links. A "main" role
    // without a code gets a new one; "off" forgets the code.
    QCoro::Task<void> setLan(QString role, QString host, QString code);
    // A fresh random six-digit network code.
    static QString newCode();
    // Accepted clients of this device's hub; 0 without a hub.
    int hubClients() const;
    // The port this device's hub listens on; 0 without a running hub.
    quint16 hubPort() const;
    // Why this device's hub did not start at the last start of the network;
    // none when it runs or this device is no main device.
    const std::optional<ListenFailure>& hubFailure() const { return m_hubFailure; }
    // The hub's kitchen state on the device whose role is "main"; none otherwise.
    const KitchenState* kitchenState() const { return m_kitchen.get(); }
    const std::vector<BoardEntry>& boardPreparing() const { return m_boardPreparing; }
    const std::vector<BoardEntry>& boardReady() const { return m_boardReady; }
    // Newest first, at most 20.
    const std::vector<ReadyNotice>& notices() const { return m_notices; }
    void dismissNotice(const QString& orderLocalId);
    // Fires the hub refused (it could not read them, or it was full),
    // newest first, at most 20: the fire left the LAN outbox and the cashier
    // is told. "code" is kLanFireInvalid or kLanHubFull.
    struct KitchenRefusal {
        QString orderLocalId;
        std::optional<QString> number;
        QString code;
        // Counts up with every refusal noted: a screen tells the refusals of
        // its own send from earlier ones.
        std::uint64_t serial = 0;
    };
    const std::vector<KitchenRefusal>& fireRefusals() const { return m_fireRefusals; }
    void dismissFireRefusal(const QString& orderLocalId);
    // The serial of the newest refusal noted so far (0 for none): a send
    // takes it before it fires, so that a refusal still shown from an
    // earlier send is not taken for its own.
    std::uint64_t lastRefusalSerial() const { return m_fireRefusalSerial; }
    // The order's refusal noted after that serial, if any.
    std::optional<KitchenRefusal> refusalSince(const QString& orderLocalId, std::uint64_t serial) const;
    // Whether a fire of the order waits in the LAN outbox for its hub.
    bool fireWaiting(const QString& orderLocalId) const;
    // What became of the order's fires sent after the refusal `serial`, as
    // the screens tell it.
    enum class FireAnswer {
        // The kitchen has them; or no link to a hub is up and the back
        // office brings them to the kitchen.
        taken,
        // The hub did not take them (fireRefusals says why).
        refused,
        // They wait for the hub: this device's own hub could not store them,
        // or the hub on the link has not answered within kFireAnswerMs.
        // They stay queued and go as soon as the hub takes them.
        unconfirmed,
    };
    static constexpr int kFireAnswerMs = 5000;
    // Waits for the hub's answer, at most kFireAnswerMs.
    QCoro::Task<FireAnswer> fireAnswer(QString orderLocalId, std::uint64_t serial);
    // Makes the timer of fireAnswer's bound (a QtLoopTimer when unset);
    // tests hand in timers they fire themselves.
    std::function<std::unique_ptr<LoopTimer>()> fireAnswerTimers;
    // A device of the branch the hub refused a fire of because its own
    // open tickets fill its whole share of the kitchen; told on the hub
    // device until its tickets are bumped below the share.
    struct KitchenFiller {
        QString device;
        QString name;
    };
    const std::optional<KitchenFiller>& kitchenFiller() const { return m_kitchenFiller; }
    // An order of this till the back office holds twice (made twice: a
    // network or a proxy sent the create again): the number this till
    // follows and the others, listed beside it for staff to cancel. Told
    // until staff dismiss it.
    struct TwinOrders {
        QString localId;
        QString followed;
        QStringList others;
    };
    const std::vector<TwinOrders>& twinOrders() const { return m_twinOrders; }
    void noteTwins(TwinOrders twins);
    void dismissTwins(const QString& localId);
    // Wrong network codes the hub was given since it started, and when the
    // last came; the cashier is told (someone may be guessing the code).
    int hubWrongCodes() const { return m_hubWrongCodes; }
    // Sends the queued kitchen actions to the back office; one pass at a time.
    QCoro::Task<void> flushCloudActions();
    // Merges the back office's kitchen feeds into the hub's kitchen state.
    QCoro::Task<void> hubCatchUp();
    // Keeps the hub's memory bounded: hourly and at each Riyadh day change.
    void pruneHub();

    // --- kitchen display and ready board (restaurant_kds.cpp) -----------------
    bool ticketsLoading() const { return m_ticketsLoading; }
    const std::optional<PosError>& ticketsError() const { return m_ticketsError; }
    bool boardLoading() const { return m_boardLoading; }
    const std::optional<PosError>& boardError() const { return m_boardError; }
    // Tickets not bumped of the shown stations: priority first, then oldest fired.
    std::vector<KdsTicket> activeTickets() const;
    // The same, shared: read and sorted once per change of the tickets, so a
    // screen that rebuilds with thousands held copies none of them.
    using KdsTicketRefs = std::vector<std::shared_ptr<const KdsTicket>>;
    std::shared_ptr<const KdsTicketRefs> activeTicketList() const;
    // Reads up to `most` of the tickets written since they were last read,
    // so that a screen can spread over several turns what the next
    // activeTicketList would read at once; how many are left unread.
    std::size_t readAhead(std::size_t most) const;
    // Bumped tickets, most recently finished first, at most 30.
    std::vector<KdsTicket> bumpedTickets() const;
    // Quantities still to make per Arabic item name, largest first.
    std::vector<std::pair<QString, Dec>> itemTotals() const;
    // The same over active tickets already at hand (a screen that has just read them).
    static std::vector<std::pair<QString, Dec>> itemTotals(const KdsTicketRefs& active);
    // The station's target minutes; 12 for an unknown station.
    int targetMinutes(const QString& stationId) const;
    // The kitchen stations this device shows: those of the kitchen filter,
    // else the device's own, else all.
    std::vector<KitchenStation> myStations() const;
    // Saves the shown stations (empty: the device's own) and restarts the live link.
    void setKdsFilter(const QSet<QString>& stationIds);
    // Loads the shown stations' tickets from the back office. One load at a
    // time: a call during one makes it run once more.
    QCoro::Task<void> refreshTickets(bool silent = false);
    // "start", "ready", "bump", "recall" or "priority" on a ticket, through the
    // hub or the back office; applied to the shown ticket at once.
    QCoro::Task<void> ticketAction(QString key, QString action);
    // Toggles one item of a ticket between ready and not ready.
    QCoro::Task<void> itemAction(QString key, QString itemId);
    // Loads the ready board from the back office; one load at a time.
    QCoro::Task<void> refreshBoard(bool silent = false);

signals:
    void changed();

private:
    enum class Run { done, wait, offline, rejected };

    void load();
    void putOrder(const RestOrder& order);
    void saveKey(const QString& key, const Json& list);
    // Reads a list kept one record per element (and an earlier version's
    // whole list): each element that reads is handed to `take`, which
    // returns its id (empty: it does not read). Elements that do not read
    // are kept aside and reported; `drop` tells which records the next save
    // removes. True when the store needs writing (an old list or a record
    // to remove).
    bool readRows(StoredRows& rows, const QString& what, const std::function<QString(const Json&)>& take);
    // Keeps the raw text of a key aside and reports what could not be read.
    void keepUnreadable(const QString& key, const QString& raw, const QString& what);
    std::optional<Json> readList(const QString& key);
    void updateDisplay(const RestOrder& order);

    QCoro::Task<void> runFlush();
    QCoro::Task<Run> run(std::shared_ptr<OrderOp> op, QString bearer);
    QCoro::Task<Run> runRequest(std::shared_ptr<OrderOp> op, RestOrder order, QString bearer);
    // More than one open order there for this local id: all but the
    // followed one join the till's list as orders of their own.
    void showTwins(const QString& localId, const QString& followed, const QList<Json>& open);
    // Writes an answer back onto the local order; claimed pairs sent items
    // with server item ids (else by position among the answer's new items).
    void adopt(const RestOrder& local, const Json& server, const std::vector<RestItem>& sent,
               const std::optional<QStringList>& claimed = std::nullopt);
    bool hasQueued(const QString& localId) const;
    // The order read from the back office with what this till has not told
    // it yet: lines still to be sent, queued voids, fires, moves and cancel.
    RestOrder overServerCopy(RestOrder server, const RestOrder& local) const;
    RestOrder withQueuedChanges(RestOrder order) const;
    // Puts back the dish of a void dropped from the queue.
    void undoVoid(const OrderOp& dropped);
    bool queuedToSend(const QString& localId, const QString& key) const;
    // Orders paid here whose settlement was dropped: the back office may
    // still list them open, and they stay paid on this till.
    void loadUnsettled();
    void keepUnsettled(const OrderOp& settle);
    bool paidHere(const QString& id, const QString& rowLocalId, const RestOrder* local) const;
    void pruneUnsettled(const QSet<QString>& stillOpen);

    // The network links: the live link here, the LAN hub or client with
    // the kitchen side.
    QCoro::Task<void> startNetwork();
    QCoro::Task<void> stopNetwork();
    void applySetup(const Json& setup);
    // One pass of refreshOrders; mergeOpenOrders applies its answer.
    QCoro::Task<void> runRefreshOrders();
    void mergeOpenOrders(QList<Json> rows, quint64 asked);

    // Live link (restaurant_live.cpp).
    void ensureLive();
    void restartLive();
    QCoro::Task<void> closeLive();
    void onLiveStatus(bool up);
    void onCloudEvent(const Json& message);
    QCoro::Task<void> reopenLive();
    // Delivery-app decisions (restaurant_delivery.cpp).
    // The request is called with the session's token; the caller keeps it
    // alive until the task ends.
    QCoro::Task<void> decide(QString pendingId, const std::function<QCoro::Task<Json>(QString bearer)>& request);
    // Order operations (restaurant_ops.cpp): whether the order's "create"
    // is queued; a push of the queue when online that reports, not throws,
    // what fails.
    bool createQueued(const QString& localId) const;
    QCoro::Task<void> pushOps();
    // Paying (restaurant_pay.cpp): the call-track address, or none.
    QCoro::Task<std::optional<QString>> callTrack(QString localId);
    struct CallTrackLookup;
    struct PayCart {
        QString localId;
        // The identity of the cart's lines and order number as loaded.
        QString mark;
        // The identity of the order's live lines and total as loaded.
        QString orderMark;
    };
    // What makes an order's bill: its live lines and its total.
    static QString orderMark(const RestOrder& order);
    // A negative line price or a fee out of its range, which no invoice may carry.
    static std::optional<PosError> wrongAmounts(const RestOrder& order);
    // Refuses an order the back office no longer holds open (paid or
    // cancelled by another device), keeping that status here too. Its copy
    // of the order is taken in, and when its bill is not billMark (the bill
    // the cashier has) the cart is loaded with it and the payment refused.
    // Without an answer in time the till goes on: it also sells offline.
    QCoro::Task<void> checkOpenThere(QString localId, QString billMark);
    // The back office's copy of the order says it is closed (paid or
    // cancelled there): the order is marked so and refused as not payable.
    void throwIfClosedThere(const QString& localId, const Json& server);
    QCoro::Task<std::optional<Json>> orderOnce(QString orderId, QString token);
    // The error of a refused operation of the order, if any.
    std::optional<PosError> refusedOp(const QString& localId) const;
    // An order paid or cancelled by another device (a live event).
    void closedElsewhere(const QString& type, const Json& data);
    // Split parents (restaurant_pay.cpp), stored under "rest.splits" by the
    // parent's local id: {"parentId", "total", "parts": [local ids],
    // "held": whether the parts did not add up to the parent's total}.
    void loadSplits();
    void saveSplits();
    // Checks a split's parts against the total it was made from; keeps
    // the result on the split.
    std::optional<PosError> checkSplit(const QString& parentLocalId);
    std::optional<QString> splitOfPart(const QString& partLocalId) const;
    std::map<QString, Json> m_splits;
    // Customers the till's cart has held this run and those stored with the
    // orders, by id: the one picked for an order goes into the cart it is
    // paid from, and is stored in the order's record.
    std::map<QString, Customer> m_customers;
    // Delivery-app orders whose decision is in flight (restaurant_delivery.cpp).
    QSet<QString> m_deciding;
    static PosError decisionBusy();
    void rememberCartCustomer();
    std::string storedOrderText(const RestOrder& order) const;
    // Creates whose last try the back office answered with a server error,
    // not lost on the way: one not found among the open orders is sent
    // again. Kept in memory only, so after a restart such a create counts
    // as possibly made.
    QSet<QString> m_createsAnswered;
    // Orders whose split request is in flight.
    QSet<QString> m_splitting;
    QCoro::Task<void> lookUpCallTrack(QString localId, std::shared_ptr<CallTrackLookup> lookup);
    QCoro::Task<std::optional<Json>> callTrackOnce(QString orderId, QString token);
    std::unique_ptr<LoopTimer> payTimer();
    QString cartMark() const;
    // Has split parts on this till: the parts carry its bill.
    bool splitParent(const RestOrder& order) const;

    // Kitchen side seams (restaurant_kitchen.cpp): a message to the LAN
    // kitchen hub, the fire of an order's items, and a ready notice.
    void lan(const Json& message);
    void fireLan(const QString& localId, const QStringList& keys);
    void notice(const QString& localId, const std::optional<QString>& number,
                const std::optional<QString>& tableName);
    // Hands a new setup's stations and routes to the kitchen state (hub only).
    void applyKitchenSetup();
    // The stations and routes of the setup as one text, to see them change.
    std::string kitchenSetupText() const;
    // Whether this kitchen display or ready board is fed by the LAN hub.
    bool lanConnected() const;
    // Hub and client (restaurant_kitchen.cpp).
    void onHubCloudEvent(const QString& type, const Json& data);
    void onHubMessage(const Json& hello, const Json& frame, const std::function<void(const Json&)>& reply);
    QString welcome(const Json& hello) const;
    // Stores the kitchen state and sends the change on (after any deferred).
    void publishHub(KitchenChange change);
    // Keeps a change of a device's frame (and what follows its storing, an
    // acknowledgement) for flushHub at the next turn of the loop.
    void deferHub(KitchenChange change, std::function<void()> after);
    // Stores the state once for every deferred change, then sends them on
    // in order and runs what follows each; nothing of them when the store fails.
    void flushHub(bool rethrow = false);
    // board: also the board frame; sync: also this device's own view.
    void sendHub(KitchenChange change, bool board, bool sync = true);
    // A frame of the hub device to its own hub, answered in the same step.
    void selfToHub(const Json& frame);
    // The fires kept in the LAN outbox, to this device's own hub.
    void replayOwnFires();
    bool m_replayingFires = false;
    bool m_hubFlushQueued = false;
    void broadcastBoard();
    struct HubPending {
        KitchenChange change;
        std::function<void()> after;
    };
    std::vector<HubPending> m_hubPending;
    void noteFireRefused(const QString& orderLocalId, const QString& code);
    std::vector<KitchenRefusal> m_fireRefusals;
    std::uint64_t m_fireRefusalSerial = 0;
    std::optional<KitchenFiller> m_kitchenFiller;
    std::vector<TwinOrders> m_twinOrders;
    int m_hubWrongCodes = 0;
    bool m_lanOutboxSaveQueued = false;
    void syncFromHub(const KitchenChange* change = nullptr);
    void onLinkMessage(const Json& frame);
    void onLinkStatus(bool up);
    void readBoard(const LanBoard& board);
    void resendLan();
    Json helloFrame() const;
    void saveLanOutbox();
    void saveCloudActions();
    void saveTickets();
    void saveHub();
    void armDayPrune();
    std::unique_ptr<KitchenState> m_kitchen;
    std::unique_ptr<LanServer> m_lanServer;
    std::unique_ptr<LanSocket> m_lanSocket;
    QMetaObject::Connection m_lanMessageSub;
    QMetaObject::Connection m_lanStatusSub;
    LanStatus m_lanStatus = LanStatus::off;
    std::optional<ListenFailure> m_hubFailure;
    std::vector<BoardEntry> m_boardPreparing;
    std::vector<BoardEntry> m_boardReady;
    std::vector<ReadyNotice> m_notices;
    SingleFlight m_cloudFlight;
    QTimer* m_pruneHourly = nullptr;
    QTimer* m_pruneDaily = nullptr;

    // Kitchen display and ready board (restaurant_kds.cpp).
    // The local form of a ticket action: stores the changed ticket, saves, notifies.
    void applyLocal(const KdsTicket& ticket, const QString& action);
    void putTicket(const KdsTicket& ticket);
    std::optional<KdsTicket> ticketAt(const QString& key) const;
    // Queues a kitchen action for the back office and saves the queue.
    void queueCloudAction(const QString& serverId, const QString& action);
    QCoro::Task<void> runRefreshTickets();
    QCoro::Task<void> runRefreshBoard();
    // After a refused action: reloads the tickets silently and keeps the refusal shown.
    QCoro::Task<void> reloadAfterRefusal();
    // A back-office live event on a kitchen display (restaurant_live.cpp).
    void onKitchenEvent(const QString& type, const Json& data);
    void refuseLiveTicket();
    // A back-office ticket merged into the hub's state; an empty change when
    // it brought nothing the hub did not hold.
    KitchenChange mergeCloudTicket(const KdsTicket& ticket);
    // Back-office tickets the full hub did not take this turn: told once.
    void cloudTicketRefused();
    int m_cloudTicketsRefused = 0;
    int m_liveTicketsRefused = 0;
    // A change from the back office, kept for the turn's one save and send.
    void publishCloudChange(KitchenChange change);
    bool m_liveTicketsQueued = false;
    bool m_liveTicketArrived = false;
    // The tickets the live events of this turn changed, stored once for it.
    QSet<QString> m_liveTicketKeys;
    void saveTicketsOf(const QSet<QString>& keys);
    // Writes these changed tickets; on a failed write their texts are
    // forgotten, so that any later save writes them again, and it throws.
    void syncTicketRows(const StoredRows::Wanted& changed);
    // The turn's save of the tickets the live events changed; a failed one
    // is reported and its tickets wait for the next good save.
    void saveLiveTickets();
    // Saves the tickets; a failed save is reported, not thrown, and what it
    // did not write goes with the next good one.
    void saveTicketsReported();
    // saveTickets over several turns of the loop, failures reported.
    QCoro::Task<void> saveTicketsInSlices();
    bool m_ticketsLoading = false;
    std::optional<PosError> m_ticketsError;
    // The active tickets of the shown stations as last sorted, kept until
    // the tickets or the stations change.
    struct ActiveTickets {
        std::uint64_t revision = 0;
        QStringList stations;
        std::shared_ptr<const KdsTicketRefs> tickets;
    };
    mutable std::optional<ActiveTickets> m_active;
    bool m_boardLoading = false;
    std::optional<PosError> m_boardError;
    // Whether a back-office board load has been taken since this controller
    // was made: its first answer only fills the board, later ones sound.
    bool m_boardLoaded = false;
    // Shared with the loads in flight, so a caller waiting on one is woken
    // even when the controller goes away meanwhile.
    std::shared_ptr<SingleFlight> m_ticketsFlight = std::make_shared<SingleFlight>();
    bool m_ticketsAgain = false;
    std::shared_ptr<SingleFlight> m_boardFlight = std::make_shared<SingleFlight>();
    bool m_boardAgain = false;

    PosController& m_pos;
    std::unique_ptr<RestaurantApi> m_api;
    RestaurantApi& api();

    bool m_setupLoaded = false;
    std::vector<Floor> m_floors;
    std::vector<KitchenStation> m_stations;
    std::vector<StationRoute> m_routes;
    std::map<QString, ProductOptions> m_productOptions;
    // The products of m_productOptions in setup order.
    QStringList m_productOptionOrder;
    QSet<QString> m_soldOut;
    QStringList m_stationIds;
    std::optional<Dec> m_serviceChargePct;
    std::vector<PriceList> m_priceLists;
    std::optional<QString> m_priceListId;
    bool m_requirePriceList = false;
    bool m_setupLoading = false;
    std::optional<PosError> m_setupError;
    bool m_ordersLoading = false;
    std::optional<PosError> m_ordersError;
    // One open-orders refresh at a time; a call during one runs it once more.
    SingleFlight m_ordersFlight;
    bool m_ordersAgain = false;
    // Writes of orders counted, and each order's count at its last write:
    // an open-orders answer leaves alone what changed after it was asked.
    quint64 m_orderWrites = 0;
    std::map<QString, quint64> m_orderWritten;
    // Each order's row in the last open-orders answer merged into it, with
    // the order's write count after that merge, by local id: the same row
    // for an order unchanged since merges to what the till already has.
    std::map<QString, std::pair<Json, quint64>> m_mergedRows;

    std::vector<PendingOnline> m_pending;
    // One delivery-app load at a time; a call during one runs it once more.
    std::shared_ptr<SingleFlight> m_pendingFlight = std::make_shared<SingleFlight>();
    bool m_pendingAgain = false;
    QCoro::Task<void> runRefreshPending(bool silent);
    // A load for a live event: started, or taken by the one in flight.
    void refreshPendingSoon();
    bool m_pendingLoading = false;
    std::optional<PosError> m_pendingError;
    std::optional<QDateTime> m_pendingFlashUntil;

    // The live link and the controller's two subscriptions to it.
    std::unique_ptr<CloudLive> m_live;
    QMetaObject::Connection m_liveEventSub;
    QMetaObject::Connection m_liveStatusSub;
    // Keys of kitchen actions this hub sent itself ("<ticketId>|<action>").
    QSet<QString> m_cloudEchoes;
    QString m_lanRole = QStringLiteral("off");
    std::optional<QString> m_lanHost;
    QString m_lanCode;
    QString m_cashierMode = QStringLiteral("auto");
    QSet<QString> m_kdsFilter;
    bool m_sound = true;
    std::map<QString, QString> m_listByType;

    QStringList m_orderIds;
    // Changed only through putOrder, which drops the order's stored text.
    std::map<QString, RestOrder> m_orders;
    // Each order's text as saveOrders last wrote it, by local id: a save
    // serialises only the orders changed since.
    std::map<QString, std::string> m_orderTexts;
    // Shared so a try in flight keeps its operation when the queue changes.
    std::vector<std::shared_ptr<OrderOp>> m_queue;
    // {orderLocalId, orderId, localNumber} of each settlement dropped here.
    std::vector<Json> m_unsettled;
    // Each queued operation's stored text with the value it was made from,
    // by instance: saveQueue serialises only the operations changed since.
    std::unordered_map<const OrderOp*, std::pair<OrderOp, std::string>> m_opTexts;
    std::vector<Json> m_lanOutbox;
    std::vector<QMap<QString, QString>> m_cloudActions;
    KdsTicketMap m_tickets;
    std::optional<Json> m_hub;
    // Orders, tickets, the LAN outbox and the kitchen state are kept one
    // record per element: a save writes what changed.
    StoredRows m_orderRows{QStringLiteral("rest.orders")};
    StoredRows m_ticketRows{QStringLiteral("rest.tickets")};
    // Each shown ticket's JSON and text as saveTickets last made them, by key.
    std::map<QString, std::pair<Json, std::string>> m_ticketTexts;
    StoredRows m_lanOutboxRows{QStringLiteral("rest.lanOutbox")};
    // The order outbox and the kitchen actions for the back office, kept one
    // record per element too.
    StoredRows m_queueRows{QStringLiteral("rest.queue")};
    StoredRows m_cloudActionRows{QStringLiteral("rest.cloudActions")};
    // A queued operation's record id: its id, else its text (elementId).
    static QString queueRowId(const OrderOp& op, const QString& text, QHash<QString, int>& seen);
    KitchenStore m_kitchenStore;
    bool m_loaded = false;
    // Raised by stop: a flush pass started before it ends at its next wait.
    int m_generation = 0;

    // Paying: the call-track lookup per local id that preparePay started,
    // what loadIntoCart put in the till's cart, and the store the save
    // helpers write to while a sale's transaction is open (none: the store).
    std::map<QString, std::shared_ptr<CallTrackLookup>> m_callTracks;
    std::optional<PayCart> m_payCart;
    PosStore* m_saveInto = nullptr;

    SingleFlight m_flush;
    bool m_flushAgain = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace pos
