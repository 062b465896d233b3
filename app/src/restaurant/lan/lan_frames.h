#pragma once

#include "core/json.h"
#include "restaurant/kds_ticket.h"
#include "restaurant/lan/kitchen_fire.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// The kitchen hub's wire format: JSON objects, one per WebSocket text frame,
// each naming itself in "t" first, the other fields in a fixed order; a field
// that is absent is written as JSON null. Builders write a frame; readers
// take a frame read by readLanFrame and give its fields or throw a
// FormatError naming the frame (the socket's handler catches it: a frame
// that does not read is dropped and reported, never the link).
namespace pos {

inline constexpr quint16 kLanPort = 8766;
// What the hub's plain HTTP answer names itself.
inline constexpr char kLanServiceName[] = "tavlo-one-kitchen-hub";
// The error frame's code and the close code of a refused hello.
inline constexpr char kLanCodeInvalid[] = "lan.code_invalid";
inline constexpr int kLanUnauthorizedCloseCode = 4401;
// Why the hub refused a fire (an "ack" with "refused"): it does not read as
// a fire the kitchen can make, or the hub holds as much as it takes.
inline constexpr char kLanFireInvalid[] = "lan.fire_invalid";
inline constexpr char kLanHubFull[] = "lan.hub_full";
// A client's frames stay within kLanClientFrameMaxBytes (a fire of a large
// order fits many times over); the hub's within kLanHubFrameMaxBytes (a
// welcome with a busy day's tickets). Each end refuses more.
inline constexpr qint64 kLanClientFrameMaxBytes = 256 * 1024;
inline constexpr qint64 kLanHubFrameMaxBytes = 16 * 1024 * 1024;

// The ticket actions a kitchen client sends in "action".
inline const QStringList kLanTicketActions{QStringLiteral("start"), QStringLiteral("ready"), QStringLiteral("bump"),
                                           QStringLiteral("recall"), QStringLiteral("priority")};

// The JSON object a frame's text holds; none when the text is longer than
// maxBytes in UTF-8, is not JSON (nesting beyond kJsonMaxDepth included) or
// is not an object.
std::optional<Json> readLanFrame(const QString& text, qint64 maxBytes);
// The frame's "t" when it is a text, else empty.
QString lanFrameType(const Json& frame);
// The frame as the text that goes on the wire.
QString lanFrameText(const Json& frame);

// The hello a client sends first after every connect.
struct LanHello {
    QString code;
    std::optional<QString> deviceId; // none when the device is not paired
    QString name;
    QString mode = QStringLiteral("cashier");
    QStringList stations; // empty: every station

    Json toJson() const;
    // Lenient: a missing or null field takes its default; the stations'
    // non-text elements are kept as their text.
    static LanHello fromJson(const Json& frame);
    // Whether a device with this hello shows the station (an empty list
    // shows every station).
    bool showsStation(const QString& stationId) const;
    // The network code a hello carries, for the hub's check: only a text is
    // a code (a number that reads the same is not), else empty.
    static QString codeOf(const Json& frame);
    bool isKitchen() const { return mode == QLatin1String("kitchen"); }
    // The tickets its welcome carries: those of its stations, in order.
    std::vector<KdsTicket> welcomeTickets(const std::vector<KdsTicket>& tickets) const;
    // Whether a "tickets" frame of these changed tickets goes to it: a
    // kitchen client showing the station of at least one of them (it then
    // gets them all).
    bool wantsTickets(const std::vector<KdsTicket>& changed) const;
};

// Client → hub.
struct LanAction {
    QString key;    // the ticket's key
    QString action; // one of kLanTicketActions
};
Json lanActionFrame(const QString& key, const QString& action);
// FormatError for a missing key or an action not in kLanTicketActions.
LanAction readLanAction(const Json& frame);

struct LanVoid {
    QString orderLocalId;
    QString itemKey;
};
Json lanVoidFrame(const QString& orderLocalId, const QString& itemKey);
LanVoid readLanVoid(const Json& frame); // FormatError without an order or an item

Json lanDoneFrame(const QString& orderLocalId);
QString readLanDone(const Json& frame); // the order's local id; FormatError without one

struct LanLink {
    QString orderLocalId;
    QString orderId;
    std::optional<QString> number;
};
Json lanLinkFrame(const LanLink& link);
LanLink readLanLink(const Json& frame); // FormatError without the order's local or server id

Json lanFireFrame(const LanFire& fire);
// The fire's body; FormatError when "fire" is not an object or lacks its
// fire id or order id, TypeError for a field of the wrong kind (nothing of
// a fire that does not read is taken).
LanFire readLanFire(const Json& frame, const QDateTime& now);

// What a kept "fire" frame says of itself without reading it whole (one an
// older build kept may no longer read as a fire): its fire id and order's
// local id (empty when missing) and the time it was made (invalid when
// missing).
struct LanFireHead {
    QString fireId;
    QString orderLocalId;
    QDateTime at;
};
LanFireHead readLanFireHead(const Json& frame);

Json lanPingFrame(const Json& id);
// The ping's "id", whatever it is (the pong gives it back); null without one.
Json readLanPing(const Json& frame);

// Hub → client.
Json lanErrorFrame(); // {"t": "error", "code": "lan.code_invalid"}
Json lanPongFrame(const Json& id);

struct LanAck {
    QString fireId;
    QString orderLocalId;
    std::optional<QString> number;
    // Set when the hub did not take the fire: kLanFireInvalid or kLanHubFull.
    // The device drops the fire (sending it again changes nothing) and says why.
    std::optional<QString> refused = {};
};
// "refused" follows "number" only in a refusal.
Json lanAckFrame(const LanAck& ack);
LanAck readLanAck(const Json& frame); // FormatError without the fire's id

// Tickets read from a frame. An element that is not an object is skipped,
// and so is a ticket that does not read (counted in `unreadable`): one bad
// ticket never costs the others.
struct LanTicketList {
    std::vector<KdsTicket> tickets;
    int unreadable = 0;
};

// The ready board's two lists.
struct LanBoard {
    std::vector<BoardEntry> preparing;
    std::vector<BoardEntry> ready;
};

struct LanWelcome {
    std::optional<QString> hub; // the hub device's id
    QString name;               // the hub device's name
    LanTicketList tickets;
    LanBoard board;
};
// tickets: the hub's tickets already filtered for the client's stations.
Json lanWelcomeFrame(const std::optional<QString>& hubId, const QString& name, const std::vector<KdsTicket>& tickets,
                     const LanBoard& board);
// The same frame's text, its tickets given as a JSON array text already
// made (KitchenState::ticketsText) and its board lists as JSON arrays.
QString lanWelcomeText(const std::optional<QString>& hubId, const QString& name, const std::string& ticketsArray,
                       const Json& preparing, const Json& ready);
LanWelcome readLanWelcome(const Json& frame, const QDateTime& now);

// Every ticket changed by one hub change, in the change's order.
Json lanTicketsFrame(const std::vector<KdsTicket>& tickets);
LanTicketList readLanTickets(const Json& frame, const QDateTime& now);

Json lanBoardFrame(const LanBoard& board);
LanBoard readLanBoard(const Json& frame);

Json lanReadyFrame(const ReadyNotice& notice);
ReadyNotice readLanReady(const Json& frame); // FormatError without the order's local id

} // namespace pos
