/*
 * Pins down how the kitchen's records read from and write to JSON: display tickets and their
 * items, board entries, stations and routes, and the fires sent over the LAN, along with the tone
 * and clock text worked out from a ticket's age. The tests parse a short literal or fill a record
 * by hand, then compare fields, the whole dumped text or the type of error thrown. Comparing whole
 * dumps makes key order, null keys and number spelling part of the contract, and reading a dump
 * back checks the other direction. Readers that need the current time get it as an argument, so
 * the fixed instant kNow shows where a fallback was used. No test depends on another having run.
 */
#include "restaurant/kds_ticket.h"
#include "restaurant/kitchen_station.h"
#include "restaurant/lan/kitchen_fire.h"
#include "restaurant/rest_item.h"

#include "core/errors.h"
#include "core/json_read.h"

#include <gtest/gtest.h>

namespace pos {
namespace {

using namespace std::chrono_literals;

// Goes through parseJson rather than the library's own parse call, so the records are handed the
// tree that the project's reader makes.
Json js(const char* text)
{
    return parseJson(text, QStringLiteral("test"));
}

// toUTC keeps the instant and changes only how it is expressed. Qt gives an invalid QDateTime for
// a text it cannot read, not an error, so a mistyped literal here would show up only as a failed
// comparison.
QDateTime utc(const char* iso)
{
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODateWithMs).toUTC();
}

// Stands in for the current time. A field equal to it was filled from the reader's argument, not
// from the JSON.
const QDateTime kNow = QDateTime::fromString(QStringLiteral("2026-03-01T12:00:00Z"), Qt::ISODate);

// An empty object is a readable ticket: the course is 1, the status "new", the type takeaway. Only
// the firing time comes from outside the record, from the time passed in.
TEST(KdsTicketRecord, EmptyMapTakesTheDefaults)
{
    const KdsTicket t = KdsTicket::fromJson(Json::object(), kNow);
    EXPECT_EQ(t.key, QString());
    EXPECT_EQ(t.stationId, QString());
    EXPECT_EQ(t.course, 1);
    EXPECT_EQ(t.status, QStringLiteral("new"));
    EXPECT_FALSE(t.priority);
    EXPECT_EQ(t.firedAt, kNow);
    EXPECT_EQ(t.type, OrderType::takeaway);
    EXPECT_TRUE(t.items.empty());
    // The optionals are joined into one condition, so a failure here says that one of them is set
    // but not which.
    EXPECT_FALSE(t.serverId || t.orderId || t.orderLocalId || t.number || t.tableName || t.readyAt || t.notes
                 || t.source);
}

// A poor course or number does not cost the kitchen the ticket. A course of "3" reads as 3, 2.9 is
// cut to 2 rather than rounded to 3, and "soon" or null falls back to 1. A number given as JSON 12
// becomes the text "12", while an empty text counts as none.
TEST(KdsTicketRecord, CourseAndTextsReadLeniently)
{
    struct Case {
        const char* name;
        const char* json;
        int course;
        std::optional<QString> number;
    };
    const Case cases[] = {
        {"course_text", R"({"course":"3"})", 3, std::nullopt},
        {"course_not_a_number", R"({"course":"soon"})", 1, std::nullopt},
        {"course_fraction", R"({"course":2.9})", 2, std::nullopt},
        {"course_null", R"({"course":null})", 1, std::nullopt},
        {"number_empty_is_none", R"({"number":""})", 1, std::nullopt},
        {"number_as_json_number", R"({"number":12})", 1, QStringLiteral("12")},
    };
    for (const Case& c : cases) {
        // The rows share the same two checks, so the trace is what tells which one failed.
        SCOPED_TRACE(c.name);
        const KdsTicket t = KdsTicket::fromJson(js(c.json), kNow);
        EXPECT_EQ(t.course, c.course);
        EXPECT_EQ(t.number, c.number);
    }
}

// Expects absent values to be written as null instead of being left out, and the quantity as the
// text "1.5" instead of a JSON number. The item's "fired" status is never set here, so it shows
// the record's default.
TEST(KdsTicketRecord, WritesEveryKeyInOrderAndReadsItselfBack)
{
    KdsTicket t;
    t.key = QStringLiteral("o1|grill|2|f1");
    t.stationId = QStringLiteral("grill");
    t.orderLocalId = QStringLiteral("o1");
    t.number = QStringLiteral("7");
    t.type = OrderType::dineIn;
    t.tableName = QStringLiteral("T4");
    t.course = 2;
    t.status = QStringLiteral("ready");
    t.priority = true;
    t.firedAt = utc("2026-03-01T11:50:00.250Z");
    // Given without a fraction, yet expected in the dump as 11:59:00.000Z: written times carry
    // three digits of milliseconds.
    t.readyAt = utc("2026-03-01T11:59:00Z");
    KdsItem item;
    item.id = QStringLiteral("k1");
    item.nameAr = QStringLiteral("برجر");
    item.qty = Dec::parse("1.5");
    item.modifiers = {QStringLiteral("بدون بصل")};
    item.seat = 2;
    t.items = {item};

    const Json json = t.toJson();
    EXPECT_EQ(json.dump(),
              R"({"key":"o1|grill|2|f1","serverId":null,"stationId":"grill","orderId":null,"orderLocalId":"o1",)"
              R"("number":"7","type":"dine_in","tableName":"T4","course":2,"status":"ready","priority":true,)"
              R"("firedAt":"2026-03-01T11:50:00.250Z","readyAt":"2026-03-01T11:59:00.000Z","notes":null,"source":null,)"
              R"("items":[{"id":"k1","nameAr":"برجر","nameEn":null,"qty":"1.5","modifiers":["بدون بصل"],)"
              R"("notes":null,"seat":2,"status":"fired"}]})");
    // Read with a clock three days ahead, so the records would differ if the reader took firedAt
    // from its argument although the JSON has one.
    EXPECT_EQ(KdsTicket::fromJson(json, kNow.addDays(3)), t);
}

TEST(KdsTicketRecord, TimesWithOffsetsAreInstantsAndUnreadableOnesAreNone)
{
    // 15:00 at +03:00 is 12:00 UTC, and the ticket must hold that instant. A ready time that
    // cannot be read becomes none, which leaves the ticket not ready.
    const KdsTicket t = KdsTicket::fromJson(
        js(R"({"firedAt":"2026-03-01T15:00:00+03:00","readyAt":"yesterday"})"), kNow);
    EXPECT_EQ(t.firedAt, utc("2026-03-01T12:00:00Z"));
    EXPECT_FALSE(t.readyAt);
    // The firing time has no "none" to fall back to, so an unreadable one takes the time passed
    // in, just as a missing one does.
    EXPECT_EQ(KdsTicket::fromJson(js(R"({"firedAt":"soon"})"), kNow).firedAt, kNow);
    EXPECT_EQ(t.toJson()["firedAt"], "2026-03-01T12:00:00.000Z");
    // Finer fractions from other writers read to the millisecond.
    const KdsTicket fine = KdsTicket::fromJson(js(R"({"firedAt":"2026-03-01T12:00:00.123456Z"})"), kNow);
    // The extra digits are dropped: .123456 is written back as .123.
    EXPECT_EQ(fine.toJson()["firedAt"], "2026-03-01T12:00:00.123Z");
}

// The leniency shown for courses and times ends at the items. A list of the wrong kind is a
// TypeError and a quantity that is no number a FormatError, and a single bad item refuses the
// whole ticket.
TEST(KdsTicketRecord, UnreadableTicketIsRefusedWithAnError)
{
    EXPECT_THROW(KdsTicket::fromJson(js(R"({"items":{"id":"x"}})"), kNow), TypeError);
    EXPECT_THROW(KdsTicket::fromJson(js(R"({"items":[{"qty":"two"}]})"), kNow), FormatError);
}

TEST(KdsTicketRecord, CopyWithReplacesOnlyWhatIsGiven)
{
    KdsTicket t;
    t.key = QStringLiteral("k");
    t.number = QStringLiteral("3");
    t.readyAt = kNow;
    // A value left out of the change means "keep", so emptying readyAt needs a flag of its own.
    // The flag wins even when a new time is given beside it.
    const KdsTicket cleared = t.copyWith({.readyAt = kNow.addSecs(5), .clearReady = true});
    EXPECT_FALSE(cleared.readyAt);
    const KdsTicket changed = t.copyWith({.status = QStringLiteral("bumped"), .priority = true});
    EXPECT_EQ(changed.status, QStringLiteral("bumped"));
    EXPECT_TRUE(changed.priority);
    EXPECT_EQ(changed.number, QStringLiteral("3"));
    // Neither the number nor the ready time was named in the change, so both must come through as
    // they were.
    EXPECT_EQ(changed.readyAt, kNow);
}

// Fields may come under a second spelling, such as key for id or name_ar for nameAr. An item that
// gives no quantity counts as one, and one that gives no status as "fired".
TEST(KdsItemRecord, ReadsTwinKeysModifiersAndQuantities)
{
    const KdsItem item = KdsItem::fromJson(js(R"({"key":"k9","name_ar":"شاي"})"));
    EXPECT_EQ(item.id, QStringLiteral("k9"));
    EXPECT_EQ(item.nameAr, QStringLiteral("شاي"));
    EXPECT_EQ(item.qty, Dec::one());
    EXPECT_EQ(item.status, QStringLiteral("fired"));
    EXPECT_FALSE(item.isVoid());

    // Five modifiers go in and three lines come out. The one with only an English name and the
    // empty text are dropped, the one with both names gives its Arabic name, and the plain number
    // 3 becomes the text "3". With both id and key present, id wins.
    const KdsItem mods = KdsItem::fromJson(
        js(R"({"id":"a","key":"b","modifiers":[{"nameEn":"Cheese"},"",{"nameAr":"جبن","nameEn":"Cheese"},"Extra",3],"qty":2})"));
    EXPECT_EQ(mods.id, QStringLiteral("a"));
    EXPECT_EQ(mods.modifiers, (QStringList{QStringLiteral("جبن"), QStringLiteral("Extra"), QStringLiteral("3")}));
    EXPECT_EQ(mods.qty, Dec::fromInt(2));
    // A blank quantity is zero, unlike a missing one, which is one.
    EXPECT_EQ(KdsItem::fromJson(js(R"({"qty":" "})")).qty, Dec::zero());
    EXPECT_TRUE(KdsItem::fromJson(js(R"({"status":"void"})")).isVoid());

    // A fraction is accepted only as text: "1.5" reads in the ticket test above, while the JSON
    // number 1.5 is refused here. Whole JSON numbers such as 2 are read.
    for (const char* bad : {R"({"qty":1.5})", R"({"qty":"abc"})", R"({"qty":[1]})"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(KdsItem::fromJson(js(bad)), FormatError);
    }
    EXPECT_THROW(KdsItem::fromJson(js(R"({"modifiers":"salt"})")), TypeError);
}

TEST(KdsTicketFromServer, ReadsNestedOrFlatForms)
{
    // The nested form spreads a ticket over three places: its own fields under ticket, the order's
    // number, table, type and notes under order, and the age and items beside them. The server's
    // id serves both as the key and as serverId.
    const KdsTicket nested = KdsTicket::fromServer(
        js(R"({"ticket":{"id":"t1","stationId":"grill","course":"2","status":"preparing","priority":true},)"
           R"("order":{"id":"srv-o","localId":"o1","number":"5","type":"dine_in","tableName":"T1","notes":"hot"},)"
           R"("ageSec":90,"items":[{"id":"i1","nameAr":"كبسة"}]})"),
        kNow);
    EXPECT_EQ(nested.key, QStringLiteral("t1"));
    EXPECT_EQ(nested.serverId, QStringLiteral("t1"));
    EXPECT_EQ(nested.orderId, QStringLiteral("srv-o"));
    EXPECT_EQ(nested.orderLocalId, QStringLiteral("o1"));
    EXPECT_EQ(nested.number, QStringLiteral("5"));
    EXPECT_EQ(nested.type, OrderType::dineIn);
    EXPECT_EQ(nested.tableName, QStringLiteral("T1"));
    EXPECT_EQ(nested.notes, QStringLiteral("hot"));
    EXPECT_EQ(nested.course, 2);
    EXPECT_EQ(nested.status, QStringLiteral("preparing"));
    EXPECT_TRUE(nested.priority);
    // No firing time was sent, so it is counted back from the age: 12:00:00 less 90 seconds is
    // 11:58:30.
    EXPECT_EQ(nested.firedAt, utc("2026-03-01T11:58:30Z"));
    ASSERT_EQ(nested.items.size(), 1u);
    EXPECT_FALSE(nested.source);

    // In the flat form the ticket's fields stand at the top level and the order id comes from
    // orderId. An order that is not an object is passed over, not refused, so the number, table
    // and notes stay none. With neither age nor firing time, the ticket counts as fired now.
    const KdsTicket flat =
        KdsTicket::fromServer(js(R"({"id":"t2","orderId":"srv-9","stationId":"bar","order":"not an object"})"), kNow);
    EXPECT_EQ(flat.key, QStringLiteral("t2"));
    EXPECT_EQ(flat.orderId, QStringLiteral("srv-9"));
    EXPECT_EQ(flat.firedAt, kNow);
    EXPECT_EQ(flat.status, QStringLiteral("new"));
    EXPECT_EQ(flat.type, OrderType::takeaway);
    EXPECT_FALSE(flat.orderLocalId || flat.number || flat.tableName || flat.notes);

    // A firing time in the ticket is used as it stands. With no order id anywhere, orderId stays
    // none.
    const KdsTicket stamped =
        KdsTicket::fromServer(js(R"({"ticket":{"id":"t3","firedAt":"2026-03-01T10:00:00Z"}})"), kNow);
    EXPECT_EQ(stamped.firedAt, utc("2026-03-01T10:00:00Z"));
    EXPECT_FALSE(stamped.orderId);
}

// The age is read strictly, unlike the course: the text "90" is a TypeError, and 1e300, far beyond
// what a count of seconds can hold, a FormatError. A fraction is cut, so 59.9 seconds puts the
// firing 59 seconds back.
TEST(KdsTicketFromServer, AgeThatIsNoNumberRefusesTheTicket)
{
    EXPECT_THROW(KdsTicket::fromServer(js(R"({"id":"t","ageSec":"90"})"), kNow), TypeError);
    EXPECT_THROW(KdsTicket::fromServer(js(R"({"id":"t","ageSec":1e300})"), kNow), FormatError);
    EXPECT_EQ(KdsTicket::fromServer(js(R"({"id":"t","ageSec":59.9})"), kNow).firedAt, kNow.addSecs(-59));
}

// Here too id wins over key, and the JSON number 4 becomes the text "4". An empty object still
// writes its four keys, with empty texts for three of them and null for the ready time.
TEST(BoardEntryRecord, ReadsIdOrKeyAndWritesItsFourKeys)
{
    const BoardEntry e = BoardEntry::fromJson(js(R"({"key":"o1","number":4,"status":"ready","readyAt":"2026-03-01T12:00:00Z"})"));
    EXPECT_EQ(e.key, QStringLiteral("o1"));
    EXPECT_EQ(e.number, QStringLiteral("4"));
    EXPECT_EQ(e.toJson().dump(), R"({"key":"o1","number":"4","status":"ready","readyAt":"2026-03-01T12:00:00.000Z"})");
    EXPECT_EQ(BoardEntry::fromJson(js(R"({"id":"a","key":"b"})")).key, QStringLiteral("a"));
    EXPECT_EQ(BoardEntry::fromJson(Json::object()).toJson().dump(), R"({"key":"","number":"","status":"","readyAt":null})");
}

// Stations and routes are read from snake_case keys but written in camelCase. The target "15"
// turns into a number, and the order type 1 into a text.
TEST(KitchenStationRecord, SnakeKeysAndDefaults)
{
    const KitchenStation s = KitchenStation::fromJson(js(R"({"id":"s1","target_minutes":"15"})"));
    EXPECT_EQ(s.kind, QStringLiteral("prep"));
    EXPECT_EQ(s.targetMinutes, 15);
    EXPECT_EQ(s.sort, 0);
    EXPECT_EQ(s.toJson().dump(),
              R"({"id":"s1","nameAr":"","nameEn":null,"kind":"prep","targetMinutes":15,"sort":0,"deviceId":null})");
    const StationRoute r = StationRoute::fromJson(js(R"({"station_id":"s1","orderTypes":[1,"dine_in"]})"));
    EXPECT_EQ(r.orderTypes, (QStringList{QStringLiteral("1"), QStringLiteral("dine_in")}));
    EXPECT_EQ(r.toJson().dump(),
              R"({"stationId":"s1","categoryId":null,"productId":null,"orderTypes":["1","dine_in"],"brandId":null})");
}

// With a target of 12 minutes a ticket is late from 720 seconds and critical from 1080, one and a
// half times the target. Both limits belong to the later tone, and 1079999 ms is still late, so
// the age must not be rounded to seconds first. A ready ticket ignores its age, while bumped and
// recalled ones are timed like the rest. A target of 0 makes a ticket critical at once, and a
// negative age is ok.
TEST(TicketTone, FollowsTheTargetAndReadiness)
{
    struct Case {
        std::chrono::milliseconds age;
        const char* status;
        int target;
        TicketTone tone;
    };
    const Case cases[] = {
        {719s, "new", 12, TicketTone::ok},
        {720s, "new", 12, TicketTone::late},
        {1079s, "preparing", 12, TicketTone::late},
        {1080s, "preparing", 12, TicketTone::critical},
        {1079999ms, "new", 12, TicketTone::late},
        {100000s, "ready", 12, TicketTone::ready},
        {0s, "new", 0, TicketTone::critical},
        {-30s, "new", 12, TicketTone::ok},
        {2000s, "bumped", 12, TicketTone::critical},
        {800s, "recalled", 12, TicketTone::late},
    };
    for (const Case& c : cases) {
        // The age is traced in milliseconds, so the 720s row appears as 720000.
        SCOPED_TRACE(c.age.count());
        EXPECT_EQ(ticketTone(c.age, QString::fromLatin1(c.status), c.target), c.tone);
    }
}

// The hours part appears only from 3600 seconds on, and the minutes are then padded to two digits:
// 3909 seconds is 1 hour, 5 minutes and 9 seconds, "1:05:09". Part seconds are cut, so 59999 ms
// shows 0:59, and an age below zero shows 0:00.
TEST(TicketClock, ShowsMinutesOrHours)
{
    const std::pair<std::chrono::milliseconds, const char*> cases[] = {
        {0s, "0:00"}, {59s, "0:59"}, {7s, "0:07"}, {750s, "12:30"}, {3599s, "59:59"},
        {3600s, "1:00:00"}, {3909s, "1:05:09"}, {-5s, "0:00"}, {59999ms, "0:59"},
    };
    for (const auto& [age, text] : cases)
        EXPECT_EQ(ticketClock(age), QString::fromLatin1(text)) << age.count();
}

// A fire keeps an item's quantity as text, where a ticket's item holds a Dec. The Arabic name is
// not optional, so an unset one is written as an empty text while the English name is written as
// null.
TEST(LanFireRecord, WritesInOrderAndReadsBack)
{
    LanFire fire;
    fire.fireId = QStringLiteral("f-1");
    fire.orderLocalId = QStringLiteral("o-1");
    fire.type = OrderType::dineIn;
    fire.source = QStringLiteral("سارة · كاشير");
    fire.at = utc("2026-03-01T11:00:00.125Z");
    LanFireItem item;
    item.key = QStringLiteral("k1");
    item.productId = QStringLiteral("p1");
    item.qty = QStringLiteral("2");
    item.seat = 3;
    item.course = 2;
    fire.items = {item};
    const Json json = fire.toJson();
    EXPECT_EQ(json.dump(),
              R"({"fireId":"f-1","orderLocalId":"o-1","orderId":null,"number":null,"type":"dine_in","tableName":null,)"
              R"("notes":null,"source":"سارة · كاشير","at":"2026-03-01T11:00:00.125Z","items":[{"key":"k1",)"
              R"("productId":"p1","categoryId":null,"nameAr":"","nameEn":null,"qty":"2","modifiers":[],"notes":null,)"
              R"("seat":3,"course":2}]})");
    EXPECT_EQ(LanFire::fromJson(json, kNow), fire);
}

// An entry that is no object, the 7 here, is skipped, so three entries give two items. The numbers
// are cut or defaulted: a seat of 2.7 becomes 2, and a missing or null course becomes 1.
TEST(LanFireRecord, DefaultsOfAMinimalFire)
{
    const LanFire fire = LanFire::fromJson(
        js(R"({"fireId":"f","orderLocalId":"o","type":null,"items":[{"seat":2.7},7,{"key":5,"course":null}]})"), kNow);
    EXPECT_EQ(fire.at, kNow);
    EXPECT_EQ(fire.type, OrderType::takeaway);
    ASSERT_EQ(fire.items.size(), 2u);
    // A missing key reads as the text "null", not as an empty text. The number 5 below likewise
    // becomes the text "5".
    EXPECT_EQ(fire.items[0].key, QStringLiteral("null"));
    EXPECT_EQ(fire.items[0].qty, QStringLiteral("1"));
    EXPECT_EQ(fire.items[0].seat, 2);
    EXPECT_EQ(fire.items[0].course, 1);
    EXPECT_EQ(fire.items[1].key, QStringLiteral("5"));
    EXPECT_EQ(fire.items[1].course, 1);
}

TEST(LanFireRecord, RefusesWhatItCannotRead)
{
    // Two tables, one for each error type. FormatError covers an id that is missing, null or empty
    // and a number out of range, such as a course of 1e12, which no 32-bit int can hold.
    struct Case {
        const char* name;
        const char* json;
    };
    // A fire that cannot be told apart or tied to its order is refused.
    const Case format[] = {
        {"no_fire_id", R"({"orderLocalId":"o"})"},
        {"null_fire_id", R"({"fireId":null,"orderLocalId":"o"})"},
        {"empty_fire_id", R"({"fireId":"","orderLocalId":"o"})"},
        {"no_order", R"({"fireId":"f"})"},
        {"course_beyond_int", R"({"fireId":"f","orderLocalId":"o","items":[{"course":1e12}]})"},
    };
    for (const Case& c : format) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(LanFire::fromJson(js(c.json), kNow), FormatError);
    }
    // A value of the wrong JSON kind is a TypeError, and fires are stricter here than tickets: a
    // course of "2" is refused although a ticket reads "3", and a number in the combo list is
    // refused although a ticket's item drops it.
    const Case type[] = {
        {"order_id_number", R"({"fireId":"f","orderLocalId":"o","orderId":5})"},
        {"table_object", R"({"fireId":"f","orderLocalId":"o","tableName":{}})"},
        {"type_number", R"({"fireId":"f","orderLocalId":"o","type":1})"},
        {"items_object", R"({"fireId":"f","orderLocalId":"o","items":{}})"},
        {"item_product_number", R"({"fireId":"f","orderLocalId":"o","items":[{"productId":1}]})"},
        {"item_seat_text", R"({"fireId":"f","orderLocalId":"o","items":[{"seat":"2"}]})"},
        {"item_course_text", R"({"fireId":"f","orderLocalId":"o","items":[{"course":"2"}]})"},
        {"item_modifiers_text", R"({"fireId":"f","orderLocalId":"o","items":[{"modifiers":"x"}]})"},
        {"item_modifiers_en_text", R"({"fireId":"f","orderLocalId":"o","items":[{"modifiersEn":"x"}]})"},
        {"item_modifiers_en_number", R"({"fireId":"f","orderLocalId":"o","items":[{"modifiersEn":[1]}]})"},
        {"item_combo_text", R"({"fireId":"f","orderLocalId":"o","items":[{"combo":"x"}]})"},
        {"item_combo_number", R"({"fireId":"f","orderLocalId":"o","items":[{"combo":[1]}]})"},
        {"item_combo_name_number", R"({"fireId":"f","orderLocalId":"o","items":[{"combo":[{"nameAr":1}]}]})"},
        {"source_en_number", R"({"fireId":"f","orderLocalId":"o","sourceEn":5})"},
        {"not_an_object", R"([1])"},
    };
    for (const Case& c : type) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(LanFire::fromJson(js(c.json), kNow), TypeError);
    }
}

