#pragma once

#include "core/cash_count.h"
#include "core/cashier_session.h"
#include "core/clock_guard.h"
#include "core/clock_verdict.h"
#include "core/device_info.h"
#include "core/json.h"
#include "core/pos_error.h"
#include "core/shift_records.h"
#include "core/staff_member.h"
#include "hardware/display_hub.h"
#include "hardware/lan_gate.h"
#include "hardware/manual_terminal.h"
#include "hardware/payment_terminal.h"
#include "hardware/printer_transport.h"
#include "hardware/scale_config.h"
#include "hardware/scale_driver.h"
#include "pos_controller/issued_doc.h"
#include "pos_controller/loop_timer.h"
#include "pos_controller/original_doc.h"
#include "pos_controller/pos_phase.h"
#include "pos_controller/refund_document.h"
#include "pos_controller/restaurant_link.h"
#include "pos_controller/single_flight.h"
#include "pos_controller/till_records.h"
#include "print/printer_config.h"
#include "sell/cart.h"
#include "sell/catalog.h"
#include "sell/product.h"
#include "store/held_cart.h"
#include "store/kv_clock_memory.h"
#include "store/local_doc.h"
#include "store/local_shift.h"
#include "store/outbox_item.h"
#include "sync/catalog_change.h"

#include <QDateTime>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include "t1_api/t1_api_client_base.h"

#include <chrono>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace t1api {
class T1ApiException;
}

namespace pos {

class Clock;
class EInvoiceSigner;
class PaymentTerminal;
class PosError;
class PosApi;
class PosStore;
class ReceiptLogoFetcher;
class SecretStore;
class SyncEngine;
struct PushReport;
struct EInvoiceDraft;
struct SignedEInvoice;

class PosController;

// How the print service prints an issued document.
struct ReceiptPrintOptions {
    bool openDrawer = false;
    bool gift = false;
    bool copy = false;
};
using ReceiptPrinter = std::function<QCoro::Task<void>(LocalDoc doc, ReceiptPrintOptions options)>;

// Makes the restaurant side on first need, with the controller it serves.
using RestaurantFactory = std::function<std::unique_ptr<RestaurantLink>(PosController& controller)>;

// Builds the in-memory catalog of a branch from the store's catalog rows.
// None: CatalogLoader, off the event loop.
using CatalogSource = std::function<QCoro::Task<Catalog>(std::optional<QString> branchId)>;

// Where unexpected errors go (the error reporter in production).
using ErrorSink = std::function<void(std::exception_ptr error, const QString& what)>;

// Everything the controller is built on. References must outlive it.
struct PosControllerDeps {
    PosApi& api;
    PosStore& store;
    SecretStore& secrets;
    EInvoiceSigner& signer;
    const Clock& clock;
    // The machine's maker and model, sent at pairing; none when unknown.
    std::optional<QString> model = std::nullopt;
    QString platform = QStringLiteral("windows");
    // One transport per job or probe, for the printer settings of that moment.
    PrinterTransportFactory printers = {};
    // The customer-display server; none on devices without one.
    std::unique_ptr<DisplayHub> hub = nullptr;
    RestaurantFactory restaurant = {};
    // None: a QTimer.
    std::unique_ptr<LoopTimer> timer = nullptr;
    // Measures a card charge's time limit (setCardTimeLimit); none: a QTimer.
    std::unique_ptr<LoopTimer> cardTimer = nullptr;
    // One timer per look-up of a receipt of this till, bounding its wait
    // for the back office; none: QTimers.
    std::function<std::unique_ptr<LoopTimer>()> lookupTimers = {};
    // None: the app's error reporter.
    ErrorSink reportError = {};
    CatalogSource catalogSource = {};
    // The pages a catalog pull reads of a scope at most; none: the sync
    // engine's bound (tests make a small catalog span several pulls).
    std::optional<int> pullPageLimit = std::nullopt;
    // Tests serve the logo over plain http on 127.0.0.1.
    bool allowLoopbackHttpLogo = false;
};

// The till: owner of the paired device, the server settings, the staff list,
// the signed-in cashier, the open shift, the catalog and cart, the online
// flag and sync progress, the clock verdict and the device preferences.
// Screens read its state and call its operations; every operation that
// changes state ends with one changed() (the few exceptions say so).
//
// Concurrency, all on the one event loop:
//  - a tick never overlaps the previous one (a firing during a running tick
//    is skipped); going online runs once at a time and later callers wait for
//    the running attempt;
//  - syncNow joins a running push and, because the caller may have queued
//    something after that push read its batch, makes it push once more;
//  - an operation reads device, session and shift at entry and works from
//    that snapshot after its first wait (an idle lock may end the session
//    meanwhile);
//  - background work goes through spawn() and settle() waits for all of it;
//    shutdown() drains it before the owner closes the store, and no operation
//    touches the controller after a wait once it is gone.
class PosController : public QObject {
    Q_OBJECT
public:
    static constexpr int kTickIntervalMs = 15000;
    // Every 20th tick (5 minutes) also pulls and refreshes server data.
    static constexpr int kFullTickEvery = 20;
    // The pulls one catalog pull runs back to back while scopes stop at
    // their page limit (some four million rows a scope); a back office that
    // never stops saying more is left for the next pull.
    static constexpr int kPullRoundsAtOnce = 20;
    static constexpr const char* kAppVersion = "1.0.4";

