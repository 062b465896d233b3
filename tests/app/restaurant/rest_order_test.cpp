/*
 * Checks how restaurant records are read from JSON, computed on and written back: orders with
 * their lines, floors with their tables, and pending online orders. JSON text goes through
 * parseJson into a fromJson or fromServer factory, and the checks then look at the fields, the
 * totals, or the JSON that toJson and toInput write. Odd input falls into two groups: values that
 * quietly become a default or none, and values that throw TypeError or FormatError. Amounts are
 * compared as exact decimals, so a single cent of rounding shows. The tests share no mutable state
 * and can run in any order.
 */
#include "restaurant/rest_order.h"

#include "core/errors.h"
#include "core/json_read.h"
#include "restaurant/dining_table.h"
#include "restaurant/pending_online.h"

#include <gtest/gtest.h>

namespace pos {
namespace {

// Uses parseJson, as the round trip below does for a dumped order, so test input meets the same
// number handling and the same FormatError.
Json js(const char* text)
{
    return parseJson(text, QStringLiteral("test"));
}

// Expected amounts start as text because a value such as 12.35 has no exact binary form and a
// double literal would already be slightly off.
Dec d(const char* text)
{
    return Dec::parse(text);
}

// No key is required: an empty object is a readable order, and the defaults here are what an
// absent key turns into.
TEST(RestOrderRecord, EmptyMapTakesTheDefaults)
{
    const RestOrder order = RestOrder::fromJson(Json::object());
    EXPECT_EQ(order.localId, QString());
    EXPECT_EQ(order.type, OrderType::takeaway);
    EXPECT_EQ(order.status, QStringLiteral("open"));
    EXPECT_TRUE(order.items.empty());
    EXPECT_FALSE(order.billPrinted);
    // Each optional is tested for holding a value, not for the value itself, so guests set to 0
    // would fail here too. One failure covers the whole group and does not tell which field was
    // set.
    EXPECT_FALSE(order.id || order.number || order.tableId || order.guests || order.notes || order.serviceChargePct
                 || order.deliveryFee || order.customerId || order.waiterName || order.createdAt
                 || order.parentOrderId || order.serverTotal || order.delivery || order.scheduledFor
                 || order.priceListId);
}

TEST(RestOrderRecord, ItemKeysSeatsAndCoursesFollowTheirDefaults)
{
    // One row per rule. The JSON is a single line item, and the three expected fields are checked
    // for every row even when the row is about just one of them.
    struct Case {
        const char* name;
        const char* json;
        QString key;
        // nullopt means the line has no seat, which differs from seat 0: a seat that is present
        // but unreadable, such as "window", ends up as 0.
        std::optional<int> seat;
        int course;
    };
    // The course falls back to 1 whenever it cannot be held as an int: 99999999999 is above the
    // 32-bit limit of 2147483647 and gives 1, while 2.9 is cut to 2 and the text "3" is read as 3.
    const Case cases[] = {
        {"id_is_the_key", R"({"id":"srv-1"})", QStringLiteral("srv-1"), std::nullopt, 1},
        {"key_wins_over_id", R"({"id":"srv-1","key":"k"})", QStringLiteral("k"), std::nullopt, 1},
        {"neither", R"({})", QString(), std::nullopt, 1},
        {"course_unparsable", R"({"course":"soon"})", QString(), std::nullopt, 1},
        {"course_text", R"({"course":"3"})", QString(), std::nullopt, 3},
        {"course_fraction_truncated", R"({"course":2.9})", QString(), std::nullopt, 2},
        {"course_beyond_int", R"({"course":99999999999})", QString(), std::nullopt, 1},
        {"seat_not_a_number", R"({"seat":"window"})", QString(), 0, 1},
        {"seat_number", R"({"seat":4})", QString(), 4, 1},
        {"seat_null", R"({"seat":null})", QString(), std::nullopt, 1},
    };
    for (const Case& c : cases) {
        // Adds the row name to any failure in this pass of the loop; the line number alone would
        // be the same for all rows.
        SCOPED_TRACE(c.name);
        const RestItem item = RestItem::fromJson(js(c.json));
        EXPECT_EQ(item.key, c.key);
        EXPECT_EQ(item.seat, c.seat);
        EXPECT_EQ(item.course, c.course);
    }
}

TEST(RestOrderRecord, ItemReadsSnakeCaseTwinsOnlyWhenCamelIsMissing)
{
    // A camelCase key holding null counts as missing, so productId comes from product_id, while
    // nameAr has a value and beats name_ar. The qty is a plain JSON integer, which is accepted
    // next to decimals given as text.
    const RestItem item = RestItem::fromJson(js(R"({"product_id":"p1","productId":null,"name_ar":"شاي",
        "nameAr":"قهوة","unit_price":"4.5","line_total":"9","station_id":"bar","qty":2})"));
    EXPECT_EQ(item.productId, QStringLiteral("p1"));
    EXPECT_EQ(item.nameAr, QStringLiteral("قهوة"));
    EXPECT_EQ(item.unitPrice, d("4.5"));
    EXPECT_EQ(item.lineTotal, d("9"));
    EXPECT_EQ(item.qty, d("2"));
    EXPECT_EQ(item.stationId, QStringLiteral("bar"));
    EXPECT_EQ(item.status, QStringLiteral("new"));
}

// Voided lines stay in items but drop out of every derived figure. Here 12.35 + 7.00 = 19.35, ten
// percent of that is 1.935 and rounds to 1.94, and the total is 19.35 + 1.94 = 21.29. Line c with
// its 5.00 adds nothing.
TEST(RestOrderRecord, TotalsCountOnlyLiveLines)
{
    const RestOrder order = RestOrder::fromJson(js(R"({"serviceChargePct":"10","items":[
        {"key":"a","lineTotal":"12.35","course":2},
        {"key":"b","lineTotal":"7.00","course":1,"status":"fired"},
        {"key":"c","lineTotal":"5.00","course":3,"status":"void"}]})"));
    EXPECT_EQ(order.live().size(), 2u);
    EXPECT_EQ(order.subtotal(), d("19.35"));
    EXPECT_EQ(order.serviceCharge(), d("1.94"));
    EXPECT_EQ(order.total(), d("21.29"));
    // Courses come in order of first appearance, not sorted, and course 3 is absent because its
    // one line is void.
    EXPECT_EQ(order.courses(), (std::vector<int>{2, 1}));
    // Line a gives no status and so counts as "new"; line b is already fired and would not be
    // enough.
    EXPECT_TRUE(order.hasNew());