// Turns an order line into what the kitchen is sent. A modifier taken more than once gets its
// count in the line, so a quantity of 2 gives "Cheese ×2" in both languages, and one without a
// quantity gets no suffix.
TEST(LanFireItemRecord, MadeFromAnOrderLine)
{
    RestItem line;
    line.key = QStringLiteral("k1");
    line.productId = QStringLiteral("p1");
    line.categoryId = QStringLiteral("c1");
    line.nameAr = QStringLiteral("بيتزا");
    line.nameEn = QStringLiteral("Pizza");
    line.qty = Dec::parse("2.50");
    line.modifiers = {js(R"({"nameAr":"جبن","nameEn":"Cheese","qty":2})"), js(R"({"nameAr":"زيتون","nameEn":"Olives"})")};
    line.seat = 1;
    line.course = 2;
    line.notes = QStringLiteral("crispy");
    const LanFireItem item = LanFireItem::of(line);
    // 2.50 and 2.5 must give the same text, so trailing zeros typed at the till do not reach the
    // kitchen.
    EXPECT_EQ(item.qty, Dec::parse("2.5").toString());
    EXPECT_EQ(item.modifiers, (QStringList{QStringLiteral("جبن ×2"), QStringLiteral("زيتون")}));
    EXPECT_EQ(item.categoryId, QStringLiteral("c1"));
    EXPECT_EQ(item.seat, 1);
    EXPECT_EQ(item.course, 2);
    EXPECT_EQ(item.notes, QStringLiteral("crispy"));
    EXPECT_EQ(item.modifiersEn, (QStringList{QStringLiteral("Cheese ×2"), QStringLiteral("Olives")}));
    EXPECT_EQ(LanFireItem::fromJson(item.toJson()), item);
    // Modifiers with no English name say nothing more in English.
    line.modifiers = {js(R"({"nameAr":"جبن"})")};
    EXPECT_TRUE(LanFireItem::of(line).modifiersEn.isEmpty());
}