    explicit PosController(PosControllerDeps deps, QObject* parent = nullptr);
    ~PosController() override;

    // --- state -------------------------------------------------------------
    PosPhase phase() const { return m_phase; }
    const std::optional<DeviceInfo>& device() const { return m_device; }
    const Json& posSettings() const { return m_posSettings; }
    const QList<StaffMember>& staff() const { return m_staff; }
    const std::optional<CashierSession>& session() const { return m_session; }
    const std::optional<LocalShift>& shift() const { return m_shift; }
    const Catalog& catalog() const { return m_catalog; }
    Cart& cart() { return *m_cart; }
    bool online() const { return m_online; }
    bool syncing() const { return m_syncing; }
    bool pullingCatalog() const { return m_pullingCatalog; }
    // The catalog scopes the last pull found held up by a page that does not
    // read, and the rows left out: those the pulls since the start (or the
    // last full pull) could not store, reported as they are found, and the
    // stored rows the catalog does not sell by (named by id in the log).
    const QStringList& catalogHeldUp() const { return m_catalogHeldUp; }
    int catalogRowsRefused() const { return m_catalogRowsRefused + int(m_catalog.refusedRows().size()); }
    const std::optional<QDateTime>& lastSync() const { return m_lastSync; }
    const QSet<QString>& needsSignIn() const { return m_needsSignIn; }
    const std::map<OutboxStatus, int>& outboxCounts() const { return m_outboxCounts; }
    int outboxCount(OutboxStatus status) const;
    const ClockVerdict& clockVerdict() const { return m_clockVerdict; }
    const std::optional<qint64>& serverOffsetMs() const { return m_serverOffsetMs; }
    const PrinterConfig& printer() const { return m_printer; }
    const std::optional<QImage>& receiptLogo() const { return m_receiptLogo; }
    const std::optional<QString>& receiptLogoUrl() const { return m_receiptLogoUrl; }
    PrinterHealth printerHealth() const { return m_printerHealth; }
    TerminalVendor terminal() const { return m_terminal; }
    const ScaleConfig& scale() const { return m_scale; }
    const QString& layout() const { return m_layout; }
    // Whether the customer-display hub is wanted (see hub() for the server).
    bool displayHub() const { return m_displayHub; }
    // Why the display hub did not start when last asked to; none while it
    // runs, after it was turned off, or before it was first started.
    const std::optional<ListenFailure>& displayHubFailure() const { return m_displayHubFailure; }
    const std::optional<QString>& displayHost() const { return m_displayHost; }
    // The code a customer display pairs with (empty without a hub).
    QString displayCode() const;
    // How often the hub replaced its code after repeated wrong codes since
    // start, and when it last did: someone may be guessing, the cashier is
    // told and displays pair again with the new code.
    int displayCodeReplacements() const { return m_displayCodeReplacements; }
    const std::optional<QDateTime>& displayCodeReplacedAt() const { return m_displayCodeReplacedAt; }
    int tickCount() const { return m_tickCount; }
    const std::optional<QString>& lastQr() const { return m_lastQr; }
    const std::optional<Json>& lastApproval() const { return m_lastApproval; }
    EInvoiceSigner& signer() const { return m_signer; }
    DisplayHub* hub() const { return m_hub.get(); }
    PosApi& api() const { return m_api; }
    // The machine's model and platform as sent at pairing (they name new devices).
    const std::optional<QString>& model() const { return m_model; }
    const QString& platform() const { return m_platform; }
    PosStore& store() const { return m_store; }
    // The restaurant side, made on first use; none when the app has none.
    RestaurantLink* restaurant();
    // Whether the main loop timer runs.
    bool timerActive() const;

    // The print service installs this; issuing calls it.
    const ReceiptPrinter& printReceipt() const { return m_printReceipt; }
    void setPrintReceipt(ReceiptPrinter printer) { m_printReceipt = std::move(printer); }