    // The delivery fee does not depend on the lines: with all of them void the subtotal and
    // service charge are zero, and the total is still 0 + 0 + 8 = 8.
    const RestOrder allVoid = RestOrder::fromJson(js(R"({"serviceChargePct":"10","deliveryFee":"8",
        "items":[{"key":"a","lineTotal":"3","status":"void"},{"key":"b","lineTotal":"4","status":"void"}]})"));
    EXPECT_TRUE(allVoid.live().empty());
    EXPECT_EQ(allVoid.subtotal(), Dec());
    EXPECT_EQ(allVoid.serviceCharge(), Dec());
    EXPECT_TRUE(allVoid.courses().empty());
    EXPECT_EQ(allVoid.total(), d("8"));
    EXPECT_EQ(RestOrder::fromJson(js(R"({"items":[{"lineTotal":"4","status":"void"}]})")).total(), Dec());
}

// Fills every key of the order and of its one line, so a key dropped on the way out or back in
// shows up. Several amounts have more than two places and createdAt has a +03:00 offset, which
// makes rounding and time conversion visible.
RestOrder sampleOrder()
{
    return RestOrder::fromJson(js(R"({
        "localId":"L1","id":"o-9","number":"A-12","type":"dine_in","status":"fired","tableId":"t4","guests":3,
        "notes":"window","items":[
          {"key":"k1","id":"i1","productId":"p1","nameAr":"برجر","nameEn":"Burger","qty":"1.5","unitPrice":"11.123456",
           "lineTotal":"16.6851","modifiers":[{"modifierId":"m1","groupId":"g1","nameAr":"جبن","nameEn":null,
           "price":"2.00","qty":2,"productId":null}],"combo":[{"slotId":"s1","productId":"cola"}],
           "seat":2,"course":1,"notes":" no onion ","status":"fired","stationId":"grill","categoryId":"c1"}],
        "serviceChargePct":"12.5","deliveryFee":"5.555","customerId":"cu1","waiterName":"Sara",
        "createdAt":"2025-03-07T12:05:00.250+03:00","parentOrderId":"o-1","billPrinted":true,
        "serverTotal":"30.004","delivery":{"fee":"5","address":{"line":"x"}},
        "scheduledFor":"2025-03-07T20:00:00Z","priceListId":"pl1"})"));
}

// Key order is part of the stored form. The keys are collected in the order the JSON yields them
// and compared as whole lists, so a renamed, added, missing or moved key fails.
TEST(RestOrderRecord, StoredFormListsEveryKeyInOrder)
{
    const Json json = sampleOrder().toJson();
    std::vector<std::string> keys;
    for (const auto& [key, value] : json.items())
        keys.push_back(key);
    const std::vector<std::string> expected = {"localId", "id", "number", "type", "status", "tableId", "guests",
        "notes", "items", "serviceChargePct", "deliveryFee", "customerId", "waiterName", "createdAt",
        "parentOrderId", "billPrinted", "serverTotal", "delivery", "scheduledFor", "priceListId"};
    EXPECT_EQ(keys, expected);
    keys.clear();
    for (const auto& [key, value] : json["items"][0].items())
        keys.push_back(key);
    const std::vector<std::string> itemKeys = {"key", "id", "productId", "nameAr", "nameEn", "qty", "unitPrice",
        "lineTotal", "modifiers", "combo", "seat", "course", "notes", "status", "stationId", "categoryId"};
    EXPECT_EQ(keys, itemKeys);
    EXPECT_EQ(json["type"], "dine_in");
    // Money amounts are written as text with exactly two places: 5.555 becomes "5.56" and 30.004
    // becomes "30.00" with its zeros kept. The percentage is not money and keeps its own
    // precision.
    EXPECT_EQ(json["deliveryFee"], "5.56");
    EXPECT_EQ(json["serverTotal"], "30.00");
    EXPECT_EQ(json["serviceChargePct"], "12.5");
    // Times are written in UTC with three millisecond digits: 12:05 at +03:00 is 09:05Z, and a
    // time without a fraction gets .000.
    EXPECT_EQ(json["createdAt"], "2025-03-07T09:05:00.250Z");
    EXPECT_EQ(json["scheduledFor"], "2025-03-07T20:00:00.000Z");
    // The line total is rounded from 16.6851, but the unit price keeps all six places; cutting it
    // would change what quantity times price gives.
    EXPECT_EQ(json["items"][0]["lineTotal"], "16.69");
    EXPECT_EQ(json["items"][0]["unitPrice"], "11.123456");
    EXPECT_EQ(json["guests"], 3);

    // An order with nothing set still writes all 20 keys, with null for what is absent, so the
    // shape does not depend on the content.
    const Json empty = RestOrder().toJson();
    EXPECT_EQ(empty.size(), 20u);
    EXPECT_TRUE(empty["createdAt"].is_null());
    EXPECT_TRUE(empty["delivery"].is_null());
}

TEST(RestOrderRecord, RoundTripKeepsEveryFieldButTheTwoPlaceAmounts)
{
    const RestOrder before = sampleOrder();
    const RestOrder after = RestOrder::fromJson(parseJson(before.toJson().dump(), QStringLiteral("order")));
    // The JSON forms are compared, not the records: before still holds 5.555, while after was read
    // from the stored "5.56". Writing the rounded value again gives the same text, so the form is
    // stable after one pass.
    EXPECT_EQ(after.toJson(), before.toJson());
    EXPECT_EQ(after.deliveryFee, d("5.56"));
    EXPECT_EQ(after.serverTotal, d("30.00"));
    EXPECT_EQ(after.items[0].lineTotal, d("16.69"));
    EXPECT_EQ(after.items[0].qty, d("1.5"));
    EXPECT_EQ(after.createdAt, before.createdAt);
    // Two QDateTime values are equal when they name the same instant, whatever their time spec, so
    // the equality above would not notice a local time. The spec is therefore checked on its own.
    EXPECT_EQ(after.createdAt->timeSpec(), Qt::UTC);
    EXPECT_EQ(after.scheduledFor, before.scheduledFor);
    EXPECT_EQ(after.delivery, before.delivery);
    EXPECT_EQ(after.items[0].modifiers, before.items[0].modifiers);
    EXPECT_EQ(after.waiterName, QStringLiteral("Sara"));
    EXPECT_TRUE(after.billPrinted);
}

TEST(RestOrderRecord, CopyWithReplacesOnlyTheGivenFields)
{
    const RestOrder order = sampleOrder();
    // Designated initialisers must follow the declaration order of the fields, which is why status
    // stands before type. Fields left out keep the value of the source order.
    const RestOrder copy = order.copyWith({.status = QStringLiteral("billed"), .type = OrderType::delivery});
    EXPECT_EQ(copy.status, QStringLiteral("billed"));
    EXPECT_EQ(copy.type, OrderType::delivery);
    EXPECT_EQ(copy.number, order.number);
    EXPECT_EQ(copy.items.size(), 1u);
    // The source order is untouched; copyWith hands back a separate record.
    EXPECT_EQ(order.status, QStringLiteral("fired"));

    const RestItem item = order.items[0].copyWith({.qty = d("3"), .status = QStringLiteral("void")});
    EXPECT_EQ(item.qty, d("3"));
    EXPECT_TRUE(item.isVoid());
    EXPECT_EQ(item.key, QStringLiteral("k1"));
}

TEST(RestOrderRecord, HostileValuesGiveErrorsThatNameTheRecord)
{
    struct Case {
        const char* name;
        const char* json;
        // True where a container has the wrong shape and TypeError is expected; false where a
        // decimal cannot be read and FormatError is expected.
        bool typeError;
    };
    // A fractional qty is refused as the JSON number 1.5, although the sample order reads the text
    // "1.5" without trouble. A fractional JSON number has already passed through binary floating
    // point, so decimals must arrive as text or as integers.
    const Case cases[] = {
        {"items_not_a_list", R"({"items":{"a":1}})", true},
        {"delivery_not_an_object", R"({"delivery":"door"})", true},
        {"modifiers_not_a_list", R"({"items":[{"modifiers":"cheese"}]})", true},
        {"combo_not_a_list", R"({"items":[{"combo":7}]})", true},
        {"qty_fraction_number", R"({"items":[{"qty":1.5}]})", false},
        {"qty_not_decimal", R"({"items":[{"qty":"two"}]})", false},
        {"price_exponent_too_large", R"({"items":[{"unitPrice":"1e999999"}]})", false},
        {"line_total_object", R"({"items":[{"lineTotal":{}}]})", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            RestOrder::fromJson(js(c.json));
            // Reached when the record was read without an exception, which is a failure for every
            // row. An exception of another type is caught by neither handler and fails the test as
            // well.
            ADD_FAILURE() << "read";
        } catch (const TypeError& e) {
            EXPECT_TRUE(c.typeError) << e.what();
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("restaurant"))) << e.what();
        } catch (const FormatError& e) {
            EXPECT_FALSE(c.typeError) << e.what();
            // The prefix is longer than for TypeError because each bad decimal sits inside a line,
            // while a wrong shape can also belong to the order itself.
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("restaurant item"))) << e.what();
        }
    }
}