// A fire carries a combo's parts, the English modifier lines and the
// sender's role in English as keys of their own after the others, and only
// when it has them: a fire of an older device reads as one without them and
// writes back as it came.
TEST(LanFireRecord, CarriesCombosAndEnglishLinesOnlyWhenItHasThem)
{
    LanFire fire;
    fire.fireId = QStringLiteral("f-2");
    fire.orderLocalId = QStringLiteral("o-2");
    fire.source = QStringLiteral("خالد · كاشير");
    fire.sourceEn = QStringLiteral("خالد · Cashier");
    fire.at = utc("2026-03-01T11:00:00Z");
    LanFireItem item;
    item.key = QStringLiteral("k1");
    item.nameAr = QStringLiteral("وجبة");
    item.modifiers = {QStringLiteral("جبن")};
    item.modifiersEn = {QStringLiteral("Cheese")};
    // The second part has no English name. The part is still sent, with null in that place.
    item.combo = {KdsComboPart{QStringLiteral("حلقات البصل"), QStringLiteral("Onion rings")},
                  KdsComboPart{QStringLiteral("كولا"), std::nullopt}};
    fire.items = {item};
    const Json json = fire.toJson();
    EXPECT_EQ(json.dump(),
              R"({"fireId":"f-2","orderLocalId":"o-2","orderId":null,"number":null,"type":"takeaway","tableName":null,)"
              R"("notes":null,"source":"خالد · كاشير","at":"2026-03-01T11:00:00.000Z","items":[{"key":"k1",)"
              R"("productId":null,"categoryId":null,"nameAr":"وجبة","nameEn":null,"qty":"1","modifiers":["جبن"],)"
              R"("notes":null,"seat":null,"course":1,"modifiersEn":["Cheese"],)"
              R"("combo":[{"nameAr":"حلقات البصل","nameEn":"Onion rings"},{"nameAr":"كولا","nameEn":null}]}],)"
              R"("sourceEn":"خالد · Cashier"})");
    // Equality after reading back shows that the added keys are read as well as written.
    EXPECT_EQ(LanFire::fromJson(json, kNow), fire);

    const char* older = R"({"fireId":"f-3","orderLocalId":"o-3","orderId":null,"number":null,"type":"takeaway",)"
                        R"("tableName":null,"notes":null,"source":"سارة · كاشير","at":"2026-03-01T11:00:00.000Z",)"
                        R"("items":[{"key":"k1","productId":null,"categoryId":null,"nameAr":"برجر","nameEn":null,)"
                        R"("qty":"1","modifiers":["جبن"],"notes":null,"seat":null,"course":1}]})";
    const LanFire old = LanFire::fromJson(js(older), kNow);
    EXPECT_FALSE(old.sourceEn);
    ASSERT_EQ(old.items.size(), 1u);
    EXPECT_TRUE(old.items[0].modifiersEn.isEmpty());
    EXPECT_TRUE(old.items[0].combo.empty());
    // Compared as text, so an added key written as null or as an empty list would fail here even
    // though the record would read the same.
    EXPECT_EQ(old.toJson().dump(), std::string(older));
}

