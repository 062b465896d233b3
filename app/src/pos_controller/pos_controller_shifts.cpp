// Shifts: opening and closing with the counted cash, the X figures, the
// figures computed from the device's own records, taking over a shift the
// back office holds open, and confirming a close with the Z report.
#include "pos_controller/pos_controller.h"

#include "core/dec_json.h"
#include "core/errors.h"
#include "core/ids.h"
#include "core/json_read.h"
#include "core/pos_error.h"
#include "core/shift_math.h"
#include "device/pos_api.h"
#include "store/pos_store.h"

#include "t1_api/t1_api_client.h"
#include "t1_api/t1_api_exception.h"

#include <QPointer>
#include <QSet>

#include <limits>

namespace pos {

namespace {

// Opens, closes and reports on cashier shifts so that the till can work without a connection.
// Opening and closing each write the shift and an outbox entry in one store transaction and change
// m_shift only afterwards. A shift goes from open to closing when the cash is counted, and
// confirmClosed stores it as closed, with the back office's report if that can be fetched. Without
// such a report, localFigures rebuilds the figures from stored documents and outbox entries. The
// constant is the row limit its queries pass.
constexpr int kAll = 100000;

// Null gives an empty string, a string comes without its quotes, and anything else gives its JSON
// text, so an id sent as the number 42 reads as "42".
QString textOf(const Json& value)
{
    if (value.is_null())
        return QString();
    return value.is_string() ? qstr(value.get<std::string>()) : qstr(value.dump());
}

// Denominations become keys, so one listed twice would keep only its last count; both callers pass
// a count that went through compactCount.
Json countJson(const CashCount& count)
{
    Json out = Json::object();
    for (const auto& [denomination, n] : count)
        out[utf8(denomination)] = n;
    return out;
}

// A document without a settled array gives an empty list, and entries that are not objects are
// skipped, so its other amounts can still be counted.
QList<ShiftTender> tendersOf(const Json& doc)
{
    QList<ShiftTender> out;
    const Json settled = doc.value("settled", Json::array());
    if (!settled.is_array())
        return out;
    for (const Json& entry : settled) {
        if (!entry.is_object())
            continue;
        out.append(ShiftTender{textOf(entry.value("method", Json())), decFromJson(entry.value("amount", Json()))});
    }
    return out;
}

} // namespace

// A shift in any state but open reads as none, so one waiting for confirmation does not come back
// as the current shift.
std::optional<LocalShift> PosController::currentShiftFromStore()
{
    std::optional<LocalShift> stored = m_store.openShift();
    if (stored && stored->status != QLatin1String("open"))
        return std::nullopt;
    return stored;
}

// The back office's id is added only once it is known. The local id is there from the start, so a
// close queued before that still names its shift.
Json PosController::shiftRef(const LocalShift& shift)
{
    Json ref = Json::object();
    ref["shiftLocalId"] = utf8(shift.localId);
    if (shift.serverId)
        ref["shiftId"] = utf8(*shift.serverId);
    return ref;
}

// Needs no connection: the shift and its outbox entry are written together. m_shift is set after
// the transaction, so a failed write leaves the till without a current shift.
QCoro::Task<LocalShift> PosController::openShift(CashCount counts)
{
    const CashierSession session = sessionOrThrow();
    // A "closing" shift only waits for the back office's confirmation; the
    // drawer is free for the next shift.
    if (m_shift && m_shift->status == QLatin1String("open"))
        throw PosError::fromCode(QStringLiteral("shift.already_open"));
    ensureCanIssue();
    const Stamp at = stamp();
    const CashCount compact = compactCount(counts);
    LocalShift shift;
    shift.localId = QStringLiteral("S-") + uuidV4();
    shift.userId = session.userId;
    shift.userName = session.name;
    shift.openedAt = at.iso;
    shift.openingCount = compact;
    // The float is derived from the count and not entered separately: two 50s and three 10s give
    // "130.00".
    shift.openingFloat = countTotal(compact).toFixed(2);
    shift.status = QStringLiteral("open");

    NewOutboxItem item;
    item.idem = uuidV4();
    item.kind = QStringLiteral("shift_open");
    item.label = QStringLiteral("وردية ") + session.name;
    item.occurredAt = at.iso;
    item.userId = session.userId;
    item.payload = Json::object();
    item.payload["localId"] = utf8(shift.localId);
    item.payload["openingCount"] = countJson(compact);
    item.payload["openedAt"] = utf8(at.iso);

    QPointer<PosController> alive(this);
    // Captures by reference; both objects live in this coroutine, which stays suspended until the
    // transaction is over.
    auto body = [&shift, &item](PosStore& tx) -> QCoro::Task<void> {
        tx.putShift(shift);
        tx.enqueue(item);
        co_return;
    };
    co_await m_store.transaction(body);
    // The shift is stored by now, so it is returned even when the controller is gone; only the
    // members are left alone.
    if (!alive)
        co_return shift;
    m_shift = shift;
    afterWrite();
    co_return shift;
}

// Moves the shift to closing, queues the close and frees the drawer; when online it then gives the
// back office a chance to answer. The server flag in the result tells whether its report had
// arrived by then.
QCoro::Task<CloseResult> PosController::closeShift(CashCount counts)
{
    const CashierSession session = sessionOrThrow();
    if (!m_shift || m_shift->status != QLatin1String("open"))
        throw PosError::fromCode(QStringLiteral("shift.not_found"));
    if (!session.can(QStringLiteral("pos.shift.close")))
        throw PosError::fromCode(QStringLiteral("perm.denied"));
    // Copied because m_shift is reset further down, while the shift's ids are needed to the end.
    const LocalShift shift = *m_shift;
    const Stamp at = stamp();
    const CashCount compact = compactCount(counts);
    const Dec counted = countTotal(compact);

    NewOutboxItem item;
    item.idem = uuidV4();
    item.kind = QStringLiteral("shift_close");
    item.label = QStringLiteral("إغلاق وردية ") + shift.userName;
    item.occurredAt = at.iso;
    item.userId = session.userId;
    item.payload = shiftRef(shift);
    item.payload["closingCount"] = countJson(compact);
    item.payload["closedAt"] = utf8(at.iso);

    LocalShift::Changes changes;
    changes.status = QStringLiteral("closing");
    changes.closedAt = at.iso;
    changes.closingCount = compact;
    changes.counted = counted.toFixed(2);
    const LocalShift closing = shift.copyWith(changes);

    QPointer<PosController> alive(this);
    auto body = [&closing, &item](PosStore& tx) -> QCoro::Task<void> {
        tx.putShift(closing);
        tx.enqueue(item);
        co_return;
    };
    co_await m_store.transaction(body);
    if (!alive)
        throw PosError::fromCode(QStringLiteral("shift.not_found"));
    // The shift is closed on this drawer from here on, whatever the push
    // brings: selling and the next shift must not wait for the back office.
    if (m_shift && m_shift->localId == shift.localId)
        m_shift.reset();
    refreshCounts();
    if (m_online) {
        co_await syncNow(false);
        if (!alive)
            throw PosError::fromCode(QStringLiteral("shift.not_found"));
        co_await settle();
        if (!alive)
            throw PosError::fromCode(QStringLiteral("shift.not_found"));
    }
    // Read again because the report may have been stored during the sync. The copy written above
    // stands in if the store returns nothing.
    const LocalShift stored = m_store.shift(shift.localId).value_or(closing);
    afterWrite();
    CloseResult result;
    result.shift = stored;
    result.server = stored.z.has_value();
    result.figures = stored.z ? ShiftFigures::fromServer(*stored.z) : localFigures(stored);
    result.counted = counted;
    co_return result;
}

// The back office is asked only when the shift has an id there and nothing in the outbox is
// pending. A single sale still pending would be absent from its figures, so the till's own records
// are used then.
QCoro::Task<XFigures> PosController::xFigures()
{
    if (!m_shift)
        throw PosError::fromCode(QStringLiteral("shift.not_found"));
    const LocalShift shift = *m_shift;
    if (m_online && shift.serverId && outboxCount(OutboxStatus::pending) == 0 && m_session) {
        QPointer<PosController> alive(this);
        // An API error is not shown to the cashier; it falls through to the local figures, and an
        // unreachable network also marks the till offline.
        try {
            const Json reply = co_await m_api.shiftX(*shift.serverId, m_session->token);
            XFigures server{ShiftFigures::fromServer(reply), true};
            co_return server;
        } catch (const t1api::T1ApiException& e) {
            if (alive && e.code() == QLatin1String("network.unreachable"))
                markOffline(&e);
        }
        if (!alive)
            co_return XFigures{};
    }
    XFigures local{localFigures(shift), false};
    co_return local;
}

// Rebuilds the shift from the float, the documents stored under its local id and the drawer
// operations, then leaves the arithmetic to computeShift. It needs no id from the back office.
ShiftFigures PosController::localFigures(const LocalShift& shift)
{
    // Collects the document numbers of rejected outbox entries, so that those sales, refunds and
    // prepaid documents are left out below. Entries without a number, such as a shift opening, add
    // nothing.
    QSet<QString> rejected;
    for (const OutboxItem& item : m_store.outbox(OutboxStatus::rejected, kAll)) {
        const auto number = item.payload.find("localNumber");
        if (number != item.payload.end() && !number->is_null())
            rejected.insert(textOf(*number));
    }
    DocQuery query;
    query.shiftLocalId = shift.localId;
    ShiftRecords records;
    records.openingFloat = Dec::parse(shift.openingFloat);
    for (const LocalDoc& doc : m_store.docs(kAll, query)) {
        if (rejected.contains(doc.localNumber))
            continue;
        const Json& json = doc.json;
        if (doc.kind == QLatin1String("sale")) {
            records.sales.append(ShiftSale{decFromJson(json.value("payable", Json())), decFromJson(json.value("vat", Json())),
                                           decFromJson(json.value("documentDiscount", Json())), tendersOf(json)});
        } else if (doc.kind == QLatin1String("refund")) {
            records.refunds.append(
                ShiftRefund{decFromJson(json.value("payable", Json())), decFromJson(json.value("vat", Json())), tendersOf(json)});
        } else if (doc.kind == QLatin1String("prepaid")) {
            // Only the first tender decides the method of a prepaid document; cash stands in when
            // there is none or it names no method.
            QString method = QStringLiteral("cash");
            const Json settled = json.value("settled", Json::array());
            if (settled.is_array() && !settled.empty() && settled[0].is_object()) {
                const auto m = settled[0].find("method");
                if (m != settled[0].end() && !m->is_null())
                    method = textOf(*m);
            }
            records.prepaid.append(
                ShiftPrepaid{textOf(json.value("prepaidKind", Json())), method, decFromJson(json.value("payable", Json()))});
        }
    }
    records.drawerOps = drawerOpsOf(shift.localId);
    return computeShift(records);
}

// Drawer operations are read from the outbox, not from documents. Pending ones count as well,
// since the cash has moved whether or not the entry was sent.
QList<ShiftDrawerOp> PosController::drawerOpsOf(const QString& shiftLocalId)
{
    QList<ShiftDrawerOp> ops;
    for (const OutboxItem& item : m_store.outboxOfShift(QStringLiteral("drawer_op"), shiftLocalId)) {
        if (item.status == OutboxStatus::rejected)
            continue;
        ops.append(ShiftDrawerOp{textOf(item.payload.value("kind", Json())), decFromJson(item.payload.value("amount", Json()))});
    }
    return ops;
}

// Takes over the first open shift the back office lists for this device. An empty result covers
// being offline, a failed call and no shift found alike. The shift is stored and returned, while
// m_shift is left to the caller.
QCoro::Task<std::optional<LocalShift>> PosController::recoverShift(CashierSession session)
{
    if (!m_online || !m_device)
        co_return std::nullopt;
    QPointer<PosController> alive(this);
    Json reply;
    try {
        const Json query = {{"status", "open"}, {"deviceId", utf8(m_device->deviceId)}};
        reply = co_await call(QByteArrayLiteral("GET"), QStringLiteral("/v1/shifts"), session.token, nullptr, query);
    } catch (const t1api::T1ApiException&) {
        co_return std::nullopt;
    }
    if (!alive || !reply.is_array() || reply.empty() || !reply[0].is_object())
        co_return std::nullopt;
    const Json& first = reply[0];
    LocalShift shift;
    const auto localId = first.find("localId");
    // Documents are looked up by the local id, so the original one is kept when the reply has it;
    // otherwise the back office's id takes its place.
    shift.localId = localId != first.end() && localId->is_string() ? textOf(*localId) : textOf(first.value("id", Json()));
    shift.userId = textOf(first.value("userId", Json()));
    if (session.userId == shift.userId) {
        shift.userName = session.name;
    } else {
        // If the user is not in the staff list, the name stays unset and the take-over goes on.
        for (const StaffMember& member : m_staff) {
            if (member.id == shift.userId) {
                shift.userName = member.name;
                break;
            }
        }
    }
    shift.openedAt = textOf(first.value("openedAt", Json()));
    const Json opening = first.value("openingCount", Json::object());
    if (opening.is_object()) {
        for (auto it = opening.begin(); it != opening.end(); ++it) {
            // An entry that is not a number is skipped on its own, whereas a number beyond int
            // gives up the whole take-over. A count of 3.7 is taken as 3.
            if (!it.value().is_number())
                continue;
            // A count is an int (a fraction cut off); one past that is a
            // reply the till cannot take over, as if the call had failed.
            std::optional<qint64> n;
            try {
                n = wholeNumber(it.value(), std::numeric_limits<int>::min(), std::numeric_limits<int>::max(),
                                QStringLiteral("open shift: opening count \"%1\"").arg(qstr(it.key())), Fraction::truncate);
            } catch (const FormatError&) {
                report(std::current_exception(), QStringLiteral("open shift not taken over"));
                co_return std::nullopt;
            }
            shift.openingCount.append({qstr(it.key()), *n});
        }
    }
    const auto openingFloat = first.find("openingFloat");
    // localFigures parses this text as a decimal, so a missing or null float is stored as a
    // readable zero.
    shift.openingFloat = openingFloat == first.end() || openingFloat->is_null() ? QStringLiteral("0.00") : textOf(*openingFloat);
    shift.status = QStringLiteral("open");
    shift.serverId = textOf(first.value("id", Json()));
    const auto number = first.find("number");
    if (number != first.end() && !number->is_null())
        shift.number = textOf(*number);
    // Stored without an outbox entry, because the back office already holds this opening.
    m_store.putShift(shift);
    co_return shift;
}

// Prefers a token of the shift's own user and falls back to that of whoever is signed in, as the
// cashier who closed may have left.
QCoro::Task<void> PosController::confirmClosed(LocalShift shift)
{
    QPointer<PosController> alive(this);
    std::optional<QString> token = co_await tokenFor(shift.userId);
    if (!alive)
        co_return;
    if (!token && m_session)
        token = m_session->token;
    LocalShift::Changes changes;
    changes.status = QStringLiteral("closed");
    // Without a token or the back office's id there is nothing to ask with, and the shift is still
    // stored as closed.
    if (token && shift.serverId) {
        try {
            const Json z = co_await m_api.shiftX(*shift.serverId, *token);
            changes.z = z;
        } catch (const t1api::T1ApiException&) {
            // The close stands without its report; the figures fall back to
            // the device's own.
        }
        // Returning here leaves the shift in the store as it was, without the closed status.
        if (!alive)
            co_return;
    }
    m_store.putShift(shift.copyWith(changes));
    notify();
}

} // namespace pos