TEST(RestOrderRecord, LooseValuesReadWithoutFailing)
{
    // Non-object list elements are skipped; unreadable optional decimals and
    // times become none; a huge integer stays exact.
    const RestOrder order = RestOrder::fromJson(js(R"({"items":[1,"x",null,{"key":"a","qty":"123456789012345678901234567890"}],
        "serviceChargePct":"ten","deliveryFee":true,"guests":"many","createdAt":"yesterday","scheduledFor":42,
        "type":"DINE_IN","status":5,"number":""})"));
    // Stops the test here if the count is wrong, since the next check indexes the first element.
    ASSERT_EQ(order.items.size(), 1u);
    EXPECT_EQ(order.items[0].qty, d("123456789012345678901234567890"));
    EXPECT_FALSE(order.serviceChargePct);
    EXPECT_FALSE(order.deliveryFee);
    // Unreadable guests become 0 with the optional set, unlike the decimals and times around it,
    // which become none.
    EXPECT_EQ(order.guests, 0);
    EXPECT_FALSE(order.createdAt);
    EXPECT_FALSE(order.scheduledFor);
    // Type values match by exact case, so "DINE_IN" is unknown and falls back to takeaway. A
    // status given as a number is kept as its text, and an empty number counts as none.
    EXPECT_EQ(order.type, OrderType::takeaway);
    EXPECT_EQ(order.status, QStringLiteral("5"));
    EXPECT_FALSE(order.number);
    // 1e400 is beyond the largest double, about 1.8e308, so the text is already refused while
    // parsing, before deliveryFee could be read as an optional decimal.
    EXPECT_THROW(parseJson(R"({"deliveryFee":1e400})", QStringLiteral("order")), FormatError);
    // A number past 64 bits arrives as binary floating point: refused, not rounded.
    EXPECT_THROW(RestOrder::fromJson(js(R"({"items":[{"qty":123456789012345678901234567890}]})")), FormatError);
}

