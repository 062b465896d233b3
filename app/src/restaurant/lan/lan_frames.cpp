/*
 * Builds and reads the JSON frames that a hub and its devices exchange, each an object with its
 * type under "t". Incoming text passes the size and form check first, then the type is looked up,
 * and the reader for that type takes the fields. These readers do not look at "t" themselves, so
 * the caller must choose by type beforehand. A field that a frame cannot do without throws
 * FormatError when it is missing, while optional ones come back as none. Outgoing frames are built
 * as JSON and turned into text in a separate step, except for a welcome, which can also be put
 * together directly as text.
 */
#include "restaurant/lan/lan_frames.h"

#include "core/errors.h"
#include "core/json_read.h"
#include "restaurant/rest_json.h"

#include <algorithm>

namespace pos {

namespace {

Json frameOf(const char* type)
{
    Json frame = Json::object();
    frame["t"] = type;
    return frame;
}

// None is sent as null, so the member is present in the frame either way.
Json optionalText(const std::optional<QString>& text)
{
    return text ? Json(utf8(*text)) : Json();
}

// A text field the frame cannot do without.
QString required(const Json& frame, const char* key, const char* what)
{
    // An empty text counts as missing. The exception carries the whole frame as detail, so the
    // sender's mistake can be seen from it.
    const std::optional<QString> value = rows::optionalTextAt(frame, key);
    if (!value || value->isEmpty())
        throw FormatError(QStringLiteral("the \"%1\" frame has no \"%2\"").arg(QLatin1String(what), QLatin1String(key)),
                          qstr(frame.dump()));
    return *value;
}

Json ticketsJson(const std::vector<KdsTicket>& tickets)
{
    Json list = Json::array();
    for (const KdsTicket& ticket : tickets)
        list.push_back(ticket.toJson());
    return list;
}

Json entriesJson(const std::vector<BoardEntry>& entries)
{
    Json list = Json::array();
    for (const BoardEntry& entry : entries)
        list.push_back(entry.toJson());
    return list;
}

// One bad ticket does not cost the others: from a list of a good ticket, the number 5 and an
// object that KdsTicket refuses, one ticket comes out and unreadable is 1. Elements that are not
// objects are passed over uncounted, and a value that is no list gives an empty result.
LanTicketList ticketsOf(const Json& list, const QDateTime& now)
{
    LanTicketList out;
    if (!list.is_array())
        return out;
    for (const Json& element : list) {
        if (!element.is_object())
            continue;
        try {
            out.tickets.push_back(KdsTicket::fromJson(element, now));
        } catch (const T1Error&) {
            ++out.unreadable;
        }
    }
    return out;
}

// Elements that are not objects are skipped, but there is no catch here: an exception from
// BoardEntry::fromJson goes on to the caller.
std::vector<BoardEntry> entriesOf(const Json& list)
{
    std::vector<BoardEntry> out;
    if (!list.is_array())
        return out;
    for (const Json& element : list) {
        if (element.is_object())
            out.push_back(BoardEntry::fromJson(element));
    }
    return out;
}

} // namespace

std::optional<Json> readLanFrame(const QString& text, qint64 maxBytes)
{
    // Each UTF-16 unit is at least one UTF-8 byte: a longer text is over.
    if (text.size() > maxBytes)
        return std::nullopt;
    const QByteArray bytes = text.toUtf8();
    // The first check alone is not enough: with a limit of 10, seven "é" are 7 units and pass it,
    // but take 14 bytes in UTF-8 and are refused here, before any parsing.
    if (bytes.size() > maxBytes)
        return std::nullopt;
    std::optional<Json> value = tryParseJson(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
    if (!value || !value->is_object())
        return std::nullopt;
    return value;
}

// A type that is not text gives an empty string instead of an exception, so the caller can treat
// it like an unknown type.
QString lanFrameType(const Json& frame)
{
    const Json& type = rows::field(frame, "t");
    return type.is_string() ? qstr(type.get<std::string>()) : QString();
}

QString lanFrameText(const Json& frame)
{
    // Written on one line, with invalid UTF-8 replaced; the default handling would throw on such a
    // text and the frame could not be sent.
    return qstr(frame.dump(-1, ' ', false, Json::error_handler_t::replace));
}

Json LanHello::toJson() const
{
    Json frame = frameOf("hello");
    frame["code"] = utf8(code);
    frame["deviceId"] = optionalText(deviceId);
    frame["name"] = utf8(name);
    frame["mode"] = utf8(mode);
    Json list = Json::array();
    for (const QString& station : stations)
        list.push_back(utf8(station));
    frame["stations"] = std::move(list);
    return frame;
}

LanHello LanHello::fromJson(const Json& frame)
{
    LanHello hello;
    hello.code = rows::textAt(frame, "code");
    hello.deviceId = rows::optionalTextAt(frame, "deviceId");
    hello.name = rows::textAt(frame, "name");
    // A hello that names no mode is taken as a cashier's.
    hello.mode = rows::optionalTextAt(frame, "mode").value_or(QStringLiteral("cashier"));
    hello.stations = rows::textList(rows::field(frame, "stations"));
    return hello;
}

// Reads the code alone, so it can be checked before the rest of the hello. Only text counts: a
// code sent as the number 1234 comes back empty.
QString LanHello::codeOf(const Json& frame)
{
    const Json& given = rows::field(frame, "code");
    return given.is_string() ? qstr(given.get<std::string>()) : QString();
}

// An empty station list means no restriction: with none named, tickets of every station are shown;
// with "grill" named, only those of "grill".
bool LanHello::showsStation(const QString& stationId) const
{
    return stations.isEmpty() || stations.contains(stationId);
}

// Filters by station only and does not look at the mode, unlike wantsTickets().
std::vector<KdsTicket> LanHello::welcomeTickets(const std::vector<KdsTicket>& tickets) const
{
    std::vector<KdsTicket> out;
    for (const KdsTicket& ticket : tickets) {
        if (showsStation(ticket.stationId))
            out.push_back(ticket);
    }
    return out;
}

// One ticket of a shown station is enough, and an empty change list wants nothing.
bool LanHello::wantsTickets(const std::vector<KdsTicket>& changed) const
{
    if (!isKitchen())
        return false;
    return std::any_of(changed.begin(), changed.end(),
                       [this](const KdsTicket& ticket) { return showsStation(ticket.stationId); });
}

// The action goes out as given; it is the reader that checks it against the known ones.
Json lanActionFrame(const QString& key, const QString& action)
{
    Json frame = frameOf("action");
    frame["key"] = utf8(key);
    frame["action"] = utf8(action);
    return frame;
}

LanAction readLanAction(const Json& frame)
{
    // The key must be there and not empty, as it names the ticket. The action is checked against
    // kLanTicketActions below, so callers get only an action from that set.
    LanAction action{required(frame, "key", "action"), rows::textAt(frame, "action")};
    if (!kLanTicketActions.contains(action.action))
        throw FormatError(QStringLiteral("the \"action\" frame names no known action: %1").arg(action.action),
                          qstr(frame.dump()));
    return action;
}

Json lanVoidFrame(const QString& orderLocalId, const QString& itemKey)
{
    Json frame = frameOf("void");
    frame["orderLocalId"] = utf8(orderLocalId);
    frame["itemKey"] = utf8(itemKey);
    return frame;
}

LanVoid readLanVoid(const Json& frame)
{
    // Both ids are needed to name one item of one order. Braced values are evaluated from left to
    // right, so when both are missing the error names orderLocalId.
    return LanVoid{required(frame, "orderLocalId", "void"), required(frame, "itemKey", "void")};
}

Json lanDoneFrame(const QString& orderLocalId)
{
    Json frame = frameOf("done");
    frame["orderLocalId"] = utf8(orderLocalId);
    return frame;
}

QString readLanDone(const Json& frame)
{
    return required(frame, "orderLocalId", "done");
}

Json lanLinkFrame(const LanLink& link)
{
    Json frame = frameOf("link");
    frame["orderLocalId"] = utf8(link.orderLocalId);
    frame["orderId"] = utf8(link.orderId);
    frame["number"] = optionalText(link.number);
    return frame;
}

// Ties the sender's own order id to another id, so neither may be missing; the number may still be
// none.
LanLink readLanLink(const Json& frame)
{
    return LanLink{required(frame, "orderLocalId", "link"), required(frame, "orderId", "link"),
                   rows::optionalTextAt(frame, "number")};
}

// The fire sits in a member of its own, which keeps its fields apart from the frame's "t".
Json lanFireFrame(const LanFire& fire)
{
    Json frame = frameOf("fire");
    frame["fire"] = fire.toJson();
    return frame;
}

LanFire readLanFire(const Json& frame, const QDateTime& now)
{
    const Json& body = rows::field(frame, "fire");
    if (!body.is_object())
        throw FormatError(QStringLiteral("the \"fire\" frame carries no fire"), qstr(frame.dump()));
    return LanFire::fromJson(body, now);
}

// Picks out the ids and the time without LanFire::fromJson, so a fire whose body that function
// refuses can still be identified. Nothing is required here, and a time that does not read becomes
// an invalid QDateTime, which the caller has to expect.
LanFireHead readLanFireHead(const Json& frame)
{
    const Json& body = rows::field(frame, "fire");
    LanFireHead head;
    head.fireId = rows::textAt(body, "fireId");
    head.orderLocalId = rows::textAt(body, "orderLocalId");
    head.at = restjson::dt(rows::field(body, "at")).value_or(QDateTime());
    return head;
}

Json lanPingFrame(const Json& id)
{
    Json frame = frameOf("ping");
    frame["id"] = id;
    return frame;
}

// The id stays raw JSON: passed on to lanPongFrame(), a number goes back as a number and a text as
// a text, so the sender can match the answer to its ping.
Json readLanPing(const Json& frame)
{
    return rows::field(frame, "id");
}

Json lanErrorFrame()
{
    Json frame = frameOf("error");
    frame["code"] = kLanCodeInvalid;
    return frame;
}

Json lanPongFrame(const Json& id)
{
    Json frame = frameOf("pong");
    frame["id"] = id;
    return frame;
}

Json lanAckFrame(const LanAck& ack)
{
    Json frame = frameOf("ack");
    frame["fireId"] = utf8(ack.fireId);
    frame["orderLocalId"] = utf8(ack.orderLocalId);
    frame["number"] = optionalText(ack.number);
    // Present only on a refusal, whereas a missing number is sent as null.
    if (ack.refused)
        frame["refused"] = utf8(*ack.refused);
    return frame;
}

LanAck readLanAck(const Json& frame)
{
    // Only the fire's id is required, since without it the answer could not be matched to a fire.
    return LanAck{required(frame, "fireId", "ack"), rows::textAt(frame, "orderLocalId"),
                  rows::optionalTextAt(frame, "number"), rows::optionalTextAt(frame, "refused")};
}

// A member added or moved here must be changed in lanWelcomeText() as well, which writes the same
// frame by hand.
Json lanWelcomeFrame(const std::optional<QString>& hubId, const QString& name, const std::vector<KdsTicket>& tickets,
                     const LanBoard& board)
{
    Json frame = frameOf("welcome");
    frame["hub"] = optionalText(hubId);
    frame["name"] = utf8(name);
    frame["tickets"] = ticketsJson(tickets);
    frame["preparing"] = entriesJson(board.preparing);
    frame["ready"] = entriesJson(board.ready);
    return frame;
}

// Takes the tickets as finished JSON text, so one dump can serve without building each ticket
// again. That text goes in unchecked and must be a complete array: "[]" for no tickets, as an
// empty string would leave "tickets" without a value and spoil the frame.
QString lanWelcomeText(const std::optional<QString>& hubId, const QString& name, const std::string& ticketsArray,
                       const Json& preparing, const Json& ready)
{
    const auto dump = [](const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); };
    // The members in lanWelcomeFrame's order.
    std::string text = R"({"t":"welcome","hub":)";
    // Makes room for the tickets in one step. The 256 is only slack for the other members; a
    // longer board makes the string grow as usual.
    text.reserve(ticketsArray.size() + 256);
    text += dump(optionalText(hubId));
    text += R"(,"name":)";
    text += dump(Json(utf8(name)));
    text += R"(,"tickets":)";
    text += ticketsArray;
    text += R"(,"preparing":)";
    text += dump(preparing);
    text += R"(,"ready":)";
    text += dump(ready);
    text += '}';
    return qstr(text);
}

LanWelcome readLanWelcome(const Json& frame, const QDateTime& now)
{
    LanWelcome welcome;
    welcome.hub = rows::optionalTextAt(frame, "hub");
    welcome.name = rows::textAt(frame, "name");
    welcome.tickets = ticketsOf(rows::field(frame, "tickets"), now);
    // The board's two lists lie directly in the welcome frame, as they do in a board frame, so the
    // same reader serves both.
    welcome.board = readLanBoard(frame);
    return welcome;
}

Json lanTicketsFrame(const std::vector<KdsTicket>& tickets)
{
    Json frame = frameOf("tickets");
    frame["tickets"] = ticketsJson(tickets);
    return frame;
}

LanTicketList readLanTickets(const Json& frame, const QDateTime& now)
{
    return ticketsOf(rows::field(frame, "tickets"), now);
}

Json lanBoardFrame(const LanBoard& board)
{
    Json frame = frameOf("board");
    frame["preparing"] = entriesJson(board.preparing);
    frame["ready"] = entriesJson(board.ready);
    return frame;
}

// A missing or malformed list reads as empty, so a board frame with only "ready" gives a board
// with nothing in preparation.
LanBoard readLanBoard(const Json& frame)
{
    return LanBoard{entriesOf(rows::field(frame, "preparing")), entriesOf(rows::field(frame, "ready"))};
}

Json lanReadyFrame(const ReadyNotice& notice)
{
    Json frame = frameOf("ready");
    frame["orderLocalId"] = utf8(notice.orderLocalId);
    frame["number"] = optionalText(notice.number);
    frame["tableName"] = optionalText(notice.tableName);
    return frame;
}

// The order's id is required; number and table name may be null, as lanReadyFrame() sends them
// when the order has none.
ReadyNotice readLanReady(const Json& frame)
{
    return ReadyNotice{required(frame, "orderLocalId", "ready"), rows::optionalTextAt(frame, "number"),
                       rows::optionalTextAt(frame, "tableName")};
}

} // namespace pos