    // --- start-up and main loop (pos_controller.cpp) ----------------------------
    // Reads the stored device, token, preferences, settings, staff, catalog,
    // open shift and counts; enters unpaired or locked. Store errors reach the
    // caller and leave the phase at loading.
    QCoro::Task<void> init();
    // The local wall clock.
    QDateTime now() const;
    // One run of the main loop; skipped while the previous one still runs.
    QCoro::Task<void> tick();
    // Marks the till offline and notifies.
    void networkDown(const t1api::T1ApiException* error = nullptr);
    // Asks the back office for its clock offset and checks the local clock.
    QCoro::Task<void> checkClock();
    // Signs the cashier out; the shift and the cart stay.
    void lock();
    // Records user activity; no notification.
    QDateTime touch();
    // Locks a selling till idle for the device's screenLockMinutes; never
    // while a payment is open (beginPayment) or a card charge waits for its
    // terminal, since the lock takes the sale screen and its payment away.
    bool checkIdleLock();
    // A payment dialog opens and closes (PaymentHold does both); the end of
    // the last open payment counts as activity.
    void beginPayment();
    void endPayment();
    bool paymentOpen() const { return m_paymentsOpen > 0; }
    int screenLockMinutes() const;
    // Hands an unexpected error to the error sink; never throws.
    void report(std::exception_ptr error, const QString& what) const;
    // Runs work in the background; settle() waits for it.
    void spawn(QCoro::Task<void> task, const QString& what);
    // Completes when nothing started with spawn() is running.
    QCoro::Task<void> settle();
    // Stops the loop, refuses new background work and drains what runs. The
    // owner awaits it before it closes the store.
    QCoro::Task<void> shutdown();
    // After a write that queued an outbox item: counts, notify, push. A
    // caller that knows how many pending items its write added passes that
    // number, and the counts move by it instead of being counted again.
    void afterWrite(std::optional<int> queued = std::nullopt);
    // Called after the cart changed outside the controller; no notification.
    void cartChanged();
    // Throws PosError unless a cashier is signed in and the clock is trusted.
    // Seen::later leaves the time seen to the document's transaction
    // (recordSeen through tx).
    void ensureCanIssue(ClockGuard::Seen seen = ClockGuard::Seen::record);

    // One reading of the clock in the forms documents need.
    struct Stamp {
        QDateTime at;
        QString date; // Riyadh "YYYY-MM-DD"
        QString iso;  // Riyadh ISO with "+03:00"
        QString time; // Riyadh "HH:MM:SS"
    };
    Stamp stamp() const;

    // --- pairing and staff (pos_controller_pairing.cpp) --------------------------
    QCoro::Task<void> pair(QString code);
    QCoro::Task<void> unpair();
    QCoro::Task<void> refreshStaff();

    // --- sign-in (pos_controller_sign_in.cpp) ------------------------------------
    // With `mayGoOn` (the pad keeps a wrong entry for typing on, as the
    // start of a longer PIN) a wrong offline PIN counts once the entry ends:
    // typing on is the same entry, as for an approval.
    QCoro::Task<CashierSession> pinLogin(StaffMember member, QString pin, bool mayGoOn = false);
    // The supervisor's user id when the approval holds; throws PosError.
    QCoro::Task<QString> approve(StaffMember supervisor, QString pin, QString permission, QString reason);
    // The refusal ("pos.pin_locked") an offline PIN check of this member
    // meets now after repeated wrong tries, or none.
    std::optional<PosError> pinLock(const QString& userId);

