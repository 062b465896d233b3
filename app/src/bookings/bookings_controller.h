#pragma once

#include "bookings/booking_records.h"
#include "bookings/bookings_api.h"

#include "core/pos_error.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace t1api {
class T1ApiException;
}

namespace pos {

class PosController;

// The state of today's appointments for the bookings screen: the day's
// bookings and the branch's performers as last read from the back office,
// kept in a stored copy of the day (kv "bookings.today") so the list survives
// a restart and an outage, the three server actions, and the road from a
// booking to a sale at the till.
//
// Everything held belongs to one Riyadh business day (day()). When the till
// clock passes into the next day (21:00 UTC) the held list, its package
// marks and its local sales are dropped and a refresh is started; a stored
// copy of an earlier day is never loaded. Which bookings were sold on this
// device is also read back from the day's stored sale documents, whose lines
// carry the booking id, so a sale is remembered even when it was issued
// without the screen seeing it through (closed screen, crash).
//
// One instance belongs to one bookings screen. A change of state ends with
// changed(), except after dispose().
class BookingsController : public QObject {
    Q_OBJECT

public:
    static constexpr const char* kStoreKey = "bookings.today";

    explicit BookingsController(PosController& pos, QObject* parent = nullptr);
    ~BookingsController() override;

    PosController& pos() const { return m_pos; }
    BookingsApi& api() { return m_api; }
    // Earliest start first.
    const QList<PosBooking>& bookings() const { return m_bookings; }
    const QList<Performer>& staff() const { return m_staff; }
    bool loading() const { return m_loading; }
    const std::optional<PosError>& error() const { return m_error; }
    const std::optional<QDateTime>& fetchedAt() const { return m_fetchedAt; }
    // Booking id → subscription id whose session paid for it.
    const QMap<QString, QString>& sessionUsed() const { return m_sessionUsed; }
    // Booking id → local invoice number of its sale on this device.
    const QMap<QString, QString>& soldHere() const { return m_soldHere; }
    // Booking id → subscription id of a check-in on that package whose
    // answer has not come (in flight, or lost): the back office may have
    // taken the session. A refresh settles it.
    const QMap<QString, QString>& checkInUnknown() const { return m_checkInUnknown; }
    // The Riyadh business date ("2026-12-18") of what is held.
    const QString& day() const { return m_day; }
    bool disposed() const { return m_disposed; }

    // Reads today's bookings and performers. Never throws for the server or
    // the session: the problem lands in error(). One refresh at a time; a
    // call while one runs returns at once.
    QCoro::Task<void> refresh();
    // The server actions; each throws PosError ("pos.online_required"
    // offline, without sending anything).
    QCoro::Task<void> checkIn(QString bookingId, std::optional<QString> subscriptionId = std::nullopt);
    QCoro::Task<void> assign(QString bookingId, QString performerId);
    QCoro::Task<void> complete(QString bookingId);

    std::optional<PosBooking> byId(const QString& bookingId) const;
    // Zero when a package session paid for it, else the price.
    Dec due(const PosBooking& booking) const;
    // Why the booking cannot be sold here, or none. A sale of it made here
    // that the back office refused is "booking.sale_refused", saying what
    // the cashier does about it.
    std::optional<PosError> saleBlocked(const PosBooking& booking) const;
    // Fills the till's empty cart with the booking's one line (and its
    // customer). Throws PosError "pos.cart_not_empty" and changes nothing
    // when the cart holds lines, and the booking's refusal when it cannot be
    // sold here.
    void loadIntoCart(const PosBooking& booking);
    void markSold(const QString& bookingId, const QString& localNumber);
    void clearCart();

    // Drops what is held when the Riyadh day moved on and starts a refresh;
    // true when it did. Runs on every change of the till controller.
    bool rollDay();

    void dispose();

    // The "pos.online_required" refusal.
    static PosError onlineRequired();

signals:
    void changed();

private:
    QString token() const;
    // The back office's refusal of this till's sale of that number, if any.
    std::optional<PosError> refusedSale(const QString& localNumber) const;
    PosError fail(const t1api::T1ApiException& e);
    void replace(const Json& reply);
    QString today() const;
    bool dropStaleDay();
    // Settles the check-ins of `lost` by the bookings as the back office
    // now lists them.
    void settleCheckIns(const QMap<QString, QString>& lost);
    void load();
    void readSalesOfDay();
    void save();
    void notify();

    PosController& m_pos;
    BookingsApi m_api;
    QList<PosBooking> m_bookings;
    QList<Performer> m_staff;
    bool m_loading = false;
    std::optional<PosError> m_error;
    std::optional<QDateTime> m_fetchedAt;
    QMap<QString, QString> m_sessionUsed;
    QMap<QString, QString> m_soldHere;
    QMap<QString, QString> m_checkInUnknown;
    // Of those, the ones whose request still runs.
    QSet<QString> m_checkInFlight;
    QString m_day;
    bool m_disposed = false;
};

} // namespace pos