TEST(RestOrderRecord, FromServerMergesOverThePrior)
{
    // The prior order has one line the answer repeats, i1, and one it leaves out, i9. Its own
    // fields differ from the answer's so that each check shows which side won.
    const RestOrder prior = RestOrder::fromJson(js(R"({"localId":"L1","number":"T-5","waiterName":"Sara",
        "billPrinted":true,"createdAt":"2025-03-07T09:00:00Z","priceListId":"pl-local","items":[
        {"key":"local-a","id":"i1","categoryId":"drinks","lineTotal":"5"},
        {"key":"local-gone","id":"i9","lineTotal":"1"}]})"));
    const Json server = js(R"({"id":"o-1","number":"SRV-77","waiterName":"Other","billPrinted":false,
        "createdAt":"bad","priceListId":"","totals":{"deliveryFee":null,"total":"44.5"},"total":"99",
        "delivery":{"fee":"7.5"},"items":[
        {"id":"i2","name_ar":"جديد","line_total":"3.333"},
        {"id":"i1","name_ar":"قديم","line_total":"5.005"}]})");

    const RestOrder merged = RestOrder::fromServer(server, &prior);
    EXPECT_EQ(merged.localId, QStringLiteral("L1"));
    EXPECT_EQ(merged.id, QStringLiteral("o-1"));
    // The number, waiter and printed flag of the prior order win over the answer: "SRV-77",
    // "Other" and false are all passed over.
    EXPECT_EQ(merged.number, QStringLiteral("T-5"));
    EXPECT_EQ(merged.waiterName, QStringLiteral("Sara"));
    EXPECT_TRUE(merged.billPrinted);
    // The unreadable time "bad" and the empty priceListId count as not given, so the prior values
    // stay.
    EXPECT_EQ(merged.createdAt, prior.createdAt);
    EXPECT_EQ(merged.priceListId, QStringLiteral("pl-local"));
    // The fee in totals is null, so the one inside delivery is used. For the total, the value in
    // totals, 44.5, wins over the top-level 99.
    EXPECT_EQ(merged.deliveryFee, d("7.5"));
    EXPECT_EQ(merged.serverTotal, d("44.5"));
    // The answer decides which lines exist and in what order: i9 is gone and the new i2 comes
    // first. Lines are matched by id; i1 gets its local key and category back, while i2 has no
    // match and takes its id as key.
    ASSERT_EQ(merged.items.size(), 2u);
    EXPECT_EQ(merged.items[0].key, QStringLiteral("i2"));
    EXPECT_EQ(merged.items[0].lineTotal, d("3.333"));
    EXPECT_EQ(merged.items[1].key, QStringLiteral("local-a"));
    EXPECT_EQ(merged.items[1].categoryId, QStringLiteral("drinks"));
    EXPECT_EQ(merged.items[1].nameAr, QStringLiteral("قديم"));
    // The matched line is rounded to two places, and 5.005 going to 5.01 shows that halves round
    // up, since rounding to even would give 5.00. The unmatched line above keeps its 3.333.
    EXPECT_EQ(merged.items[1].lineTotal, d("5.01"));

    // A line answered without names keeps the ones the till had; a line
    // with a name of its own takes it.
    const RestOrder named = RestOrder::fromJson(js(R"({"localId":"L2","items":[
        {"key":"k1","id":"i1","nameAr":"برجر","nameEn":"Burger"},
        {"key":"k2","id":"i2","nameAr":"شاي","nameEn":"Tea"}]})"));
    // Names are taken as a pair: i2 gives just nameAr, so the earlier "Tea" is not kept beside the
    // new Arabic name, and nameEn becomes none.
    const RestOrder bare = RestOrder::fromServer(js(R"({"id":"o-2","items":[{"id":"i1"},{"id":"i2","nameAr":"قهوة"}]})"), &named);
    ASSERT_EQ(bare.items.size(), 2u);
    EXPECT_EQ(bare.items[0].nameAr, QStringLiteral("برجر"));
    EXPECT_EQ(bare.items[0].nameEn, QStringLiteral("Burger"));
    EXPECT_EQ(bare.items[1].nameAr, QStringLiteral("قهوة"));
    EXPECT_FALSE(bare.items[1].nameEn);

    // Without a prior order the answer's id also serves as localId and its number is used. The
    // waiter name is still not taken from the answer, and the unreadable time has nothing to fall
    // back on.
    const RestOrder fresh = RestOrder::fromServer(server);
    EXPECT_EQ(fresh.localId, QStringLiteral("o-1"));
    EXPECT_EQ(fresh.number, QStringLiteral("SRV-77"));
    EXPECT_FALSE(fresh.waiterName);
    EXPECT_FALSE(fresh.billPrinted);
    EXPECT_FALSE(fresh.createdAt);

    // A localId in the answer wins over the prior one. As totals has a fee but no total here, the
    // top-level 9 becomes the server total.
    const RestOrder fromTotals = RestOrder::fromServer(js(R"({"localId":"X","totals":{"deliveryFee":"2"},"total":"9"})"), &prior);
    EXPECT_EQ(fromTotals.localId, QStringLiteral("X"));
    EXPECT_EQ(fromTotals.deliveryFee, d("2"));
    EXPECT_EQ(fromTotals.serverTotal, d("9"));
    EXPECT_THROW(RestOrder::fromServer(js(R"({"totals":[1]})")), TypeError);
}