    // --- device settings and peripherals (pos_controller_devices.cpp) -------------
    // The "settings" map inside "device" of the server settings (empty when absent).
    Json deviceSettings() const;
    QCoro::Task<void> setPrinter(PrinterConfig printer);
    QCoro::Task<PrinterHealth> probePrinter();
    // Sends one finished ESC/POS job; PrinterException on failure.
    QCoro::Task<void> sendToPrinter(QByteArray job);
    void setTerminal(TerminalVendor vendor);
    // The terminal of the set vendor: the approval-code prompt for manual,
    // an unconfigured terminal of the vendor otherwise.
    std::unique_ptr<PaymentTerminal> vendorTerminal(ManualTerminal::AskCode askCode) const;
    // A reader of the configured scale; none unless it is connected by wire
    // (serial, usb or bluetooth).
    std::unique_ptr<ScaleDriver> scaleDriver() const;
    void setLayout(const QString& layout);
    void setDisplayHost(const std::optional<QString>& host);
    // On a customer display: the till's pairing code kept beside its host,
    // in the secret store (an empty code removes it). Failures of the
    // secret store are thrown.
    QCoro::Task<void> setDisplayHostCode(QString code);
    // The kept code; empty when none is kept or the secret store fails.
    QCoro::Task<QString> displayHostCode();
    // On a customer display: who this device is toward the till (its
    // hello's "displayId"), one id for the program's life, so a display
    // screen made again (a new language, a new route) is the display the
    // till asked.
    const QString& displayLinkId();
    // On a customer display: the card charge of a till's pay request made
    // on this device. It lives here, not in the screen: a screen that goes
    // while the guest pays leaves the charge and its approval to the next.
    struct DisplayCharge {
        QString requestId;
        bool running = true;
        bool approved = false;
        // The device's terminal could not take the card: the guest pays at
        // the counter.
        bool atCounter = false;
        std::optional<QString> messageAr = {};
        std::optional<QString> messageEn = {};
        // The result frame until the till confirmed it ("pay_ack").
        std::optional<Json> unsent = {};
        // The link (DisplayClient::linkId()) it was last sent on; none when
        // never sent.
        std::optional<int> sentOnLink = {};
    };
    const std::optional<DisplayCharge>& displayCharge() const { return m_displayCharge; }
    // Replaces it and tells the display screens (displayChanged).
    void setDisplayCharge(std::optional<DisplayCharge> charge);
    QCoro::Task<void> setDisplayHub(bool on);
    // A picture the customer display shows, fetched and decoded under the
    // receipt logo's rules; none on any failure.
    QCoro::Task<std::optional<QImage>> fetchPicture(QUrl url);

    // --- sync control (pos_controller_sync.cpp) ------------------------------------
    // Pushes the outbox (and pulls when asked). A call during a running push
    // waits for it and makes it push once more.
    QCoro::Task<void> syncNow(bool pull = false);
    // One catalog pull at a time; a second caller waits for the running one.
    QCoro::Task<void> pullCatalog(bool full = false);
    std::vector<OutboxItem> rejected();
    QCoro::Task<void> retryRejected(OutboxItem item);
    std::optional<qint64> oldestPendingAgeMs();
    int offlineWarningLevel();
    QCoro::Task<void> refreshEinvoiceStatus();
    // Local document number to e-invoice status, as stored.
    Json einvoiceStatus();
    // Makes this device an e-invoicing unit; needs "einvoice.manage", a
    // connection and an empty queue. Throws PosError.
    QCoro::Task<void> onboardEgs(QString environment, QString otp);
    // The bearer token for a user's queued work, none when the device has none.
    QCoro::Task<std::optional<QString>> tokenFor(QString userId);

    // ==== customer display, issuing sales and refunds ====================
    // (pos_controller_display.cpp, pos_controller_issue.cpp, pos_controller_refund.cpp)

    // What the customer display shows now: the retail form (cart lines and
    // totals, the last invoice QR while the cart is empty) or, with an empty
    // cart, the restaurant order shown.
    Json displayState();
    // None withdraws it. Publishes; notifies nobody.
    void showOrderOnDisplay(std::optional<Json> order);
    void showPayOnDisplay(std::optional<Json> payRequest);
    const std::optional<Json>& displayOrder() const { return m_displayOrder; }
    const std::optional<Json>& displayPay() const { return m_displayPay; }
    // The hub runs and a display announced a card terminal.
    bool displayTerminalReady() const;
    // A terminal on the customer display when it is ready, else none.
    std::unique_ptr<PaymentTerminal> displayTerminal();

    // Issues the cart as a sale paid by the tenders: checks, settles,
    // numbers, signs, sends or queues and stores it in one transaction, then
    // clears the cart and prints. Throws PosError on every refusal, the cart
    // and the store then as they were; a second call while one runs gets
    // "pos.busy", and so does any change to the cart meanwhile.
    QCoro::Task<IssuedDoc> issueSale(QList<Tender> tenders, SaleExtras extras = {});
    // How many sales this till has stored: taken before an issue, it tells
    // afterwards whether the issue stored its sale (storedSaleSince), which
    // a failure after the store does not undo.
    qint64 salesStored();
    // The sale stored after `count` was taken, none when there is none.
    std::optional<IssuedDoc> storedSaleSince(qint64 count);
    // Whether a sale or refund is being issued.
    bool issuing() const { return m_issuing; }
    // The order number the next sale without one will take today.
    qint64 nextOrderNo();
    // "<product id>|<serial>" of every serial sold on this till (latest 3000).
    QSet<QString> soldSerials();

