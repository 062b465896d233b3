/*
 * Reads, writes and presents kitchen tickets and ready-board entries. A ticket comes in through
 * KdsTicket::fromJson, the form toJson writes, or through fromServer, the back office's form; both
 * hand the item list to KdsItem::fromJson, which in turn reads modifiers and combo parts. English
 * modifier lines are matched to the Arabic ones by position alone, so the helpers that build the
 * two lists have to skip the same elements. The functions at the end turn a ticket's age into a
 * tone and a clock text for the display. The caller passes in the current time or the age; no
 * clock is read here.
 */
#include "restaurant/kds_ticket.h"

#include "core/errors.h"
#include "core/json_read.h"
#include "restaurant/rest_json.h"

#include <cmath>

namespace pos {

namespace rj = restjson;

namespace {

const QString kItemWhat = QStringLiteral("kitchen item");
const QString kTicketWhat = QStringLiteral("kitchen ticket");

// The value's text, `fallback` when it is missing.
QString textOr(const Json& value, const QString& fallback)
{
    return value.is_null() ? fallback : rj::s(value);
}

// firedAt is a plain QDateTime whose "no time" state is an invalid value, unlike the optional
// readyAt, so invalid is turned into null before the shared writer is used.
Json timeOrNull(const QDateTime& time)
{
    return time.isValid() ? rj::instantOrNull(time) : Json(nullptr);
}

QStringList modifierLinesOf(const Json& json)
{
    const Json& list = rj::at(json, "modifiers");
    QStringList out;
    if (list.is_null())
        return out;
    if (!list.is_array())
        throw TypeError(QStringLiteral("%1: \"modifiers\" must be a list").arg(kItemWhat));
    for (const Json& element : list) {
        // A modifier may be an object or a bare value, and both forms may be mixed in one list.
        // Lines that come out empty are left out, which modifierLinesEn repeats to keep positions
        // equal.
        const QString line = element.is_object() ? rj::s(rj::at(element, "nameAr")) : rj::s(element);
        if (!line.isEmpty())
            out.append(line);
    }
    return out;
}

// The English modifier lines: "modifiersEn" when given, else the "nameEn" of
// the modifiers given as objects (the back office's form), one for each line
// modifierLinesOf keeps; empty when no modifier has one.
QStringList modifierLinesEn(const Json& json)
{
    const Json& given = rj::at(json, "modifiersEn");
    if (!given.is_null()) {
        if (!given.is_array())
            throw TypeError(QStringLiteral("%1: \"modifiersEn\" must be a list").arg(kItemWhat));
        QStringList out;
        // Empty lines are kept here: an empty entry holds the place of a modifier without an
        // English name, and dropping it would shift every later line onto the wrong modifier.
        for (const Json& element : given)
            out.append(rj::s(element));
        return out;
    }
    const Json& list = rj::at(json, "modifiers");
    QStringList out;
    bool any = false;
    // KdsItem::fromJson calls modifierLinesOf first, which throws on a value that is neither null
    // nor a list, so on that path the empty array stands in for a missing list only.
    for (const Json& element : list.is_array() ? list : Json::array()) {
        const bool object = element.is_object();
        // This has to stay the same test as in modifierLinesOf. For an object with "nameAr" A and
        // "nameEn" X, an object with an empty "nameAr", and the plain text B, that function gives
        // A, B and this one gives X and an empty line.
        if ((object ? rj::s(rj::at(element, "nameAr")) : rj::s(element)).isEmpty())
            continue;
        const QString en = object ? rj::s(rj::at(element, "nameEn")) : QString();
        any = any || !en.isEmpty();
        out.append(en);
    }
    // A list of nothing but empty lines carries no English, so it becomes an empty list, which
    // modifierLines and putEnglishAndCombo both take as "none given".
    return any ? out : QStringList();
}

std::vector<KdsComboPart> comboParts(const Json& json)
{
    const Json& list = rj::at(json, "combo");
    std::vector<KdsComboPart> out;
    if (list.is_null())
        return out;
    if (!list.is_array())
        throw TypeError(QStringLiteral("%1: \"combo\" must be a list").arg(kItemWhat));
    for (const Json& element : list) {
        // An element that is not an object is skipped rather than refused; only a "combo" that is
        // not a list is an error.
        if (!element.is_object())
            continue;
        KdsComboPart part = KdsComboPart::fromJson(element);
        // A part with only an English name is still kept.
        if (!part.nameAr.isEmpty() || part.nameEn)
            out.push_back(std::move(part));
    }
    return out;
}

std::vector<KdsItem> itemsOf(const Json& json, const QString& what)
{
    std::vector<KdsItem> items;
    for (const Json& element : rj::objects(rj::at(json, "items"), "items", what))
        items.push_back(KdsItem::fromJson(element));
    return items;
}

} // namespace

Json KdsComboPart::toJson() const
{
    return Json{{"nameAr", utf8(nameAr)}, {"nameEn", rj::textOrNull(nameEn)}};
}

KdsComboPart KdsComboPart::fromJson(const Json& json)
{
    KdsComboPart part;
    part.nameAr = rj::s(rj::twin(json, "nameAr", "name_ar"));
    part.nameEn = rj::ns(rj::twin(json, "nameEn", "name_en"));
    return part;
}

void putEnglishAndCombo(Json& out, const QStringList& modifiersEn, const std::vector<KdsComboPart>& combo)
{
    if (!modifiersEn.isEmpty()) {
        Json en = Json::array();
        for (const QString& line : modifiersEn)
            en.push_back(utf8(line));
        out["modifiersEn"] = std::move(en);
    }
    if (!combo.empty()) {
        Json parts = Json::array();
        for (const KdsComboPart& part : combo)
            parts.push_back(part.toJson());
        out["combo"] = std::move(parts);
    }
}

bool KdsItem::isVoid() const
{
    return status == QLatin1String("void");
}

QStringList KdsItem::modifierLines(bool arabic) const
{
    if (arabic || modifiersEn.isEmpty())
        return modifiers;
    QStringList out;
    for (qsizetype i = 0; i < modifiersEn.size(); ++i) {
        // With Arabic lines A, B and English lines X and an empty one, the result is X, B. The
        // index check below covers an English list longer than the Arabic one: an empty line with
        // no Arabic counterpart is left out.
        if (!modifiersEn[i].isEmpty())
            out.append(modifiersEn[i]);
        else if (i < modifiers.size())
            out.append(modifiers[i]);
    }
    return out;
}

Json KdsItem::toJson() const
{
    Json out = Json::object();
    out["id"] = utf8(id);
    out["nameAr"] = utf8(nameAr);
    out["nameEn"] = rj::textOrNull(nameEn);
    // Written as text, so the decimal does not pass through a binary floating-point number.
    out["qty"] = utf8(qty.toString());
    Json lines = Json::array();
    for (const QString& line : modifiers)
        lines.push_back(utf8(line));
    out["modifiers"] = std::move(lines);
    out["notes"] = rj::textOrNull(notes);
    out["seat"] = rj::intOrNull(seat);
    out["status"] = utf8(status);
    putEnglishAndCombo(out, modifiersEn, combo);
    return out;
}

KdsItem KdsItem::fromJson(const Json& json)
{
    KdsItem item;
    item.id = rj::s(rj::twin(json, "id", "key"));
    item.nameAr = rj::s(rj::twin(json, "nameAr", "name_ar"));
    item.nameEn = rj::ns(rj::at(json, "nameEn"));
    item.qty = rj::decOf(json, "qty", "1", kItemWhat);
    item.modifiers = modifierLinesOf(json);
    item.notes = rj::ns(rj::at(json, "notes"));
    item.seat = rj::ni(rj::at(json, "seat"));
    item.status = textOr(rj::at(json, "status"), QStringLiteral("fired"));
    item.modifiersEn = modifierLinesEn(json);
    item.combo = comboParts(json);
    return item;
}

// Starts from a full copy and overwrites what the changes hold. An unset optional means "keep", so
// serverId, orderId and number can be replaced this way but not emptied.
KdsTicket KdsTicket::copyWith(const KdsTicketChanges& changes) const
{
    KdsTicket copy = *this;
    if (changes.status)
        copy.status = *changes.status;
    if (changes.readyAt)
        copy.readyAt = changes.readyAt;
    // Comes after the readyAt assignment so that clearing wins when both are given. It is also the
    // one way to empty readyAt, since an unset readyAt means "keep".
    if (changes.clearReady)
        copy.readyAt.reset();
    if (changes.priority)
        copy.priority = *changes.priority;
    if (changes.serverId)
        copy.serverId = changes.serverId;
    if (changes.orderId)
        copy.orderId = changes.orderId;
    if (changes.number)
        copy.number = changes.number;
    // An empty list that is set still counts as a change and removes all the items.
    if (changes.items)
        copy.items = *changes.items;
    return copy;
}

Json KdsTicket::toJson() const
{
    Json out = Json::object();
    out["key"] = utf8(key);
    out["serverId"] = rj::textOrNull(serverId);
    out["stationId"] = utf8(stationId);
    out["orderId"] = rj::textOrNull(orderId);
    out["orderLocalId"] = rj::textOrNull(orderLocalId);
    out["number"] = rj::textOrNull(number);
    out["type"] = utf8(orderTypeWire(type));
    out["tableName"] = rj::textOrNull(tableName);
    out["course"] = course;
    out["status"] = utf8(status);
    out["priority"] = priority;
    out["firedAt"] = timeOrNull(firedAt);
    out["readyAt"] = rj::instantOrNull(readyAt);
    out["notes"] = rj::textOrNull(notes);
    out["source"] = rj::textOrNull(source);
    Json list = Json::array();
    for (const KdsItem& item : items)
        list.push_back(item.toJson());
    out["items"] = std::move(list);
    if (sourceEn)
        out["sourceEn"] = utf8(*sourceEn);
    return out;
}

std::optional<QString> KdsTicket::sourceIn(bool arabic) const
{
    if (!arabic && sourceEn && !sourceEn->isEmpty())
        return sourceEn;
    return source;
}

KdsTicket KdsTicket::fromJson(const Json& json, const QDateTime& now)
{
    KdsTicket ticket;
    ticket.key = rj::s(rj::at(json, "key"));
    ticket.serverId = rj::ns(rj::at(json, "serverId"));
    ticket.stationId = rj::s(rj::at(json, "stationId"));
    ticket.orderId = rj::ns(rj::at(json, "orderId"));
    ticket.orderLocalId = rj::ns(rj::at(json, "orderLocalId"));
    ticket.number = rj::ns(rj::at(json, "number"));
    ticket.type = parseOrderType(rj::ns(rj::at(json, "type")));
    ticket.tableName = rj::ns(rj::at(json, "tableName"));
    ticket.course = rj::i(rj::at(json, "course"), 1);
    ticket.status = textOr(rj::at(json, "status"), QStringLiteral("new"));
    ticket.priority = rj::isTrue(rj::at(json, "priority"));
    ticket.firedAt = rj::dt(rj::at(json, "firedAt")).value_or(now);
    ticket.readyAt = rj::dt(rj::at(json, "readyAt"));
    ticket.items = itemsOf(json, kTicketWhat);
    ticket.notes = rj::ns(rj::at(json, "notes"));
    ticket.source = rj::ns(rj::at(json, "source"));
    ticket.sourceEn = rj::ns(rj::at(json, "sourceEn"));
    return ticket;
}

KdsTicket KdsTicket::fromServer(const Json& json, const QDateTime& now)
{
    const Json& ticketField = rj::at(json, "ticket");
    // Both branches are existing objects, so the reference binds without copying. From here on t
    // holds the ticket's own fields in either form, while "ageSec" and "items" are still read from
    // the outer object.
    const Json& t = ticketField.is_object() ? ticketField : json;
    const Json& orderField = rj::at(json, "order");
    // Needs a name of its own because o may refer to it until the function returns. With no order
    // object, each lookup in o finds nothing and the field takes its missing-value result.
    const Json noOrder = Json::object();
    const Json& o = orderField.is_object() ? orderField : noOrder;

    KdsTicket ticket;
    // The back office's ticket id serves both as the local key and as serverId.
    ticket.key = rj::s(rj::at(t, "id"));
    ticket.serverId = rj::ns(rj::at(t, "id"));
    ticket.stationId = rj::s(rj::at(t, "stationId"));
    ticket.orderId = rj::ns(rj::at(t, "orderId"));
    // The ticket's own order id takes precedence; the order object's id only fills the gap.
    if (!ticket.orderId)
        ticket.orderId = rj::ns(rj::at(o, "id"));
    ticket.orderLocalId = rj::ns(rj::at(o, "localId"));
    ticket.number = rj::ns(rj::at(o, "number"));
    ticket.type = parseOrderType(rj::ns(rj::at(o, "type")));
    ticket.tableName = rj::ns(rj::at(o, "tableName"));
    ticket.notes = rj::ns(rj::at(o, "notes"));
    ticket.course = rj::i(rj::at(t, "course"), 1);
    ticket.status = textOr(rj::at(t, "status"), QStringLiteral("new"));
    ticket.priority = rj::isTrue(rj::at(t, "priority"));
    ticket.readyAt = rj::dt(rj::at(t, "readyAt"));

    const Json& age = rj::at(json, "ageSec");
    if (!age.is_null()) {
        if (!age.is_number())
            throw TypeError(QStringLiteral("%1: \"ageSec\" must be a number").arg(kTicketWhat));
        // Ten years bounds any real age and keeps the arithmetic defined.
        constexpr qint64 kMaxAgeSec = 10LL * 366 * 24 * 3600;
        // The limit comes to 316,224,000 seconds either way. Fractions are cut off, so an age of
        // 90.7 counts as 90 and firedAt becomes 90 seconds before `now`; a negative age puts it
        // after `now`.
        const std::optional<qint64> seconds =
            wholeNumber(age, -kMaxAgeSec, kMaxAgeSec, kTicketWhat + QStringLiteral(" \"ageSec\""), Fraction::truncate);
        ticket.firedAt = now.addSecs(*seconds * -1);
    } else {
        ticket.firedAt = rj::dt(rj::at(t, "firedAt")).value_or(now);
    }
    ticket.items = itemsOf(json, kTicketWhat);
    return ticket;
}

Json BoardEntry::toJson() const
{
    Json out = Json::object();
    out["key"] = utf8(key);
    out["number"] = utf8(number);
    out["status"] = utf8(status);
    out["readyAt"] = rj::instantOrNull(readyAt);
    return out;
}

BoardEntry BoardEntry::fromJson(const Json& json)
{
    BoardEntry entry;
    // The back office's "id" is tried first; "key" is what toJson writes, so an entry written here
    // can be read back.
    entry.key = rj::s(rj::twin(json, "id", "key"));
    entry.number = rj::s(rj::at(json, "number"));
    entry.status = rj::s(rj::at(json, "status"));
    entry.readyAt = rj::dt(rj::at(json, "readyAt"));
    return entry;
}

TicketTone ticketTone(std::chrono::milliseconds age, const QString& status, int targetMinutes)
{
    // Tested before the age, so a ready ticket never turns late or critical however long it waits.
    if (status == QLatin1String("ready"))
        return TicketTone::ready;
    // Cut to whole seconds, so 599,999 ms is 599 s and still ok for a target of 10 minutes.
    const qint64 s = std::chrono::duration_cast<std::chrono::seconds>(age).count();
    const qint64 target = targetMinutes;
    // One and a half times the target is 90 seconds per target minute; both sides are doubled.
    // With a target of 10 minutes a ticket is late from 600 s and critical from 900 s. With a
    // target of 0, every age from zero up is critical.
    if (2 * s >= 180 * target)
        return TicketTone::critical;
    return s < 60 * target ? TicketTone::ok : TicketTone::late;
}

QString ticketClock(std::chrono::milliseconds age)
{
    const qint64 s = std::max<qint64>(0, std::chrono::duration_cast<std::chrono::seconds>(age).count());
    const qint64 h = s / 3600;
    const qint64 m = (s % 3600) / 60;
    const qint64 r = s % 60;
    const auto two = [](qint64 n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
    // Minutes are padded only when an hour stands before them: 65 s reads 1:05, and 3725 s reads
    // 1:02:05. Hours have no upper limit and do not roll over into days.
    if (h == 0)
        return QStringLiteral("%1:%2").arg(m).arg(two(r));
    return QStringLiteral("%1:%2:%3").arg(h).arg(two(m), two(r));
}

} // namespace pos