// A back office that answers with the lines as they were sent (product,
// quantity, no names): the lines keep the names the device gave them, and a
// name the answer does give wins.
TEST(RestOrderRecord, AnAnswerWithoutItemNamesKeepsTheDevicesNames)
{
    RestOrder prior;
    prior.localId = QStringLiteral("L1");
    RestItem fries;
    fries.key = QStringLiteral("k-fries");
    fries.id = QStringLiteral("i1");
    fries.nameAr = QStringLiteral("بطاطس مقلية");
    fries.nameEn = QStringLiteral("French fries");
    // Starts as a copy of the first line, so key, id and both names must be replaced; a shared id
    // would leave the match between answer and prior lines ambiguous.
    RestItem cola = fries;
    cola.key = QStringLiteral("k-cola");
    cola.id = QStringLiteral("i2");
    cola.nameAr = QStringLiteral("كولا");
    cola.nameEn = QStringLiteral("Cola");
    prior.items = {fries, cola};
    const Json server = js(R"({"id":"o-1","status":"fired","items":[
        {"id":"i1","productId":"p-r-fries","qty":"1"},
        {"id":"i2","productId":"p-r-cola","qty":"1","nameAr":"كولا زيرو","nameEn":null}]})");
    const RestOrder merged = RestOrder::fromServer(server, &prior);
    ASSERT_EQ(merged.items.size(), 2u);
    EXPECT_EQ(merged.items[0].key, QStringLiteral("k-fries"));
    EXPECT_EQ(merged.items[0].nameAr, QStringLiteral("بطاطس مقلية"));
    EXPECT_EQ(merged.items[0].nameEn, QStringLiteral("French fries"));
    EXPECT_EQ(merged.items[1].nameAr, QStringLiteral("كولا زيرو"));
    // The null nameEn is not filled from the prior "Cola", because the answer named this line
    // itself.
    EXPECT_FALSE(merged.items[1].nameEn);
}