    // The sold document of that number: from this till's store (with what its
    // refunds, and when online the back office, say was returned), else from
    // the back office. Throws PosError.
    QCoro::Task<OriginalDoc> lookupOriginal(QString number);
    // Asks a supervisor's approval of a refund (see approve()); the result is
    // what issueRefund accepts, once, from the cashier who asked for it.
    QCoro::Task<RefundApproval> approveRefund(StaffMember supervisor, QString pin, QString reason);
    // Issues a credit note for the lines. Throws PosError on every refusal,
    // leaving nothing behind.
    QCoro::Task<IssuedDoc> issueRefund(OriginalDoc original, QList<RefundLine> lines, QString reason,
                                       QList<Tender> refunds, std::optional<RefundApproval> supervisor = std::nullopt);
    // ===== Operations around a sale: lookups, held carts, shifts, drawer,
    // ===== punches, cards and stored value (pos_controller_online.cpp,
    // ===== _held, _shifts, _drawer, _punches, _cards, _stored_value) =====

    // --- online lookups and receipt sending --------------------------------
    // Creates a catalog product from the counter; needs "products.manage".
    QCoro::Task<Product> quickAddProduct(std::optional<QString> barcode, QString description, Dec price);
    QCoro::Task<QList<BranchStock>> stockElsewhere(QString productId);
    // Sends the receipt link; returns the link. Needs the customer's consent.
    QCoro::Task<QString> sendReceipt(LocalDoc doc, QString channel, bool consent, QString recipient);

    // --- customers (pos_controller_customers.cpp) ---------------------------------
    // Adds an individual customer on the back office in the signed-in
    // cashier's name: {"kind": "individual", "nameAr", "phone" (when given)}.
    // Returns the back office's answer, a JSON object. Refusals and failures
    // are the client's T1ApiException unchanged ("network.unreachable" also
    // marks the till offline); no cashier: PosError "auth.session_expired".
    QCoro::Task<Json> addCustomer(QString nameAr, std::optional<QString> phone);

    // --- held carts and quotes -----------------------------------------------
    void holdCart(const std::optional<QString>& label = std::nullopt);
    std::vector<HeldCart> held();
    void recallHeld(const QString& id);
    void deleteHeld(const QString& id);
    QCoro::Task<void> loadQuote(QString number);

    // --- shifts ------------------------------------------------------------------
    QCoro::Task<LocalShift> openShift(CashCount counts);
    QCoro::Task<CloseResult> closeShift(CashCount counts);
    QCoro::Task<XFigures> xFigures();
    // The shift's figures from the documents and drawer movements stored here.
    ShiftFigures localFigures(const LocalShift& shift);

    // --- drawer --------------------------------------------------------------------
    QCoro::Task<void> drawerOp(QString kind, DrawerOpOptions options = {});
    // Kicks the drawer through the receipt printer; PrinterException on failure.
    QCoro::Task<void> openDrawer();

    // --- attendance ------------------------------------------------------------------
    QCoro::Task<PunchResult> punch(StaffMember member, QString pin, QString kind);
    QCoro::Task<PunchResult> punchSelf(QString kind);
    std::optional<QString> nextPunchKind(const QString& userId);
    // The punches kept on the device, oldest first.
    Json pendingPunches();
    QCoro::Task<void> flushPunches();

    // --- card payments -------------------------------------------------------------------
    // The customer display's terminal when one is connected, else the
    // device's vendor terminal (manual: asks the cashier for the code).
    std::shared_ptr<PaymentTerminal> terminalFor(ManualTerminal::AskCode prompt);
    // Charges under the card time limit. PosError "pos.card_busy" while
    // another charge is waiting for its terminal.
    QCoro::Task<TerminalCharge> chargeCard(std::shared_ptr<PaymentTerminal> terminal, Dec amount, QString method);
    QCoro::Task<TerminalCharge> recheckCard(TerminalCharge charge, std::shared_ptr<PaymentTerminal> terminal);
    QCoro::Task<std::optional<Tender>> confirmCardManually(TerminalCharge charge, QString code);
    QCoro::Task<void> voidCardTender(Tender tender);
    std::optional<QString> terminalId() const;
    bool cardBusy() const { return m_cardBusy; }
    // Approvals that came after the till gave up on their charge, oldest first.
    const QList<LateCardApproval>& lateCardApprovals() const { return m_lateCardApprovals; }
    // The cashier dealt with the late approval (took it or refunded it).
    void resolveLateCardApproval(const QString& localId);
    // A card tender whose payment went away before a sale used it (its
    // dialog closed by a redirect, its screen gone): the money was taken, so
    // it joins the late approvals, once, for the cashier to take or refund.
    // Tenders not from a terminal charge are ignored.
    void keepCardTender(const Tender& tender);
    static constexpr std::chrono::milliseconds kCardTimeLimit{120000};
    void setCardTimeLimit(std::chrono::milliseconds limit) { m_cardTimeLimit = limit; }