TEST(KdsItemRecord, ReadsTheEnglishLinesAndTheCombosParts)
{
    // The hub's own form.
    KdsItem item;
    item.id = QStringLiteral("k1");
    item.nameAr = QStringLiteral("وجبة");
    item.modifiers = {QStringLiteral("جبن"), QStringLiteral("بصل")};
    // The empty entry holds the place of the second modifier, because English and Arabic lines are
    // paired by position. Without it a later English name would slide onto the wrong line.
    item.modifiersEn = {QStringLiteral("Cheese"), QString()};
    item.combo = {KdsComboPart{QStringLiteral("كولا"), QStringLiteral("Cola")}};
    const Json json = item.toJson();
    EXPECT_EQ(json["modifiersEn"], Json::array({"Cheese", ""}));
    EXPECT_EQ(json["combo"], js(R"([{"nameAr":"كولا","nameEn":"Cola"}])"));
    // The placeholder is written as "" and reads back as an empty text, which Qt treats as equal
    // to the null QString set above.
    EXPECT_EQ(KdsItem::fromJson(json), item);
    // In English each line takes its English name, the Arabic one where it
    // has none; in Arabic the Arabic lines.
    EXPECT_EQ(item.modifierLines(false), (QStringList{QStringLiteral("Cheese"), QStringLiteral("بصل")}));
    EXPECT_EQ(item.modifierLines(true), item.modifiers);
    // With no English list at all, asking for English gives the Arabic lines instead of an empty
    // list.
    KdsItem plain = item;
    plain.modifiersEn.clear();
    EXPECT_EQ(plain.modifierLines(false), item.modifiers);

    // The back office's form: modifiers as objects with both names, parts in
    // either key spelling; nameless parts are dropped.
    const KdsItem office = KdsItem::fromJson(js(
        R"({"id":"i1","modifiers":[{"nameAr":"جبن","nameEn":"Cheese"},{"nameAr":"بصل"}],)"
        R"("combo":[{"name_ar":"كولا","name_en":"Cola"},{"nameAr":""},7,{"nameAr":"بطاطس"}]})"));
    EXPECT_EQ(office.modifiers, (QStringList{QStringLiteral("جبن"), QStringLiteral("بصل")}));
    // The second modifier has no English name, so the reader puts in the empty placeholder itself
    // and both lists stay two long.
    EXPECT_EQ(office.modifiersEn, (QStringList{QStringLiteral("Cheese"), QString()}));
    // Four parts were sent: the one with an empty name and the bare 7 are dropped, leaving the
    // cola and the potatoes.
    ASSERT_EQ(office.combo.size(), 2u);
    EXPECT_EQ(office.combo[0], (KdsComboPart{QStringLiteral("كولا"), QStringLiteral("Cola")}));
    EXPECT_EQ(office.combo[1], (KdsComboPart{QStringLiteral("بطاطس"), std::nullopt}));
    // Modifiers with only Arabic names have no English lines.
    EXPECT_TRUE(KdsItem::fromJson(js(R"({"modifiers":[{"nameAr":"جبن"},"ملح"]})")).modifiersEn.isEmpty());

    // Single odd parts are dropped, but a field that is no list at all refuses the item.
    for (const char* bad : {R"({"combo":"cola"})", R"({"modifiersEn":"Cheese"})"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(KdsItem::fromJson(js(bad)), TypeError);
    }
}

// sourceIn takes true for Arabic and false for English. Until an English source is set, the key is
// left out of the JSON altogether and asking for English gives the Arabic source.
TEST(KdsTicketRecord, KeepsTheSendersRoleInEnglishWhenGiven)
{
    KdsTicket t;
    t.key = QStringLiteral("o1|grill|1|f1");
    t.firedAt = utc("2026-03-01T11:50:00Z");
    t.source = QStringLiteral("خالد · كاشير");
    EXPECT_FALSE(t.toJson().contains("sourceEn"));
    EXPECT_EQ(t.sourceIn(false), t.source);
    t.sourceEn = QStringLiteral("خالد · Cashier");
    const Json json = t.toJson();
    EXPECT_EQ(json["sourceEn"], "خالد · Cashier");
    // The ticket's own firing time is in the JSON, so kNow plays no part in this comparison.
    EXPECT_EQ(KdsTicket::fromJson(json, kNow), t);
    EXPECT_EQ(t.sourceIn(false), t.sourceEn);
    EXPECT_EQ(t.sourceIn(true), t.source);
}

} // namespace
} // namespace pos