TEST(RestOrderRecord, ModifierNamesAndInputForm)
{
    const RestItem item = RestItem::fromJson(js(R"({"productId":"p1","qty":"2","seat":1,"course":2,"notes":"   ",
        "modifiers":[{"modifierId":"m1","nameAr":"جبن","nameEn":null,"qty":"3"},
                     {"modifierId":"m2","nameAr":"بصل","nameEn":"Onion","qty":1},
                     {"modifierId":"m3","nameAr":"صوص","nameEn":"Sauce","qty":2.7},
                     {"modifierId":"m4"}]})"));
    // The quantity is appended when it is not 1, and in its original precision, as in ×2.7. The
    // Arabic name stands in when there is no English one, and a modifier without names still
    // yields an empty entry, so positions match the modifier list.
    EXPECT_EQ(item.modifierNames(false),
              (QStringList{QStringLiteral("جبن ×3"), QStringLiteral("Onion"), QStringLiteral("Sauce ×2.7"), QString()}));
    EXPECT_EQ(item.modifierNames(true).at(1), QStringLiteral("بصل"));

    // The input form is compared as text, which also fixes the key order. Modifier quantities
    // become integers, "3" to 3 and 2.7 to 2, and are left out when 1 or absent; the blank notes
    // disappear.
    const Json input = item.toInput();
    EXPECT_EQ(input.dump(), R"({"productId":"p1","qty":"2","modifiers":[{"modifierId":"m1","qty":3},)"
                            R"({"modifierId":"m2"},{"modifierId":"m3","qty":2},{"modifierId":"m4"}],"seat":1,"course":2})");

    const RestItem withCombo = RestItem::fromJson(js(R"({"productId":"meal","notes":" extra ice ",
        "combo":[{"slotId":"s1","productId":"cola","upcharge":"1"}]})"));
    // Combo entries are reduced to slot and product, so the upcharge is not sent. Notes are
    // trimmed, a missing qty is sent as "1", and the modifiers list is written even when empty.
    EXPECT_EQ(withCombo.toInput().dump(), R"({"productId":"meal","qty":"1","modifiers":[],)"
                                          R"("combo":[{"slotId":"s1","productId":"cola"}],"course":1,"notes":"extra ice"})");
}

