/*
 * Keeps the day's bookings in step with the back office and decides whether one may be sold at the
 * till. A refresh replaces the list and settles check-ins whose answer was lost, while the server
 * actions merge their reply into the booking already held; save() writes the stored copy and
 * notify() tells listeners. A request can outlast the object or the day, so code resuming after
 * one checks its QPointer before touching members, and a reply that finds a new day is dropped. A
 * sale enters through loadIntoCart(), guarded by saleBlocked(), and markSold() records the invoice
 * number that then blocks a second one.
 */
#include "bookings/bookings_controller.h"

#include "core/errors.h"
#include "core/ids.h"
#include "core/json_read.h"
#include "core/riyadh_time.h"
#include "core/spawn.h"
#include "pos_controller/pos_controller.h"
#include "sell/cart.h"
#include "sell/catalog.h"
#include "store/outbox_item.h"
#include "store/pos_store.h"

#include "t1_api/t1_api_exception.h"

#include <QPointer>

#include <algorithm>

namespace pos {
namespace {

// The stored copy of the day lists at most this many sale documents back
// when it looks for bookings sold on this device; a till issues far fewer
// in one day.
constexpr int kSalesOfDayLimit = 5000;

// None for a value that is not a string or not an ISO date. Other offsets are brought to UTC:
// "2026-12-18T09:30:00.000+03:00" becomes 06:30 UTC.
std::optional<QDateTime> instantFromText(const Json& value)
{
    if (!value.is_string())
        return std::nullopt;
    QDateTime at = QDateTime::fromString(qstr(value.get<std::string>()), Qt::ISODateWithMs);
    if (!at.isValid())
        return std::nullopt;
    return at.toUTC();
}

// Reads back what mapJson() writes. Anything but an object gives an empty map, so a stored copy
// without one of the marks still loads.
QMap<QString, QString> textMap(const Json& value)
{
    QMap<QString, QString> out;
    if (!value.is_object())
        return out;
    for (auto it = value.begin(); it != value.end(); ++it)
        out.insert(qstr(it.key()), rows::text(it.value()));
    return out;
}

Json mapJson(const QMap<QString, QString>& map)
{
    Json out = Json::object();
    for (auto it = map.begin(); it != map.end(); ++it)
        out[utf8(it.key())] = utf8(it.value());
    return out;
}

// A record the reply cannot make is a reply of the wrong shape.
t1api::T1ApiException invalidReply(const T1Error& e)
{
    // Status 200 says that the server did answer: fail() does not report the network as down for
    // it, and checkIn() does not count it as a refusal.
    return t1api::T1ApiException(200, QStringLiteral("response.invalid"),
                                 {.messageAr = QStringLiteral("وصل رد غير متوقع من الخادم."),
                                  .messageEn = QStringLiteral("Unexpected server response."),
                                  .details = Json(utf8(QString::fromUtf8(e.what())))});
}

// All or nothing: one row that fromJson refuses fails the whole list, so a caller keeps what it
// held instead of showing a day with a booking silently missing.
template <typename Record>
QList<Record> readAll(const QList<Json>& rows)
{
    QList<Record> out;
    try {
        for (const Json& row : rows)
            out.append(Record::fromJson(row));
    } catch (const T1Error& e) {
        throw invalidReply(e);
    }
    return out;
}

// The most a till takes for one line: what its keypads can enter.
const Dec& mostPrice()
{
    static const Dec most = Dec::parse("9999999.99");
    return most;
}

// An id the back office's paths can carry ("." and ".." name folders).
bool usableId(const QString& id)
{
    // Percent-encoding leaves dots as they are, so a path such as "/v1/pos/bookings/../assign"
    // could be resolved to "/v1/pos/assign" and name something else.
    return !id.isEmpty() && id != QLatin1String(".") && id != QLatin1String("..");
}

PosError badId()
{
    return PosError(QStringLiteral("booking.bad_id"),
                    QStringLiteral("الموعد ما له رقم صالح من الخادم، فما يمكن بيعه أو تعديله هنا. صحّحه من لوحة التحكم."),
                    QStringLiteral("This appointment has no usable id from the back office, so it cannot be sold or "
                                   "changed here. Fix it in the dashboard."));
}

// The sort is stable, so bookings that start at the same instant keep the order in which the
// server listed them.
void sortByStart(QList<PosBooking>& bookings)
{
    std::stable_sort(bookings.begin(), bookings.end(),
                     [](const PosBooking& a, const PosBooking& b) { return a.startAt < b.startAt; });
}

} // namespace

BookingsController::BookingsController(PosController& pos, QObject* parent)
    : QObject(parent)
    , m_pos(pos)
    , m_api(pos.api())
{
    // The order matters. load() and readSalesOfDay() both compare with m_day, so it is set first;
    // load() assigns m_soldHere as a whole, so it must run before the stored sales add their own
    // entries.
    m_day = today();
    load();
    readSalesOfDay();
    // With this as the context object the connection ends with the controller; dispose() cuts it
    // earlier.
    connect(&m_pos, &PosController::changed, this, [this] { rollDay(); });
}

BookingsController::~BookingsController() = default;

PosError BookingsController::onlineRequired()
{
    return PosError(QStringLiteral("pos.online_required"),
                    QStringLiteral("المواعيد والتسجيل والتعيين تحتاج اتصال بالخادم. تأكد من الإنترنت ثم أعد المحاولة."),
                    QStringLiteral("Appointments, check-in and assigning need the server. Check the connection, then retry."));
}

// Worked out from the till clock at each call. m_day is the day of what is held, and a difference
// between the two is what dropStaleDay() acts on.
QString BookingsController::today() const
{
    return riyadhDate(m_pos.now());
}

// Throws PosError, not T1ApiException, when nobody is signed in or the cashier may not sell.
// refresh() turns that into m_error; the server actions let it reach their caller before anything
// is sent.
QString BookingsController::token() const
{
    const std::optional<CashierSession>& session = m_pos.session();
    if (!session)
        throw PosError::fromCode(QStringLiteral("auth.session_expired"));
    if (!session->can(QStringLiteral("pos.sell")))
        throw PosError::fromCode(QStringLiteral("perm.denied"));
    return session->token;
}

// Has a side effect: an unreachable server is also reported to the till controller. It uses m_pos,
// so after a wait it may be called only once the controller is known to be alive.
PosError BookingsController::fail(const t1api::T1ApiException& e)
{
    if (e.code() == QLatin1String("network.unreachable")) {
        m_pos.networkDown(&e);
        return onlineRequired();
    }
    return PosError::fromApi(e);
}

// Reads the bookings, then the performers, and after each wait checks first that the object still
// exists and then that the day is still the one asked for. Problems of the session or the server
// end in m_error; other exceptions pass through.
QCoro::Task<void> BookingsController::refresh()
{
    if (m_loading)
        co_return;
    if (dropStaleDay())
        notify();
    QString bearer;
    try {
        bearer = token();
    } catch (const PosError& e) {
        m_error = e;
        notify();
        co_return;
    }
    if (!m_pos.online()) {
        // Offline, a held list is still worth showing and clears the error; only an empty one
        // reports that the server is needed.
        m_error = m_bookings.isEmpty() ? std::optional<PosError>(onlineRequired()) : std::nullopt;
        notify();
        co_return;
    }
    // Set before the first wait, so a call made while this one is suspended returns at the check
    // on top.
    m_loading = true;
    notify();

    // Only what was lost before the list was asked for is settled by it: a
    // check-in still running may yet change the booking.
    QMap<QString, QString> lost = m_checkInUnknown;
    // With marks {A: s1, B: s2} and A still in flight, only {B: s2} is left to settle.
    for (const QString& id : m_checkInFlight)
        lost.remove(id);
    const QString dayAsked = m_day;
    // Lives in the coroutine's own frame, so it can be read after the controller is destroyed,
    // when members no longer can.
    QPointer<BookingsController> self(this);
    bool retry = false;
    try {
        const QList<Json> rows = co_await m_api.today(bearer);
        if (!self)
            co_return;
        // Read into a local first: a malformed row throws here, while m_bookings still holds the
        // former list.
        QList<PosBooking> bookings = readAll<PosBooking>(rows);
        sortByStart(bookings);
        // A list asked for on one day and answered on the next is that
        // earlier day's: it is never shown as today's.
        dropStaleDay();
        // The result of dropStaleDay() would not be enough: rollDay() may already have changed the
        // day during the wait, and then there is nothing left to drop. Comparing with dayAsked
        // catches both cases.
        if (m_day != dayAsked) {
            retry = true;
        } else {
            m_bookings = std::move(bookings);
            // Runs after the new list is in place, because it looks the bookings up through
            // byId(), and before the performers are asked for, so a failure there does not undo
            // it.
            settleCheckIns(lost);
            std::optional<QList<Performer>> staff;
            try {
                const QList<Json> performers = co_await m_api.staff(bearer);
                if (!self)
                    co_return;
                // A malformed performer list throws T1ApiException as well, so it is handled below
                // like a refusal by the server and the former performers stay.
                staff = readAll<Performer>(performers);
            } catch (const t1api::T1ApiException& e) {
                if (!self)
                    co_return;
                // A lost connection goes on to the outer handler, where fail() tells the till
                // controller about it.
                if (e.code() == QLatin1String("network.unreachable"))
                    throw;
                // The performers are a side list: the day's bookings stand
                // without a fresh copy of them.
            }
            // The day can also turn during this second wait; the bookings taken over above are
            // then dropped again and the whole read is repeated.
            dropStaleDay();
            if (m_day != dayAsked) {
                retry = true;
            } else {
                if (staff)
                    m_staff = std::move(*staff);
                m_fetchedAt = m_pos.now();
                m_error.reset();
                save();
            }
        }
    } catch (const t1api::T1ApiException& e) {
        if (self)
            m_error = fail(e);
    } catch (...) {
        // Without this reset an unexpected exception would leave m_loading set, and later
        // refreshes would return at once.
        if (self) {
            m_loading = false;
            notify();
        }
        throw;
    }
    if (!self)
        co_return;
    m_loading = false;
    notify();
    // Works only because m_loading was cleared above; otherwise the repeated call would end at its
    // first check.
    if (retry && !m_disposed)
        co_await refresh();
}

// With a package, the booking is first marked as unknown, and the answer decides what becomes of
// the mark: success turns it into a used session, a refusal removes it, anything else leaves it
// for settleCheckIns(). Without a package no mark is made.
QCoro::Task<void> BookingsController::checkIn(QString bookingId, std::optional<QString> subscriptionId)
{
    const QString bearer = token();
    if (!usableId(bookingId))
        throw badId();
    if (!m_pos.online())
        throw onlineRequired();
    QPointer<BookingsController> self(this);
    // Until its answer comes the back office may take the session: the
    // booking is not sold meanwhile, nor after an answer that is lost.
    if (subscriptionId) {
        // Marked and saved before the request leaves, so that after a crash or restart in
        // mid-request the stored copy still holds back the sale.
        m_checkInUnknown.insert(bookingId, *subscriptionId);
        m_checkInFlight.insert(bookingId);
        save();
        notify();
    }
    // Called first on each way out of the request. It captures this but uses it only while self is
    // set, so it may run after the controller is gone.
    const auto landed = [this, self, bookingId] {
        if (self)
            m_checkInFlight.remove(bookingId);
    };
    try {
        const Json reply = co_await m_api.checkIn(bookingId, subscriptionId, bearer);
        landed();
        if (!self)
            co_return;
        // The day's list and marks have just been dropped, so the reply has nothing left to
        // update.
        if (dropStaleDay()) {
            notify();
            co_return;
        }
        // Settled and saved before replace(), which returns early for a booking no longer listed
        // and throws on an unreadable record. The session counts as used in either case.
        if (subscriptionId) {
            m_checkInUnknown.remove(bookingId);
            m_sessionUsed.insert(bookingId, *subscriptionId);
            save();
        }
        replace(reply);
        // The package's count of sessions changed on the server.
        if (subscriptionId)
            spawn(refresh(), QStringLiteral("bookings refresh after check-in"));
    } catch (const t1api::T1ApiException& e) {
        landed();
        // fail() would reach into the destroyed controller, so the error is converted without it.
        if (!self)
            throw PosError::fromApi(e);
        // Refused by the back office: the session was not taken. Without
        // an answer (the network, an unreadable reply, a server fault, a
        // time-out or a busy server) it may have been, and the next refresh
        // tells.
        const bool refused = e.status() >= 400 && e.status() < 500 && e.status() != 408 && e.status() != 429;
        // The subscription is compared because a later check-in with another package may have
        // overwritten the mark, and this answer does not settle that one. A 409 removes the mark;
        // a 408, a 429, a 503 or the 200 of an unreadable reply keeps it.
        if (subscriptionId && refused && m_checkInUnknown.value(bookingId) == *subscriptionId) {
            m_checkInUnknown.remove(bookingId);
            save();
        }
        notify();
        throw fail(e);
    } catch (...) {
        landed();
        throw;
    }
}

// Takes the marks as they stood before the list was requested and compares them with that list.
// For {A: s1}, a booking A that can no longer be checked in becomes a used session s1, and one
// that still can merely loses its mark.
void BookingsController::settleCheckIns(const QMap<QString, QString>& lost)
{
    bool changed = false;
    for (auto it = lost.begin(); it != lost.end(); ++it) {
        // Leaves alone a mark that was removed, or replaced by a check-in with another package,
        // after the snapshot was taken: this list may be older than that request.
        if (m_checkInUnknown.value(it.key()) != it.value())
            continue;
        const std::optional<PosBooking> now = byId(it.key());
        // Not listed: nothing tells yet.
        if (!now)
            continue;
        // Checked in (or further on): the check-in and its session were taken.
        if (!now->canCheckIn())
            m_sessionUsed.insert(it.key(), it.value());
        // The mark goes in both cases. If the booking is still open for check-in, the session was
        // not taken and the price is due again.
        m_checkInUnknown.remove(it.key());
        changed = true;
    }
    if (changed)
        save();
}

// Session, id and connection are checked before the request is sent. Nothing is marked while it
// runs, unlike a package check-in: after a failure the held booking is as it was.
QCoro::Task<void> BookingsController::assign(QString bookingId, QString performerId)
{
    const QString bearer = token();
    if (!usableId(bookingId))
        throw badId();
    if (!m_pos.online())
        throw onlineRequired();
    QPointer<BookingsController> self(this);
    try {
        const Json reply = co_await m_api.assign(bookingId, performerId, bearer);
        if (!self)
            co_return;
        // The list was just emptied for the new day, so replace() would find no booking; listeners
        // still have to learn of the change.
        if (dropStaleDay()) {
            notify();
            co_return;
        }
        replace(reply);
    } catch (const t1api::T1ApiException& e) {
        if (!self)
            throw PosError::fromApi(e);
        throw fail(e);
    }
}

// Takes the same course as assign(). Once the merged record reads as done, saleBlocked() refuses
// to sell the booking.
QCoro::Task<void> BookingsController::complete(QString bookingId)
{
    const QString bearer = token();
    if (!usableId(bookingId))
        throw badId();
    if (!m_pos.online())
        throw onlineRequired();
    QPointer<BookingsController> self(this);
    try {
        const Json reply = co_await m_api.complete(bookingId, bearer);
        if (!self)
            co_return;
        if (dropStaleDay()) {
            notify();
            co_return;
        }
        replace(reply);
    } catch (const t1api::T1ApiException& e) {
        if (!self)
            throw PosError::fromApi(e);
        throw fail(e);
    }
}

// Lays the reply over the held record key by key, so a partial reply is enough: held
// {"id":"a","price":"50","status":"x"} with reply {"id":"a","status":"y"} keeps the price and
// takes status y. Only the top level is merged; a nested object is replaced whole.
void BookingsController::replace(const Json& reply)
{
    if (!reply.is_object())
        return;
    const QString id = rows::textAt(reply, "id");
    const auto held = std::find_if(m_bookings.cbegin(), m_bookings.cend(),
                                   [&id](const PosBooking& b) { return b.id == id; });
    // A reply never adds a booking: one that is not in today's list is ignored, without a save or
    // a signal.
    if (held == m_bookings.cend())
        return;
    Json merged = held->json;
    for (auto it = reply.begin(); it != reply.end(); ++it)
        merged[it.key()] = it.value();
    // A reply that leaves the packages out keeps the ones already held.
    if (rows::field(reply, "packages").is_null()) {
        // An explicit null in the reply has just overwritten the packages in merged, so they are
        // written back from the held record.
        Json packages = Json::array();
        for (const BookingPackage& p : held->packages)
            packages.push_back(p.toJson());
        merged["packages"] = std::move(packages);
    }
    // Built aside before the list is touched, so an unreadable merge leaves the held booking
    // unchanged. The exception becomes a T1ApiException, which the handlers of the calling actions
    // catch.
    PosBooking updated;
    try {
        updated = PosBooking::fromJson(merged);
    } catch (const T1Error& e) {
        throw invalidReply(e);
    }
    for (PosBooking& b : m_bookings) {
        if (b.id == id)
            b = updated;
    }
    save();
    notify();
}

// Returns a copy, which stays valid when a refresh replaces the list. With a repeated id the first
// match is given.
std::optional<PosBooking> BookingsController::byId(const QString& bookingId) const
{
    for (const PosBooking& b : m_bookings) {
        if (b.id == bookingId)
            return b;
    }
    return std::nullopt;
}

// Looks only at confirmed sessions. A check-in without an answer still shows the full price here,
// while saleBlocked() holds the sale back.
Dec BookingsController::due(const PosBooking& booking) const
{
    return m_sessionUsed.contains(booking.id) ? Dec::zero() : booking.price;
}

// The first reason found is the one reported, so the order of the checks is part of the result.
// The id comes first because the later lookups in the marks depend on it naming a single booking.
std::optional<PosError> BookingsController::saleBlocked(const PosBooking& booking) const
{
    // A sale carries the booking's id to the back office: it names one
    // booking, or nothing is sold.
    if (!usableId(booking.id))
        return badId();
    // A count of one is the booking itself. Zero passes too, as when the caller holds a copy of a
    // booking that has since left the list.
    if (std::count_if(m_bookings.cbegin(), m_bookings.cend(), [&](const PosBooking& b) { return b.id == booking.id; }) > 1)
        return PosError(QStringLiteral("booking.duplicate_id"),
                        QStringLiteral("موعدان اليوم لهما نفس الرقم (%1)، فما يُباع أي منهما هنا. صحّحهما من لوحة التحكم.")
                            .arg(booking.id),
                        QStringLiteral("Two appointments of today carry the same id (%1), so neither is sold here. Fix "
                                       "them in the dashboard.")
                            .arg(booking.id));
    if (booking.done())
        return PosError(QStringLiteral("booking.bad_status"), QStringLiteral("الموعد مكتمل."),
                        QStringLiteral("The appointment is completed."));
    if (booking.documentId)
        return PosError(QStringLiteral("booking.invoiced"),
                        QStringLiteral("الحجز له فاتورة (من لوحة التحكم أو بيع سابق) — ما تنصدر له فاتورة ثانية. "
                                       "استلم الدفع على تلك الفاتورة."),
                        QStringLiteral("This booking already has an invoice (from the dashboard or an earlier sale) — "
                                       "no second one. Take the payment on that invoice."));
    // The mark stays when the back office refuses the sale, so the refusal is looked for first: it
    // asks the cashier to act, whereas a sale still waiting to sync does not.
    if (const auto sold = m_soldHere.constFind(booking.id); sold != m_soldHere.constEnd()) {
        if (std::optional<PosError> refused = refusedSale(*sold))
            return refused;
        return PosError(QStringLiteral("booking.sold_here"),
                        QStringLiteral("انباع الموعد على هذا الجهاز (فاتورة %1) — يكتمل الموعد بفاتورته عند المزامنة.")
                            .arg(*sold),
                        QStringLiteral("The appointment was sold on this device (invoice %1) — it completes with that "
                                       "invoice when the sale syncs.")
                            .arg(*sold));
    }
    if (m_checkInUnknown.contains(booking.id))
        return PosError(QStringLiteral("booking.check_in_unknown"),
                        QStringLiteral("تسجيل الحضور بالباقة ما وصل رده من الخادم، فما يُعرف إن انخصمت الجلسة. حدّث "
                                       "القائمة قبل استلام الدفع."),
                        QStringLiteral("The check-in with the package has no answer from the back office, so it is not "
                                       "known whether its session was used. Refresh the list before taking payment."));
    if (booking.depositPaid())
        return PosError(QStringLiteral("booking.deposit_paid"),
                        QStringLiteral("على الحجز عربون مدفوع. حوّله لفاتورة من لوحة التحكم ليُخصم العربون منها، حتى "
                                       "لا يُدفع مرتين."),
                        QStringLiteral("The booking has a paid deposit. Convert it to an invoice in the dashboard so "
                                       "the deposit is deducted and nothing is paid twice."));
    // The upper limit itself passes: 9999999.99 is accepted and 10000000.00 is not.
    if (booking.price.compareTo(Dec()) < 0 || booking.price.compareTo(mostPrice()) > 0)
        return PosError(QStringLiteral("booking.bad_price"),
                        QStringLiteral("سعر الموعد (%1) مو مبلغ يقدر الجهاز يحصّله. صحّحه من لوحة التحكم.")
                            .arg(booking.price.toString()),
                        QStringLiteral("The appointment's price (%1) is not an amount the till can charge. Correct it in "
                                       "the dashboard.")
                            .arg(booking.price.toString()));
    return std::nullopt;
}

// Searches the till's rejected items at each call instead of keeping a mark, so the answer follows
// that list: once the item has left it, the booking reads as sold here again.
std::optional<PosError> BookingsController::refusedSale(const QString& localNumber) const
{
    for (const OutboxItem& item : m_pos.rejected()) {
        if (item.kind != QLatin1String("sale") || rows::textAt(item.payload, "localNumber") != localNumber)
            continue;
        QString whyAr;
        QString whyEn;
        // Without an error object both reasons stay empty, and the sentence then closes right
        // after the invoice number instead of adding ": " and a reason.
        if (item.error && item.error->is_object()) {
            whyAr = rows::textAt(*item.error, "messageAr");
            whyEn = rows::textAt(*item.error, "messageEn");
        }
        // Both values are passed to one arg() call, which replaces the markers together, so a "%1"
        // inside the server's text is not filled in by mistake.
        const QString ar = QStringLiteral("رفض الخادم بيع الموعد (فاتورة %1)%2. الموعد ما اكتمل: رجّع الفاتورة من شاشة "
                                          "المرتجع، أو أصلح السبب وأعد إرسالها من «أصلح المرفوضة» في حالة الجهاز.")
                               .arg(localNumber, whyAr.isEmpty() ? QString() : QStringLiteral(": ") + whyAr);
        const QString en = QStringLiteral("The back office refused the sale of this appointment (invoice %1)%2. The "
                                          "appointment is not completed: refund the invoice on the refund screen, or fix "
                                          "the cause and send it again with \"Fix rejected\" on the device status page.")
                               .arg(localNumber, whyEn.isEmpty() ? QString() : QStringLiteral(": ") + whyEn);
        return PosError(QStringLiteral("booking.sale_refused"), ar, en);
    }
    return std::nullopt;
}

// Every refusal comes before the first change to the cart, so a throw leaves its contents alone.
// Then the line, the customer and the announcement follow in that order.
void BookingsController::loadIntoCart(const PosBooking& booking)
{
    Cart& cart = m_pos.cart();
    if (!cart.isEmpty())
        throw PosError(QStringLiteral("pos.cart_not_empty"),
                       QStringLiteral("في السلة أصناف لبيع آخر. أكمل ذلك البيع أو علّقه أولًا."),
                       QStringLiteral("The cart has items of another sale. Finish or hold that sale first."));
    // booking may refer to an element of the list that rollDay() has just cleared, so this branch
    // leaves without reading it.
    if (rollDay()) {
        throw PosError(QStringLiteral("booking.day_changed"),
                       QStringLiteral("بدأ يوم جديد وتتحدّث قائمة المواعيد. اختر الموعد مرة ثانية."),
                       QStringLiteral("A new day began and the appointments are being refreshed. Pick the appointment again."));
    }
    if (std::optional<PosError> blocked = saleBlocked(booking))
        throw *blocked;

    const Catalog& catalog = m_pos.catalog();
    const Product* product = catalog.productById(booking.serviceId);
    CartLine line;
    line.key = uuidV4();
    line.productId = booking.serviceId;
    // Service "X" with performer "Y" becomes "X — Y", and with booking number 1042 the description
    // below reads "X — Y · 1042".
    line.nameAr = booking.staffAr ? booking.serviceAr + QStringLiteral(" — ") + *booking.staffAr : booking.serviceAr;
    line.nameEn = booking.serviceEn;
    line.quantity = Dec::one();
    line.unitPrice = booking.price;
    // The catalog supplies only the tax; the price and the names come from the booking. A service
    // the catalog does not know is taxed by the standard spec.
    line.tax = product ? product->tax : TaxSpec::standard();
    line.description = booking.number ? line.nameAr + QStringLiteral(" · ") + *booking.number : line.nameAr;
    // The tie between sale and booking: readSalesOfDay() later finds this id in the lines of the
    // stored sale and marks the booking as sold.
    line.bookingId = booking.id;
    cart.addLine(line);

    if (booking.customerId) {
        std::optional<Customer> customer;
        for (const Customer& c : catalog.customers()) {
            if (c.id == *booking.customerId) {
                customer = c;
                break;
            }
        }
        // A customer missing from the till's catalog is made up from the booking's own fields
        // under the same id, so the sale still names that customer. A missing name becomes an
        // empty one.
        if (!customer) {
            Customer made;
            made.id = *booking.customerId;
            made.kind = QStringLiteral("individual");
            made.nameAr = booking.customerName.value_or(QString());
            made.phone = booking.customerPhone;
            customer = made;
        }
        cart.setCustomer(customer);
    }
    m_pos.cartChanged();
}

void BookingsController::markSold(const QString& bookingId, const QString& localNumber)
{
    // Comes first because a new day clears m_soldHere: inserted before that, the mark would be
    // lost at the next roll.
    dropStaleDay();
    m_soldHere.insert(bookingId, localNumber);
    save();
    notify();
}

void BookingsController::clearCart()
{
    m_pos.cart().clear();
    m_pos.cartChanged();
}

// Adds the signal and the refresh to dropStaleDay(). m_day already holds the new date when the
// refresh starts, so a change of the till controller that leads back here on the same day does
// nothing.
bool BookingsController::rollDay()
{
    if (m_disposed || !dropStaleDay())
        return false;
    notify();
    // A refresh under way notices the new day itself and asks again.
    if (!m_loading)
        spawn(refresh(), QStringLiteral("bookings refresh for the new day"));
    return true;
}

// Stays silent, so callers that get true must notify. Any difference counts, including a clock set
// back. The performers are kept, and so is m_checkInFlight, whose requests still run and remove
// their own entries.
bool BookingsController::dropStaleDay()
{
    const QString now = today();
    if (now == m_day)
        return false;
    m_day = now;
    m_bookings.clear();
    m_fetchedAt.reset();
    m_error.reset();
    m_sessionUsed.clear();
    m_soldHere.clear();
    m_checkInUnknown.clear();
    // Needs the new m_day and the emptied map: sales already stored for the new day are marked
    // again at once.
    readSalesOfDay();
    return true;
}

// A copy that is missing, not JSON or not an object leaves the state as constructed, and the next
// refresh fills it.
void BookingsController::load()
{
    const std::optional<QString> text = m_pos.store().kv(QString::fromLatin1(kStoreKey));
    if (!text)
        return;
    const std::optional<Json> stored = tryParseJson(text->toStdString());
    if (!stored || !stored->is_object())
        return;
    // A copy of an earlier day is never shown as today's; the next save
    // overwrites it.
    if (rows::textAt(*stored, "date") != m_day)
        return;
    // Both lists are built in locals and moved over only when every record could be read, so a bad
    // one never leaves half a day on the screen.
    try {
        QList<PosBooking> bookings;
        const Json& items = rows::field(*stored, "items");
        if (items.is_array()) {
            for (const Json& item : items) {
                if (item.is_object())
                    bookings.append(PosBooking::fromJson(item));
            }
        }
        QList<Performer> staff;
        const Json& performers = rows::field(*stored, "staff");
        if (performers.is_array()) {
            for (const Json& item : performers) {
                if (item.is_object())
                    staff.append(Performer::fromJson(item));
            }
        }
        m_bookings = std::move(bookings);
        m_staff = std::move(staff);
    } catch (const T1Error& e) {
        qWarning("bookings: the stored copy of the day is unreadable and is ignored: %s", e.what());
        return;
    }
    m_fetchedAt = instantFromText(rows::field(*stored, "at"));
    m_sessionUsed = textMap(rows::field(*stored, "sessionUsed"));
    m_soldHere = textMap(rows::field(*stored, "soldHere"));
    // m_checkInFlight is empty after a restart, so the first refresh treats all of these marks as
    // lost and tries to settle them.
    m_checkInUnknown = textMap(rows::field(*stored, "checkInUnknown"));
}

// Only adds to m_soldHere. Documents without a readable date or a list of lines are passed over
// and do not end the walk.
void BookingsController::readSalesOfDay()
{
    DocQuery query;
    query.kind = QStringLiteral("sale");
    // Newest first: the walk stops at the first sale of an earlier day.
    for (const LocalDoc& doc : m_pos.store().docs(kSalesOfDayLimit, query)) {
        const QDateTime created = QDateTime::fromString(doc.createdAt, Qt::ISODateWithMs);
        if (!created.isValid())
            continue;
        // The business day is Riyadh's, three hours ahead of UTC: a sale created at
        // 2026-12-17T21:30Z belongs to 2026-12-18.
        const QString date = riyadhDate(created);
        // ISO dates sort as text in calendar order, so "2026-12-17" is less than "2026-12-18".
        if (date < m_day)
            break;
        // What is left here is a later date, as after a clock was set back; it is skipped, since
        // sales of the held day may still follow.
        if (date != m_day)
            continue;
        const Json& lines = rows::field(doc.json, "lines");
        if (!lines.is_array())
            continue;
        for (const Json& line : lines) {
            const std::optional<QString> bookingId = rows::optionalTextAt(line, "bookingId");
            // With the newest sale first, the latest invoice of a booking wins, and a mark that is
            // already held is not overwritten.
            if (bookingId && !bookingId->isEmpty() && !m_soldHere.contains(*bookingId))
                m_soldHere.insert(*bookingId, doc.localNumber);
        }
    }
}

// Rewrites the whole copy under m_day, the date that load() checks. Bookings are stored as their
// JSON, from which fromJson builds them again. m_checkInFlight is left out, because no request
// outlives the process.
void BookingsController::save()
{
    Json items = Json::array();
    for (const PosBooking& b : m_bookings)
        items.push_back(b.json);
    Json staff = Json::array();
    for (const Performer& p : m_staff)
        staff.push_back(p.toJson());
    Json copy = Json::object();
    copy["date"] = utf8(m_day);
    // Null until a refresh has succeeded; instantFromText() reads that back as none.
    copy["at"] = m_fetchedAt ? Json(utf8(m_fetchedAt->toUTC().toString(Qt::ISODateWithMs))) : Json();
    copy["items"] = std::move(items);
    copy["staff"] = std::move(staff);
    copy["sessionUsed"] = mapJson(m_sessionUsed);
    copy["soldHere"] = mapJson(m_soldHere);
    copy["checkInUnknown"] = mapJson(m_checkInUnknown);
    m_pos.store().setKv(QString::fromLatin1(kStoreKey), QString::fromStdString(copy.dump()));
}

// Signals of this class pass through here, so the one check silences them all after dispose().
void BookingsController::notify()
{
    if (!m_disposed)
        emit changed();
}

// Ends the signals and the reaction to the till, but does not cancel a running request: its
// coroutine goes on and may still save. Only the repeated refresh for a new day is held back.
void BookingsController::dispose()
{
    m_disposed = true;
    disconnect(&m_pos, nullptr, this, nullptr);
}

} // namespace pos