    // --- stored value ------------------------------------------------------------------------
    QCoro::Task<PrepaidResult> sellGiftCards(GiftCardSale sale);
    QCoro::Task<PrepaidResult> topupWallet(WalletTopup topup);
    QCoro::Task<StoredBalance> giftCardBalance(QString code);
    QCoro::Task<StoredBalance> walletBalance(Customer customer);
    QCoro::Task<StoredBalance> pointsBalance(Customer customer);
    // Online and nothing waiting to sync (pushes first when something waits).
    QCoro::Task<void> readyForStored(bool needCustomer = false);
    // ===== end of the operations around a sale =====

    // ===== Adding products to the cart (pos_controller_retail.cpp) =====
    // The batch a sale of the product takes by default: the earliest-expiring
    // batch not expired on today's Riyadh date; none when every batch has
    // expired or the product has none.
    std::optional<Batch> defaultBatch(const Product& product) const;
    // Installs, once, the cart's price hook: products are priced through the
    // price lists for the cart's customer on today's Riyadh date.
    void useListPrices();
    // The price the installed hook gives a product for the query (the price
    // lists, else the variant's or the unit's price); none for a product the
    // catalog does not hold.
    std::optional<Dec> listPrice(const QString& productId, const ListPriceQuery& query) const;
    // ===== end of adding products =====

signals:
    void changed();
    // The customer display's state was published again (displayState()
    // may have changed); sent whether or not the hub runs.
    void displayChanged();

private:
    // pos_controller.cpp
    void notify() { emit changed(); }
    void markOffline(const t1api::T1ApiException* error = nullptr);
    void startTimer();
    QCoro::Task<void> goOnline();
    QCoro::Task<void> runGoOnline();
    QCoro::Task<void> runTick();
    // One step of the main loop: a reply of the back office the till cannot
    // read ("response.invalid") is reported and the loop goes on with its
    // next step; any other failure is thrown on.
    QCoro::Task<void> loopStep(QCoro::Task<void> step, QString what);
    QCoro::Task<void> refreshServerData();

    // pos_controller_sign_in.cpp
    void checkPinLock(const QString& userId);
    void pinFailed(const QString& userId);
    // A wrong supervisor PIN shorter than the longest PIN may be the start of
    // a longer one that the approval dialog goes on to try: it is held as
    // provisional and counts once, when the entry does not go on.
    void settleProvisionalPinFail(const QString& userId, const QString& pin);
    void holdProvisionalPinFail(const QString& userId, const QString& pin);
    void rememberSecretUser(const QString& userId);
    QStringList secretUsers();

    // pos_controller_devices.cpp
    void loadPrefs();
    void savePrefs();
    void applyDeviceSettings();
    QCoro::Task<void> syncReceiptLogo();
    QCoro::Task<void> loadReceiptLogo();
    QCoro::Task<void> startHub();
    std::unique_ptr<PrinterTransport> makeTransport() const;

    // pos_controller_sync.cpp
    QCoro::Task<void> runPullCatalog(bool full);
    // Reports what the last pull left out or found held up, and keeps the
    // figures the sync card shows.
    void notePullProblems(bool full);
    QCoro::Task<void> reloadCatalog(CatalogChange change = CatalogChange::ofWhole());
    std::map<OutboxStatus, int> refreshCounts();
    // Inside the transaction of the item's verdict; returns what waits for
    // its commit.
    std::function<void()> onPushed(PosStore& tx, const OutboxItem& item, const Json& result);