TEST(RestOrderRecord, OrderTypesTravelByWireValue)
{
    struct Case {
        // nullopt stands for an order without any type value, which is treated like an unknown
        // one.
        std::optional<QString> wire;
        OrderType type;
    };
    const Case cases[] = {
        {QStringLiteral("dine_in"), OrderType::dineIn}, {QStringLiteral("drive_thru"), OrderType::driveThru},
        {QStringLiteral("call_center"), OrderType::callCenter}, {QStringLiteral("aggregator"), OrderType::aggregator},
        {QStringLiteral("DINE_IN"), OrderType::takeaway}, {QStringLiteral(""), OrderType::takeaway},
        {std::nullopt, OrderType::takeaway},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wire.value_or(QStringLiteral("<none>")).toStdString());
        EXPECT_EQ(parseOrderType(c.wire), c.type);
    }
    // Since unknown text reads as takeaway, a type whose wire value is not recognised would come
    // back as takeaway and fail here. The list is written by hand, so a new enum value has to be
    // added to it.
    for (OrderType t : {OrderType::dineIn, OrderType::takeaway, OrderType::delivery, OrderType::driveThru,
                        OrderType::kiosk, OrderType::aggregator, OrderType::online, OrderType::callCenter})
        EXPECT_EQ(parseOrderType(orderTypeWire(t)), t);
    EXPECT_EQ(orderTypeLabel(OrderType::aggregator, false), QStringLiteral("Delivery app"));
    EXPECT_EQ(orderTypeLabel(OrderType::dineIn, true), QStringLiteral("محلي"));
}

TEST(DiningTableRecord, FloorsSortTablesByNumberThenText)
{
    // Whole numbers sort first by value, 2, 9, 10, and the other names follow as text. "1a" is
    // text despite its digit, and "A10" comes before "A2" because '1' sorts before '2'. The
    // element that is not an object is skipped.
    const Floor floor = Floor::fromJson(js(R"({"id":"f1","name_ar":"الصالة","tables":[
        {"id":"a","name":"10"},{"id":"b","name":"B"},{"id":"c","name":"2"},"junk",
        {"id":"d","name":"A2"},{"id":"e","name":"A10"},{"id":"f","name":"1a"},{"id":"g","name":"9"}]})"));
    QStringList names;
    for (const DiningTable& t : floor.tables)
        names << t.name;
    EXPECT_EQ(names, (QStringList{"2", "9", "10", "1a", "A10", "A2", "B"}));
    EXPECT_EQ(floor.nameAr, QStringLiteral("الصالة"));

    // The order is strict and transitive over any mix of names.
    const QStringList mixed = {"9", "10", "1a", "-3", "007", "", " 5", "x", "12345678901234567890"};
    // Comparing by number only when both names are numbers, and as text otherwise, would go in a
    // circle: 9 < 10 by value, 10 < 1a and 1a < 9 as text. Sorting with such a comparison is
    // undefined, so every triple is tried.
    for (const QString& a : mixed) {
        EXPECT_FALSE(tableNameLess(a, a)) << a.toStdString();
        for (const QString& b : mixed) {
            for (const QString& c : mixed) {
                if (tableNameLess(a, b) && tableNameLess(b, c)) {
                    EXPECT_TRUE(tableNameLess(a, c)) << a.toStdString() << " " << b.toStdString() << " " << c.toStdString();
                }
            }
        }
    }
}

