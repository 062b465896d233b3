#pragma once

#include "core/dec.h"
#include "core/json.h"
#include "restaurant/order_type.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>
#include <vector>

namespace pos {

// A component of a combo on a kitchen ticket (the side, the drink), named in
// both languages.
struct KdsComboPart {
    QString nameAr = {};
    std::optional<QString> nameEn = {};

    bool operator==(const KdsComboPart&) const = default;

    // "nameAr", "nameEn".
    Json toJson() const;
    // Lenient: "nameAr" (else "name_ar"), "nameEn" (else "name_en").
    static KdsComboPart fromJson(const Json& json);
};

// Writes an item's "modifiersEn" and "combo" into `out`, each only when it
// holds something, so a device that does not know them reads the item as
// before (a fire's item and a ticket's item alike).
void putEnglishAndCombo(Json& out, const QStringList& modifiersEn, const std::vector<KdsComboPart>& combo);

// One item on a kitchen ticket.
struct KdsItem {
    // The order item's key, or the back office's item id.
    QString id = {};
    QString nameAr = {};
    std::optional<QString> nameEn = {};
    Dec qty = Dec::one();
    // Modifier lines as the kitchen reads them.
    QStringList modifiers = {};
    std::optional<QString> notes = {};
    std::optional<int> seat = {};
    // "fired", "ready" or "void".
    QString status = QStringLiteral("fired");
    // The modifier lines in English, one for each line above, when the
    // sender knew them; empty from senders that did not.
    QStringList modifiersEn = {};
    // The combo's chosen components, in the order chosen.
    std::vector<KdsComboPart> combo = {};

    bool isVoid() const;
    bool operator==(const KdsItem&) const = default;

    // The modifier lines in a display's language: the English ones where
    // given (an empty one shows its Arabic line), else the Arabic ones.
    QStringList modifierLines(bool arabic) const;

    // "id", "nameAr", "nameEn", "qty" (decimal text), "modifiers", "notes",
    // "seat", "status", then "modifiersEn" and "combo" only when they hold
    // something (a reader that does not know them reads the item as before).
    Json toJson() const;
    // Reads "id" (else "key") and "nameAr" (else "name_ar"); a modifier given
    // as an object shows its "nameAr", and its "nameEn" in "modifiersEn";
    // empty modifier lines are dropped. "modifiersEn", when given, holds the
    // English lines. "combo" is a list of parts; parts without a name are
    // dropped. FormatError when "qty" is no decimal (a blank text reads 0),
    // TypeError when "modifiers", "modifiersEn" or "combo" is not a list.
    static KdsItem fromJson(const Json& json);
};

// The fields a copy of a ticket may take; an empty one keeps the ticket's.
struct KdsTicketChanges {
    std::optional<QString> status = {};
    std::optional<QDateTime> readyAt = {};
    // Makes readyAt empty whatever readyAt above says.
    bool clearReady = false;
    std::optional<bool> priority = {};
    std::optional<QString> serverId = {};
    std::optional<QString> orderId = {};
    std::optional<QString> number = {};
    std::optional<std::vector<KdsItem>> items = {};
};

// One kitchen ticket: the items of one order for one station and one course.
// An immutable value; a change makes a copy (copyWith).
//
// Status: "new", "preparing", "ready", "bumped" or "recalled".
struct KdsTicket {
    // Tickets the hub makes: order local id, station id, course and fire id
    // joined by "|". Tickets from the back office: its ticket id.
    QString key = {};
    std::optional<QString> serverId = {};
    QString stationId = {};
    std::optional<QString> orderId = {};
    // The order's local id, or "srv:" and the server order id for orders the
    // hub only knows from the back office.
    std::optional<QString> orderLocalId = {};
    std::optional<QString> number = {};
    OrderType type = OrderType::takeaway;
    std::optional<QString> tableName = {};
    int course = 1;
    QString status = QStringLiteral("new");
    bool priority = false;
    QDateTime firedAt = {};
    std::optional<QDateTime> readyAt = {};
    std::vector<KdsItem> items = {};
    std::optional<QString> notes = {};
    // Who fired it: the cashier's name and the device's role.
    std::optional<QString> source = {};
    // The same with the role in English, when the sender gave it.
    std::optional<QString> sourceEn = {};

    bool operator==(const KdsTicket&) const = default;

    // Who fired it, in a display's language (the Arabic form when there is
    // no English one).
    std::optional<QString> sourceIn(bool arabic) const;

    KdsTicket copyWith(const KdsTicketChanges& changes) const;

    // "key", "serverId", "stationId", "orderId", "orderLocalId", "number",
    // "type", "tableName", "course", "status", "priority", "firedAt",
    // "readyAt", "notes", "source", "items", then "sourceEn" only when there
    // is one; times as UTC with milliseconds.
    Json toJson() const;
    // Reads the ticket's own form leniently. A missing or unreadable
    // "firedAt" takes `now`. TypeError when "items" is not a list; the item
    // reader's errors pass through.
    static KdsTicket fromJson(const Json& json, const QDateTime& now);
    // A ticket of the back office's kitchen feed or live events: either
    // {"ticket", "order", "ageSec", "items"} or the ticket's fields at the
    // top level. firedAt is `now` less "ageSec" whole seconds when given,
    // else the ticket's "firedAt", else `now`. TypeError when "ageSec" is not
    // a number, FormatError when it is beyond any real age.
    static KdsTicket fromServer(const Json& json, const QDateTime& now);
};

// One order on the ready board.
struct BoardEntry {
    // The order's id; on the hub's board its local id.
    QString key = {};
    QString number = {};
    // "fired" while in preparation, "ready" once ready.
    QString status = {};
    std::optional<QDateTime> readyAt = {};

    bool operator==(const BoardEntry&) const = default;

    // "key", "number", "status", "readyAt".
    Json toJson() const;
    // Reads "id" (else "key"), "number", "status", "readyAt".
    static BoardEntry fromJson(const Json& json);
};

// An order-ready notice kept by ordering devices (newest first, at most 20).
struct ReadyNotice {
    QString orderLocalId = {};
    std::optional<QString> number = {};
    std::optional<QString> tableName = {};

    bool operator==(const ReadyNotice&) const = default;
};

// How urgent a ticket is on the kitchen display.
enum class TicketTone { ok, late, critical, ready };

// "ready" for a ready ticket; otherwise critical from one and a half times
// the target, late from the target, else ok.
TicketTone ticketTone(std::chrono::milliseconds age, const QString& status, int targetMinutes);

// The age as "m:ss" below an hour, else "h:mm:ss"; a negative age reads 0:00.
QString ticketClock(std::chrono::milliseconds age);

} // namespace pos