    // ==== customer display, issuing sales and refunds (private) ===========
    void publishDisplay();
    void checkStandard() const;
    // Whether documents are signed now: the unit is ready and the tenant has
    // a VAT number. Asked before the transaction, whose staged writes any
    // other read of the store would have to set aside and apply again.
    bool canSign();
    // Signs inside the document's transaction when signable; a ready unit
    // that signs nothing fails it.
    QCoro::Task<std::optional<SignedEInvoice>> signDocument(PosStore& tx, std::function<EInvoiceDraft()> draft,
                                                            QDateTime at, bool signable);
    PosError onlineFail(const t1api::T1ApiException& e);
    // The end of a sale's or refund's transaction.
    struct IssueTail {
        QString kind; // "sale" or "refund": the outbox item's and the document's
        QString idem;
        QString localNumber;
        QString occurredAt;
        QString shiftLocalId;
        QString userId;
        // What the back office gets, at once or from the outbox.
        Json sent;
        // Posts sent at once under idem and returns the reply; it may change
        // sent first (what it leaves is what is queued when the network
        // fails). Empty: the document is only queued.
        std::function<QCoro::Task<Json>(Json& sent)> post;
        // The stored document's JSON, given sent as the post left it and told
        // whether the post found no network. Only a document that holds sent
        // may take it (move from it).
        std::function<Json(Json& sent, bool offline)> document;
        // The document holds sent as its "payload": a queued item takes its
        // payload from there, written out once for both.
        bool documentHoldsSent = false;
    };
    // Posts now when asked, else (or when the post finds no network) queues
    // under the same key, so a post that did arrive is not applied twice;
    // then stores the document with the back office's id when it has one,
    // and records the time seen. Another refusal of the post fails the body.
    QCoro::Task<LocalDoc> postOrQueue(PosStore& tx, IssueTail tail);
    // Writes "serials.sold" and the catalog rows; true when rows changed.
    bool markSerialsSold(PosStore& tx, const QList<CartLine>& lines);
    // Prints an issued document when auto-print is on; a printer failure is
    // returned, anything else reported and returned as a printer failure.
    QCoro::Task<std::optional<PrinterException>> printIssued(LocalDoc doc, bool openDrawer);
    // The drawer kick of a cash sale printed without a receipt; failures are
    // nobody's business at that point.
    QCoro::Task<void> kickDrawer();
    // Quantities of the sale's lines refunded on this till, by line number,
    // and the document discount they took back.
    std::map<int, Dec> returnedHere(PosStore& store, const QString& number, Dec* discountReturned);
    // The original with what this till's refunds returned since it was
    // looked up added to its returned quantities and discount.
    OriginalDoc withRefundsSince(PosStore& store, const OriginalDoc& original);
    // Keeps the approval of a drawer movement ("pos.drawer") for the cashier
    // who asked; approvals of other permissions are not kept here.
    void holdDrawerApproval(const QString& permission, const Json& record, const QString& supervisorId,
                            const std::optional<CashierSession>& requester);

    std::optional<Json> m_displayOrder;
    std::optional<Json> m_displayPay;
    QString m_displayLinkId;
    std::optional<DisplayCharge> m_displayCharge;
    bool m_issuing = false;
    // Approvals this controller obtained and not yet used, with the cashier
    // who asked for each.
    struct HeldApproval {
        RefundApproval approval;
        QString requester;
    };
    QList<HeldApproval> m_refundApprovals;
    // The supervisor's go-ahead for a drawer movement, as approve() checked
    // it: the approval record, whose PIN was checked, and for which cashier.
    struct DrawerApproval {
        Json record;
        QString supervisorId;
        QString requester;
    };
    std::optional<DrawerApproval> m_drawerApproval;
    // ==== end of customer display, issuing sales and refunds =====================
    // ===== Operations around a sale (private) =====
    using TokenCall = std::function<QCoro::Task<Json>(QString token)>;
    CashierSession sessionOrThrow() const;
    static PosError needsOnline(const QString& actionAr, const QString& actionEn);
    QCoro::Task<Json> callOnline(QString actionAr, QString actionEn, TokenCall call);
    t1api::T1Headers staffHeaders(const QString& token) const;
    QCoro::Task<Json> call(QByteArray method, QString path, QString token, Json body = nullptr, Json query = nullptr);
    QCoro::Task<Json> callMap(QByteArray method, QString path, QString token, Json body = nullptr, Json query = nullptr);
    // The store's unfinished shift when it is an open one: a "closing" shift
    // waits for its confirmation and never stands in the way.
    std::optional<LocalShift> currentShiftFromStore();
    QList<ShiftDrawerOp> drawerOpsOf(const QString& shiftLocalId);
    static Json shiftRef(const LocalShift& shift);
    QCoro::Task<std::optional<LocalShift>> recoverShift(CashierSession session);
    QCoro::Task<void> confirmClosed(LocalShift shift);
    QCoro::Task<PunchResult> sendPunch(QString userId, QString name, QString token, QString kind);
    void queuePunch(const Json& punch);
    QCoro::Task<void> recordTxn(QString localId, QString provider, Dec amount, QString status,
                                std::optional<QString> error = std::nullopt,
                                std::optional<TerminalResult> result = std::nullopt);
    void onLateCardAnswer(const TerminalCharge& charge, const TerminalResult& result);
    using PrepaidCall = std::function<QCoro::Task<Json>(QString token, Json shiftRef)>;
    QCoro::Task<PrepaidResult> prepaid(QString kind, Tender payment, std::optional<Customer> customer, PrepaidCall request);
    QCoro::Task<Json> stored(TokenCall request);