TEST(DiningTableRecord, DefaultsAndRoundTrip)
{
    const DiningTable blank = DiningTable::fromJson(Json::object());
    EXPECT_EQ(blank.seats, 4);
    EXPECT_EQ(blank.shape, QStringLiteral("rect"));
    EXPECT_EQ(blank.w, 90);
    EXPECT_EQ(blank.h, 90);
    EXPECT_EQ(blank.status, QStringLiteral("free"));
    EXPECT_FALSE(blank.currentOrderId);

    // Mixes snake_case keys and numbers given as text; the stored form below has camelCase keys
    // and real numbers, for example seats "6" written as 6.
    const Floor floor = Floor::fromJson(js(R"({"id":"f","nameAr":"أ","nameEn":"A","sort":"2","tables":[
        {"id":"t","floor_id":"f","name":"1","seats":"6","shape":"round","x":10,"y":"20","w":100,"h":80,
         "status":"bill","current_order_id":"o-3"}]})"));
    EXPECT_EQ(floor.toJson().dump(), R"({"id":"f","nameAr":"أ","nameEn":"A","sort":2,"tables":[{"id":"t","floorId":"f",)"
                                     R"("name":"1","seats":6,"shape":"round","x":10,"y":20,"w":100,"h":80,"status":"bill",)"
                                     R"("currentOrderId":"o-3"}]})");
    // Reading the stored form back and writing it again must change nothing.
    EXPECT_EQ(Floor::fromJson(floor.toJson()).toJson(), floor.toJson());
    EXPECT_THROW(Floor::fromJson(js(R"({"tables":"all"})")), TypeError);
}

TEST(PendingOnlineRecord, ReadsThePendingListRow)
{
    const PendingOnline order = PendingOnline::fromJson(js(R"({"id":"po1","provider":"the_chefz","orderId":"o7",
        "number":"HS-1","total":"88.5","notes":"","prepMinutes":"15","receivedAt":"2025-03-07T10:00:00+03:00",
        "externalId":"x","payout":"80","scheduledFor":null,
        "items":[{"nameAr":"شاورما","modifiers":["ثوم",2],"qty":"2","notes":""},{},5]})"));
    EXPECT_EQ(order.providerLabel(false), QStringLiteral("The Chefz"));
    EXPECT_EQ(order.providerLabel(true), QStringLiteral("ذا شفز"));
    EXPECT_EQ(order.total, d("88.5"));
    EXPECT_FALSE(order.notes);
    EXPECT_EQ(order.prepMinutes, 15);
    // 10:00 at +03:00 is 07:00 UTC.
    EXPECT_EQ(order.receivedAt->toUTC(), QDateTime(QDate(2025, 3, 7), QTime(7, 0), Qt::UTC));
    // The empty object counts as a line and takes qty 1 and an empty name, while the bare 5 is
    // dropped, leaving two of the three elements.
    ASSERT_EQ(order.items.size(), 2u);
    EXPECT_EQ(order.items[0].modifiers, (QStringList{QStringLiteral("ثوم"), QStringLiteral("2")}));
    EXPECT_EQ(order.items[0].qty, d("2"));
    EXPECT_FALSE(order.items[0].notes);
    EXPECT_EQ(order.items[1].qty, d("1"));
    EXPECT_EQ(order.items[1].nameAr, QString());

    // A provider without a known label is shown by its raw value in both languages, so the label
    // is not blank.
    PendingOnline unknown;
    unknown.provider = QStringLiteral("HungerStation");
    EXPECT_EQ(unknown.providerLabel(true), QStringLiteral("HungerStation"));
    EXPECT_EQ(unknown.providerLabel(false), QStringLiteral("HungerStation"));
    EXPECT_THROW(PendingOnline::fromJson(js(R"({"items":[{"modifiers":"garlic"}]})")), TypeError);
}

} // namespace
} // namespace pos