    bool m_cardBusy = false;
    std::chrono::milliseconds m_cardTimeLimit = kCardTimeLimit;
    QList<LateCardApproval> m_lateCardApprovals;
    // Charges whose late answer was taken: the display's terminal and the
    // till's own listener may both hear the same answer.
    QSet<QString> m_lateAnswered;
    // Punches queued while a flush waits for the back office; the flush
    // keeps them when it stores what it could not send.
    bool m_flushingPunches = false;
    QList<Json> m_punchesDuringFlush;
    // ===== end of the operations around a sale (private) =====

    PosApi& m_api;
    PosStore& m_store;
    SecretStore& m_secrets;
    EInvoiceSigner& m_signer;
    const Clock& m_clock;
    std::optional<QString> m_model;
    QString m_platform;
    PrinterTransportFactory m_printers;
    std::unique_ptr<DisplayHub> m_hub;
    int m_displayCodeReplacements = 0;
    std::optional<QDateTime> m_displayCodeReplacedAt;
    RestaurantFactory m_restaurantFactory;
    std::unique_ptr<RestaurantLink> m_restaurant;
    std::unique_ptr<LoopTimer> m_timer;
    std::unique_ptr<LoopTimer> m_cardTimer;
    std::function<std::unique_ptr<LoopTimer>()> m_lookupTimers;
    ErrorSink m_reportError;
    CatalogSource m_catalogSource;
    // Raised by every catalog reload and reset, so a slow build that a newer
    // one overtook does not replace it.
    quint64 m_catalogGeneration = 0;
    // What was stored since m_catalog was built that it does not show yet:
    // a reload that overtakes another carries that one's change too.
    CatalogChange m_catalogBehind;
    std::unique_ptr<ReceiptLogoFetcher> m_logoFetcher;
    KvClockMemory m_clockMemory;
    ClockGuard m_clockGuard;
    std::unique_ptr<SyncEngine> m_sync;

    PosPhase m_phase = PosPhase::loading;
    std::optional<DeviceInfo> m_device;
    Json m_posSettings = Json::object();
    QList<StaffMember> m_staff;
    std::optional<CashierSession> m_session;
    std::optional<LocalShift> m_shift;
    Catalog m_catalog;
    std::unique_ptr<Cart> m_cart;
    bool m_online = false;
    bool m_syncing = false;
    bool m_pullingCatalog = false;
    QStringList m_catalogHeldUp;
    int m_catalogRowsRefused = 0;
    std::optional<QDateTime> m_lastSync;
    QSet<QString> m_needsSignIn;
    std::map<OutboxStatus, int> m_outboxCounts;
    ClockVerdict m_clockVerdict = ClockVerdict::ok();
    std::optional<qint64> m_serverOffsetMs;
    PrinterConfig m_printer;
    std::optional<QImage> m_receiptLogo;
    std::optional<QString> m_receiptLogoUrl;
    PrinterHealth m_printerHealth = PrinterHealth::notConfigured;
    TerminalVendor m_terminal = TerminalVendor::manual;
    ScaleConfig m_scale;
    // Boot-time stopwatch reading of the last user activity (immune to wall
    // clock changes); none until the first activity or sign-in.
    std::optional<qint64> m_lastActivityMono;
    int m_paymentsOpen = 0;
    QString m_layout = QStringLiteral("auto");
    bool m_displayHub = false;
    std::optional<ListenFailure> m_displayHubFailure;
    std::optional<QString> m_displayHost;
    int m_tickCount = 0;
    std::optional<QString> m_lastQr;
    std::optional<Json> m_lastApproval;
    // The member and digits of the last provisional wrong PIN (memory only;
    // after a restart the stored flag alone makes it count).
    std::optional<std::pair<QString, QString>> m_provisionalPin;
    ReceiptPrinter m_printReceipt;

    // Runs in progress.
    SingleFlight m_tickRun;
    SingleFlight m_goOnlineRun;
    SingleFlight m_pushRun;
    SingleFlight m_pullRun;
    SingleFlight m_logoRun;
    // A push was asked for while one ran: push again before finishing.
    bool m_pushAgain = false;
    bool m_pullAsked = false;
    bool m_shuttingDown = false;
    // Counts background tasks; shared with them so it outlives the controller.
    struct Background;
    std::shared_ptr<Background> m_background;
};

} // namespace pos
