/*
 * Exercises a till's local records as values turned to and from JSON, and as rows in a SQLite
 * store that a test can reopen. The usual path writes through the store, reads back and compares;
 * rows the store would not write itself are planted with plain SQL, and the test checks which
 * error the read gives. TypeError marks JSON of the wrong shape, FormatError text that cannot be
 * read as JSON within the store's limits. Some tests look straight at columns, the query plan or
 * the write-ahead log, which the store's own reads do not show.
 */
#include "store/local_shift.h"

#include "core/clock_guard.h"
#include "core/errors.h"
#include "core/shift_math.h"
#include "fake_clock.h"
#include "store/kv_clock_memory.h"
#include "store/sqlite_statement.h"
#include "store/store_error.h"
#include "async_wait.h"
#include "store_fixture.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cstdint>
#include <functional>
#include <limits>

using namespace pos;

namespace {

// The base fixture supplies store(), path() and reopen(). What a test writes before reopen() must
// be found in the file afterwards, which is how a restart is imitated.
class RecordsTest : public test::StoreFixture {
protected:
    // Writes a raw row, as an older build or a damaged file might have.
    void rawExec(const char* sql, const QString& a, const QString& b)
    {
        // Both values are bound, not pasted into the SQL, so broken JSON with quotes and brackets
        // reaches the column unchanged.
        SqliteStatement(store().database(), sql).bindAll(a, b).run();
    }
};

// Overwrites one column of every row of a table, bypassing the store.
void rawUpdate(PosStore& store, const char* sql, const QString& value)
{
    // The cast is unchecked: it holds because the store passed in is the fixture's SqlitePosStore,
    // while the callbacks see it as a plain PosStore.
    SqliteStatement(static_cast<SqlitePosStore&>(store).database(), sql).bindAll(value).run();
}

// Fields not named here keep the struct's own defaults. Tests that do not care about the time pass
// "t", since openedAt is stored as text and not parsed on the way in.
LocalShift shift(const char* id, const char* openedAt, const char* status = "open")
{
    return LocalShift{.localId = id, .userId = "u1", .userName = "Sara", .openedAt = openedAt, .status = status};
}

// The JSON holds the number alone and documentId stays unset, so a test that needs an id or
// another body has to set it itself.
LocalDoc doc(const char* number, const char* kind, const char* createdAt, const char* shiftId = "sh1")
{
    return LocalDoc{.localNumber = number, .kind = kind, .shiftLocalId = shiftId, .createdAt = createdAt,
                    .json = Json{{"number", number}}};
}

// Keeps the order of the documents, so one comparison checks both which were returned and in what
// sequence.
QStringList numbers(const std::vector<LocalDoc>& docs)
{
    QStringList out;
    for (const LocalDoc& d : docs)
        out << d.localNumber;
    return out;
}

} // namespace

// --- LocalShift ------------------------------------------------------------------------

TEST(LocalShiftTest, MinimalJsonGetsTheDefaults)
{
    // Just the identifying keys are given; what is absent falls back to an empty name and count, a
    // zero float and an open status, while the server and closing fields stay unset rather than
    // empty.
    const LocalShift s = LocalShift::fromJson(
        Json{{"localId", "sh1"}, {"userId", "u1"}, {"openedAt", "2026-01-01T08:00:00+03:00"}});
    EXPECT_EQ(s.userName, "");
    EXPECT_TRUE(s.openingCount.empty());
    EXPECT_EQ(s.openingFloat, "0.00");
    EXPECT_EQ(s.status, "open");
    EXPECT_EQ(s.serverId, std::nullopt);
    EXPECT_EQ(s.closingCount, std::nullopt);
    EXPECT_EQ(s.z, std::nullopt);
}

TEST(LocalShiftTest, ToJsonWritesAllKeysInOrderAndReadsBack)
{
    LocalShift s = shift("sh1", "2026-01-01T08:00:00+03:00");
    // A count maps a denomination, as text, to a number of pieces: here two of 100 and three of 5.
    s.openingCount = {{"100", 2}, {"5", 3}};
    const Json json = s.toJson();
    std::vector<std::string> keys;
    for (auto it = json.begin(); it != json.end(); ++it)
        keys.push_back(it.key());
    // The comparison is by position, so moving a key in toJson fails here. Unset fields are still
    // written, as null, which is why all thirteen keys appear for a shift that has just been
    // opened.
    EXPECT_EQ(keys, (std::vector<std::string>{"localId", "userId", "userName", "openedAt", "openingCount",
                                              "openingFloat", "status", "serverId", "number", "closedAt",
                                              "closingCount", "counted", "z"}));
    EXPECT_TRUE(json["serverId"].is_null());
    EXPECT_EQ(json["openingCount"].dump(), "{\"100\":2,\"5\":3}");
    EXPECT_EQ(LocalShift::fromJson(json), s);
}

TEST(LocalShiftTest, CountsBecomeWholeNumbers)
{
    Json json = shift("sh1", "t").toJson();
    // Fractions are cut toward zero, not rounded: 1.9 gives 1 where rounding would give 2, and
    // -1.5 gives -1 where rounding down would give -2.
    json["openingCount"] = Json{{"100", 2.0}, {"50", 1.9}, {"1", -1.5}};
    json["closingCount"] = Json{{"500", 1}};
    const LocalShift s = LocalShift::fromJson(json);
    EXPECT_EQ(s.openingCount, (CashCount{{"100", 2}, {"50", 1}, {"1", -1}}));
    EXPECT_EQ(s.closingCount, (CashCount{{"500", 1}}));
}

// The shift operations read a stored count and sum it with the shift
// arithmetic: both name the same count type.
TEST(LocalShiftTest, StoredCountSumsWithTheShiftArithmetic)
{
    Json json = shift("sh1", "t").toJson();
    json["openingCount"] = Json{{"100", 2}, {"0.50", 3}, {"5", 0}};
    const LocalShift s = LocalShift::fromJson(json);
    // 100 x 2 + 0.50 x 3 + 5 x 0 = 201.5, so the keys are read as exact decimals and a
    // denomination below one counts too.
    EXPECT_EQ(countTotal(s.openingCount), Dec::parse("201.5"));
    // A denomination with zero pieces is dropped, and the others keep their order and their key
    // text, "0.50" included.
    EXPECT_EQ(compactCount(s.openingCount), (CashCount{{"100", 2}, {"0.50", 3}}));
}

TEST(LocalShiftTest, BadStoredFormsAreRefused)
{
    // Each case spoils one key of a shift that is otherwise readable, so the error can come from
    // that key alone.
    const Json good = shift("sh1", "t").toJson();
    struct Case {
        const char* name;
        const char* key;
        Json value;
    };
    // The large counts lie outside a signed 64-bit integer, which ends near 9.22e18 either way.
    // The unsigned maximum is a whole number in JSON, yet turned into a signed 64-bit value it
    // would become -1, so it has to be refused by range and not by type.
    const Case cases[] = {
        {"localId_missing", "localId", nullptr},
        {"userId_number", "userId", 7},
        {"openedAt_missing", "openedAt", nullptr},
        {"count_not_number", "openingCount", Json{{"100", "two"}}},
        {"count_too_large", "openingCount", Json{{"100", 1e300}}},
        {"count_far_below", "closingCount", Json{{"100", -1e19}}},
        {"count_beyond_64_bits", "openingCount", Json{{"100", std::numeric_limits<std::uint64_t>::max()}}},
        {"z_not_object", "z", Json::array()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Json json = good;
        // A null value in the table means "remove the key", so these cases test a missing key and
        // not a key holding null.
        if (c.value.is_null())
            json.erase(c.key);
        else
            json[c.key] = c.value;
        EXPECT_THROW(LocalShift::fromJson(json), TypeError);
    }
    EXPECT_THROW(LocalShift::fromJson(Json::array()), TypeError);
}

TEST(LocalShiftTest, CopyWithChangesOnlyWhatIsGiven)
{
    LocalShift s = shift("sh1", "2026-01-01T08:00:00+03:00");
    s.openingCount = {{"100", 2}};
    s.openingFloat = "200.00";
    // With no field given the copy equals its source, which is the base the checks below rest on.
    EXPECT_EQ(s.copyWith({}), s);

    // Comparing whole shifts, not just the status, shows that no other field moved along with it.
    const LocalShift closed = s.copyWith({.status = QString("closed")});
    LocalShift expected = s;
    expected.status = "closed";
    EXPECT_EQ(closed, expected);

    // Designated initializers must follow the order in which the fields are declared, so a field
    // added to the change set needs its place here too.
    const LocalShift full = s.copyWith({.closedAt = QString("2026-01-01T17:00:00+03:00"),
                                        .closingCount = CashCount{{"50", 4}},
                                        .counted = QString("200.00"),
                                        .number = QString("N-7"),
                                        .serverId = QString("srv-1"),
                                        .z = Json{{"total", "10.00"}}});
    EXPECT_EQ(full.closedAt, "2026-01-01T17:00:00+03:00");
    EXPECT_EQ(full.closingCount, (CashCount{{"50", 4}}));
    EXPECT_EQ(full.counted, "200.00");
    EXPECT_EQ(full.number, "N-7");
    EXPECT_EQ(full.serverId, "srv-1");
    EXPECT_EQ(full.z, (Json{{"total", "10.00"}}));
    EXPECT_EQ(full.openingFloat, "200.00");
    EXPECT_EQ(full.status, "open");
}

// --- shifts in the store ----------------------------------------------------------------

TEST_F(RecordsTest, OpenShiftIsTheLatestOneNotClosed)
{
    // With no shift stored the answer is an empty optional, not an error. The later calls
    // dereference it unchecked because a shift that is not closed has been put just before.
    EXPECT_EQ(store().openShift(), std::nullopt);
    store().putShift(shift("a", "2026-01-01T08:00:00+03:00", "closed"));
    EXPECT_EQ(store().openShift(), std::nullopt) << "only closed shifts";
    store().putShift(shift("b", "2026-01-02T08:00:00+03:00"));
    EXPECT_EQ(store().openShift()->localId, "b");
    store().putShift(shift("c", "2026-01-03T08:00:00+03:00", "closing"));
    EXPECT_EQ(store().openShift()->localId, "c") << "a closing shift is not closed";
    // Closing "c" makes the search fall back to "b", the older shift that is still open; a closed
    // shift is passed over even when it is the latest.
    store().putShift(shift("c", "2026-01-03T08:00:00+03:00", "closed"));
    EXPECT_EQ(store().openShift()->localId, "b");
}

TEST_F(RecordsTest, PuttingAShiftAgainReplacesStatusAndJsonOnly)
{
    store().putShift(shift("a", "2026-01-01T08:00:00+03:00"));
    // Status and opening time both change here, which separates the two places a shift is kept:
    // the JSON takes both changes, the columns take the status alone.
    LocalShift moved = shift("a", "2026-12-31T08:00:00+03:00").copyWith({.status = QString("closed")});
    store().putShift(moved);
    EXPECT_EQ(store().shift("a"), moved);
    // Read from the columns directly, because shift() builds its answer from the JSON and would
    // show the new opening time, not the one the column still holds.
    SqliteStatement row(store().database(), "select status, opened_at from shifts where local_id = 'a'");
    ASSERT_TRUE(row.step());
    EXPECT_EQ(row.text(0), "closed");
    EXPECT_EQ(row.text(1), "2026-01-01T08:00:00+03:00") << "opened_at keeps its first value";
    EXPECT_EQ(store().shift("missing"), std::nullopt);
}

TEST_F(RecordsTest, UnreadableShiftRowFailsTheRead)
{
    // The text is a valid object but lacks localId and openedAt. Both exist as columns of the same
    // row, yet the read does not fill them in from there.
    rawExec("insert into shifts(local_id, status, opened_at, json) values (?, 'open', 't', ?)", "bad",
            "{\"userId\":\"u1\"}");
    EXPECT_THROW(store().shift("bad"), TypeError);
    EXPECT_THROW(store().openShift(), TypeError);
}

// --- documents ----------------------------------------------------------------------------

TEST_F(RecordsTest, ASecondDocumentUnderAKnownNumberIsRefusedAndTheFirstKept)
{
    // The second document differs from this one in kind, time, shift, id and body, so a partial
    // overwrite would show in the comparison whichever field it touched.
    LocalDoc first = doc("S-1", "sale", "2026-01-01T10:00:00+03:00");
    first.documentId = "srv-1";
    store().putDoc(first);
    LocalDoc second = doc("S-1", "refund", "2026-02-02T10:00:00+03:00", "other-shift");
    second.json = Json{{"number", "S-1"}, {"other", true}};
    // A plain try block is used because the message is examined as well; ADD_FAILURE covers the
    // case in which nothing is thrown.
    try {
        store().putDoc(second);
        ADD_FAILURE() << "a second document under S-1 was stored";
    } catch (const StoreError& e) {
        const QString message = e.message();
        // The text must give the number twice and both kinds, so whoever reads it can tell which
        // two documents met.
        EXPECT_EQ(message.count(QStringLiteral("S-1")), 2) << message.toStdString();
        EXPECT_TRUE(message.contains(QStringLiteral("sale")) && message.contains(QStringLiteral("refund")))
            << message.toStdString();
    }
    EXPECT_EQ(*store().doc("S-1"), first);

    // Inside a transaction too: the body fails and nothing of it is kept.
    EXPECT_THROW(test::await(store().transaction([&](PosStore& tx) -> QCoro::Task<void> {
                     // The counter is advanced before the write that fails, so there is something
                     // to roll back: currentSeq is 0 again afterwards. The lambda captures by
                     // reference, which holds because await finishes the coroutine within this
                     // same statement.
                     tx.nextSeq("sale");
                     tx.putDoc(second);
                     co_return;
                 })),
                 StoreError);
    EXPECT_EQ(*store().doc("S-1"), first);
    EXPECT_EQ(store().currentSeq("sale"), 0);
}

TEST_F(RecordsTest, UpdatingADocKeepsItsIdAndFirstFields)
{
    LocalDoc first = doc("S-1", "sale", "2026-01-01T10:00:00+03:00");
    first.documentId = "srv-1";
    store().putDoc(first);
    // The kind, shift and time given here differ from the stored ones on purpose: an update takes
    // over the JSON and leaves those three as first written.
    LocalDoc changed = doc("S-1", "refund", "2026-02-02T10:00:00+03:00", "other-shift");
    changed.json = Json{{"number", "S-1"}, {"printed", true}};
    store().updateDoc(changed);

    const LocalDoc stored = *store().doc("S-1");
    EXPECT_EQ(stored.documentId, "srv-1") << "none never erases a known id";
    EXPECT_EQ(stored.json, changed.json);
    EXPECT_EQ(stored.kind, "sale");
    EXPECT_EQ(stored.shiftLocalId, "sh1");
    EXPECT_EQ(stored.createdAt, "2026-01-01T10:00:00+03:00");
    // Updating an unknown number is an error and inserts nothing, unlike setDocumentId below,
    // which passes over it silently.
    EXPECT_THROW(store().updateDoc(doc("S-404", "sale", "t")), StoreError);
    EXPECT_EQ(store().doc("S-404"), std::nullopt);

    // An id that is given does replace a known one; it is the absent id in an update that leaves
    // the old one standing.
    store().setDocumentId("S-1", "srv-2");
    EXPECT_EQ(store().doc("S-1")->documentId, "srv-2");
    store().setDocumentId("S-404", "x"); // unknown: no error, no row
    EXPECT_EQ(store().doc("S-404"), std::nullopt);
}

TEST_F(RecordsTest, DocsAreNewestFirstFilteredAndLimited)
{
    // Put in an order that is not the order of time: P-1 comes last but is the oldest. R-1 and S-3
    // share 12:00, so their order depends on the tie rule.
    store().putDoc(doc("S-1", "sale", "2026-01-01T10:00:00+03:00"));
    store().putDoc(doc("S-2", "sale", "2026-01-01T11:00:00+03:00", "sh2"));
    store().putDoc(doc("R-1", "refund", "2026-01-01T12:00:00+03:00"));
    store().putDoc(doc("S-3", "sale", "2026-01-01T12:00:00+03:00"));
    store().putDoc(doc("P-1", "prepaid", "2026-01-01T09:00:00+03:00", "sh2"));

    struct Case {
        const char* name;
        int limit;
        DocQuery query;
        QStringList expected;
    };
    // Equal times are settled by number, descending, so S-3 stands before R-1. The limit applies
    // after sorting: 2 gives those two and not the first two stored. Filters that are set must
    // both match, which leaves S-2 alone for sales of sh2.
    const Case cases[] = {
        {"all_newest_first_ties_by_number", 10, {}, {"S-3", "R-1", "S-2", "S-1", "P-1"}},
        {"limited", 2, {}, {"S-3", "R-1"}},
        {"refunds_only", 10, {.kind = QString("refund")}, {"R-1"}},
        {"one_shift", 10, {.shiftLocalId = QString("sh2")}, {"S-2", "P-1"}},
        {"kind_and_shift", 10, {.kind = QString("sale"), .shiftLocalId = QString("sh2")}, {"S-2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(numbers(store().docs(c.limit, c.query)), c.expected);
    }
}

TEST_F(RecordsTest, RefundsOfASaleAreFoundByItsNumberOldestFirst)
{
    // The original is taken as Json rather than text so that a refund can also name it by a
    // number, as R-4 does.
    const auto refund = [](const char* number, const char* createdAt, Json original) {
        LocalDoc d = doc(number, "refund", createdAt);
        d.json["original"] = std::move(original);
        return d;
    };
    store().putDoc(doc("S-1", "sale", "2026-01-01T10:00:00+03:00"));
    // R-2 is stored before R-1 but is an hour later, so the expected order shows sorting by time
    // and not by insertion.
    store().putDoc(refund("R-2", "2026-01-01T12:00:00+03:00", "S-1"));
    store().putDoc(refund("R-1", "2026-01-01T11:00:00+03:00", "S-1"));
    // "S-10" begins with "S-1": a match by prefix would wrongly list R-3 among the refunds of S-1.
    store().putDoc(refund("R-3", "2026-01-01T11:30:00+03:00", "S-10"));
    store().putDoc(refund("R-4", "2026-01-01T11:40:00+03:00", 1));
    // A sale that names an original is no refund of it.
    LocalDoc sale = doc("S-2", "sale", "2026-01-01T13:00:00+03:00");
    sale.json["original"] = "S-1";
    store().putDoc(sale);
    // A damaged row stays out of the way.
    SqliteStatement(store().database(), "insert into docs(local_number, kind, shift_local_id, created_at, json) "
                                        "values ('R-9', 'refund', 'sh1', 't', 'not json')")
        .run();

    EXPECT_EQ(numbers(store().refundsOf("S-1")), (QStringList{"R-1", "R-2"}));
    EXPECT_EQ(numbers(store().refundsOf("S-10")), (QStringList{"R-3"}));
    EXPECT_EQ(numbers(store().refundsOf("S-404")), QStringList());
    // Found through its index, not by reading every document.
    SqliteStatement plan(store().database(),
                         "explain query plan select * from docs where kind = 'refund' and json_valid(json) "
                         "and json_extract(json, '$.original') = ?");
    // The plan describes the statement text written here, not the call to refundsOf, so the two
    // have to be kept alike by hand. An index on an expression is used when the query's expression
    // matches the indexed one.
    plan.bindAll(QString("S-1"));
    QString steps;
    // Column 3 of "explain query plan" is the readable detail, where SQLite names the index it
    // uses.
    while (plan.step())
        steps += plan.text(3);
    EXPECT_TRUE(steps.contains("docs_refund_original")) << steps.toStdString();
}

TEST_F(RecordsTest, DocWhoseJsonIsNotAnObjectFailsTheRead)
{
    // "[1]" is well-formed JSON, so parsing succeeds and it is the check for an object that fails.
    SqliteStatement(store().database(),
                    "insert into docs(local_number, kind, shift_local_id, created_at, json) values ('S-9', 'sale', 'x', 't', '[1]')")
        .run();
    EXPECT_THROW(store().doc("S-9"), TypeError);
    // The same shape is refused on the way in as well, but as ArgumentError: here the caller is
    // wrong, not the stored data.
    EXPECT_THROW(store().putDoc(LocalDoc{.localNumber = "S-10", .json = Json::array()}), ArgumentError);
}

// --- held carts -----------------------------------------------------------------------------

TEST_F(RecordsTest, HeldCartsKeepTheirPlaceWhenHeldAgain)
{
    store().putHeld("a", Json{{"v", 1}});
    store().putHeld("b", Json{{"v", 2}});
    // Holding "a" again replaces its cart but not its place, so it still comes before "b" below.
    store().putHeld("a", Json{{"v", 3}});
    const std::vector<HeldCart> held = store().held();
    ASSERT_EQ(held.size(), 2u);
    EXPECT_EQ(held[0], (HeldCart{"a", Json{{"v", 3}}}));
    EXPECT_EQ(held[1], (HeldCart{"b", Json{{"v", 2}}}));
    store().deleteHeld("a");
    // Deleting an id that is not held is no error, and "b" is left alone.
    store().deleteHeld("unknown");
    ASSERT_EQ(store().held().size(), 1u);
    EXPECT_EQ(store().held()[0].id, "b");
}

// --- catalog rows ---------------------------------------------------------------------------------

TEST_F(RecordsTest, CatalogRowIdsComeFromTheRowsIdValue)
{
    // Ids are kept as text: the number 12 becomes "12", and a row without an id is stored under
    // "null" instead of being refused.
    store().upsertCatalog("products", {Json{{"id", "p1"}, {"name", "tea"}}, Json{{"id", 12}}, Json{{"name", "no id"}}});
    SqliteStatement select(store().database(), "select id from catalog order by id");
    QStringList ids;
    while (select.step())
        ids << select.text(0);
    EXPECT_EQ(ids, QStringList({"12", "null", "p1"}));

    store().upsertCatalog("products", {Json{{"id", "p1"}, {"name", "green tea"}}});
    bool found = false;
    // Searches all rows because the order catalog() returns them in is not part of what this test
    // fixes.
    for (const Json& row : store().catalog("products"))
        found = found || row == Json{{"id", "p1"}, {"name", "green tea"}};
    EXPECT_TRUE(found) << "an upsert replaces the row with the same id";
    EXPECT_EQ(store().catalog("products").size(), 3u);
}

TEST_F(RecordsTest, ReplaceCatalogSwapsOneScopeOnly)
{
    // Products and customers share the id 1, so a replace or delete that ignored the scope would
    // lose the customer.
    store().upsertCatalog("products", {Json{{"id", 1}}, Json{{"id", 2}}});
    store().upsertCatalog("customers", {Json{{"id", 1}}});
    store().upsertCatalog("products", {}); // nothing happens
    store().replaceCatalog("products", {Json{{"id", 3}}});
    EXPECT_EQ(store().catalog("products"), std::vector<Json>({Json{{"id", 3}}}));
    // An empty replace empties the scope, whereas the empty upsert above changed nothing.
    store().replaceCatalog("products", {});
    EXPECT_TRUE(store().catalog("products").empty());
    EXPECT_EQ(store().catalog("customers").size(), 1u);
    store().clearCatalog();
    EXPECT_TRUE(store().catalog("customers").empty());
}

// A listing that names an id twice keeps its last row, as a later page
// would replace an earlier one; a listing that cannot be stored keeps the
// previous rows.
TEST_F(RecordsTest, ReplaceCatalogWithDuplicateIdsKeepsTheLastRow)
{
    // These two rows must be gone after the next call, which leaves the one row with id 5.
    store().replaceCatalog("products", {Json{{"id", 1}}, Json{{"id", 2}}});
    store().replaceCatalog("products", {Json{{"id", 5}, {"v", 1}}, Json{{"id", 5}, {"v", 2}}});
    const std::vector<Json> rows = store().catalog("products");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["v"], 2);

    // The sound row 6 comes before the bad one, so a replace that stored rows as it met them would
    // leave it behind. The count of 1 is the earlier row, and the transaction must be closed again
    // despite the error.
    EXPECT_THROW(store().replaceCatalog("products", {Json{{"id", 6}}, Json::array()}), TypeError);
    EXPECT_EQ(store().catalog("products").size(), 1u);
    EXPECT_FALSE(store().database().inTransaction());
}

// A scope is emptied a bounded number of rows at a time, alone or inside a
// transaction; other scopes keep their rows.
TEST_F(RecordsTest, CatalogRowsAreRemovedAFewAtATime)
{
    store().replaceCatalog("products", {Json{{"id", 1}}, Json{{"id", 2}}, Json{{"id", 3}}});
    store().replaceCatalog("units", {Json{{"id", 1}}});
    // The result is the number of rows really removed. Three rows with a limit of 2 give 2, then
    // 1, then 0, so a caller can repeat the call until nothing is left.
    EXPECT_EQ(store().removeCatalogRows("products", 2), 2);
    EXPECT_EQ(store().catalog("products").size(), 1u);
    const int inside = test::await(store().transaction([](PosStore& tx) -> QCoro::Task<int> {
        co_return tx.removeCatalogRows("products", 2);
    }));
    EXPECT_EQ(inside, 1);
    EXPECT_TRUE(store().catalog("products").empty());
    EXPECT_EQ(store().removeCatalogRows("products", 2), 0);
    EXPECT_EQ(store().catalog("units").size(), 1u);
}

// A slice of a pulled page goes in whole with the records that go with it
// (its cursor), and the log it leaves is folded into the file aside: the
// next write then starts the log afresh instead of lengthening it.
TEST_F(RecordsTest, PulledSliceGoesInWithItsCursorAndItsLogIsFoldedAside)
{
    // The names alone are 2000 x 200 = 400,000 bytes, about 98 pages at SQLite's default page size
    // of 4096. That keeps the slice's log well above the limit of 20 frames checked at the end.
    std::vector<CatalogRowText> rows;
    for (int i = 1; i <= 2000; ++i)
        rows.push_back(catalogRowText(Json{{"id", i}, {"name", std::string(200, 'n')}}));
    store().writeCatalogSlice("products", rows, false, {{QStringLiteral("cursor.products"), QStringLiteral("c1")}});
    EXPECT_EQ(store().catalog("products").size(), rows.size());
    EXPECT_EQ(store().kv("cursor.products"), QStringLiteral("c1"));
    EXPECT_FALSE(store().database().inTransaction());

    // Takes the file's path, not the store, and must finish before the next write: the log can
    // start afresh only when all its frames have been folded.
    test::await(SqlitePosStore::checkpointAside(path()));
    store().setKv("after", QStringLiteral("1"));
    int logFrames = -1;
    int folded = -1;
    // Used here to measure: a passive checkpoint reports how many frames the log holds. Without a
    // write-ahead log SQLite reports -1, so the check for at least 1 also shows that the log is in
    // use.
    ASSERT_EQ(sqlite3_wal_checkpoint_v2(store().database().handle(), nullptr, SQLITE_CHECKPOINT_PASSIVE, &logFrames,
                                        &folded),
              SQLITE_OK);
    EXPECT_GE(logFrames, 1);
    EXPECT_LT(logFrames, 20) << "the log went on from the slice's frames";
}

// While the log is folded aside, no commit folds it, however long it grows;
// once the hold ends, commits fold it again.
TEST_F(RecordsTest, LogFoldedAsideIsNotFoldedByACommit)
{
    // 1500 x 3000 bytes is 4.5 million, more than 1,098 pages of 4096, so one replace exceeds the
    // 1000 frames tested below. The first letter of the name fills the rows, which makes the
    // second catalog differ from the first.
    const auto bigCatalog = [](const char* name) {
        std::vector<Json> rows;
        for (int i = 1; i <= 1500; ++i)
            rows.push_back(Json{{"id", i}, {"name", std::string(3000, *name)}});
        return rows;
    };
    // The frames in the log after a commit that follows the one measured:
    // few when that one folded the log (the next write starts it afresh).
    const auto framesAfter = [this](const char* key) {
        store().setKv(key, QStringLiteral("1"));
        int logFrames = -1;
        int folded = -1;
        // Measuring also folds the log, so the frames counted for "held" do not carry over: the
        // next replace starts the log afresh, and a low count after it shows that its own commit
        // folded it.
        sqlite3_wal_checkpoint_v2(store().database().handle(), nullptr, SQLITE_CHECKPOINT_PASSIVE, &logFrames, &folded);
        return logFrames;
    };
    // The hold must be in place before the large write, since it is that write's commit that would
    // otherwise fold the log.
    store().foldLogAside(true);
    store().replaceCatalog("products", bigCatalog("a"));
    EXPECT_GT(framesAfter("held"), 1000);
    store().foldLogAside(false);
    store().replaceCatalog("products", bigCatalog("b"));
    EXPECT_LT(framesAfter("released"), 20);
}

// Stored JSON that is broken or not an object fails the read that meets it
// and changes nothing.
TEST_F(RecordsTest, RowsThatAreNotJsonObjectsFailTheirRead)
{
    struct Case {
        const char* name;
        const char* insert;
        std::function<void(PosStore&)> read;
    };
    // Each insert takes an id and a JSON text in that order, so rawExec can serve them all.
    const Case cases[] = {
        {"held", "insert into held(id, json) values (?, ?)", [](PosStore& s) { s.held(); }},
        {"catalog", "insert into catalog(scope, id, json) values ('products', ?, ?)",
         [](PosStore& s) { s.catalog("products"); }},
        {"shift", "insert into shifts(local_id, status, opened_at, json) values (?, 'open', 't', ?)",
         [](PosStore& s) { s.openShift(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rawExec(c.insert, "bad", "[1]");
        EXPECT_THROW(c.read(store()), TypeError);
        // Cleared between the two texts because the second row uses the same id, and a leftover
        // row would decide the error of the next read.
        store().database().exec("delete from held; delete from catalog; delete from shifts");
        // Cut off in the middle, this is not JSON at all, so the error is FormatError where "[1]"
        // gave TypeError.
        rawExec(c.insert, "bad", "{\"id\":");
        EXPECT_THROW(c.read(store()), FormatError);
        store().database().exec("delete from held; delete from catalog; delete from shifts");
    }
}

// JSON nested deeper than 256 levels, or with a number beyond a double,
// fails the read that meets it with the store's format error; it never
// takes the process down (deep nesting used to overflow the stack when the
// value was copied or written out) and never escapes as the JSON library's
// own error.
TEST_F(RecordsTest, HostileStoredJsonIsAFormatError)
{
    // An object holding lists nested `depth` levels deep, the object counted.
    auto nested = [](int depth) {
        // The object is one level and the lists make up the rest: nested(3) is {"a":[[]]}.
        return QStringLiteral("{\"a\":") + QString(depth - 1, '[') + QString(depth - 1, ']') + QStringLiteral("}");
    };
    // A writer plants the text and the reader must fail on it. Key-values take text as it is; the
    // other writers first store a sound record through the store and then overwrite its JSON
    // column, because those calls accept parsed values.
    struct Reader {
        const char* name;
        std::function<void(PosStore&, const QString&)> write;
        std::function<void(PosStore&)> read;
    };
    const Reader readers[] = {
        {"kv", [](PosStore& s, const QString& j) { s.setKv("prefs", j); }, [](PosStore& s) { s.kvJson("prefs"); }},
        {"held",
         [](PosStore& s, const QString& j) { s.putHeld("h", Json::object()); rawUpdate(s, "update held set json = ?", j); },
         [](PosStore& s) { s.held(); }},
        {"catalog",
         [](PosStore& s, const QString& j) {
             s.upsertCatalog("products", {Json{{"id", 1}}});
             rawUpdate(s, "update catalog set json = ?", j);
         },
         [](PosStore& s) { s.catalog("products"); }},
        {"doc",
         [](PosStore& s, const QString& j) {
             s.putDoc(doc("S-1", "sale", "t"));
             rawUpdate(s, "update docs set json = ?", j);
         },
         [](PosStore& s) { s.docs(10); }},
        {"outbox_payload",
         [](PosStore& s, const QString& j) {
             s.enqueue(NewOutboxItem{.idem = "k", .kind = "sale", .occurredAt = "t", .payload = Json::object(), .userId = "u"});
             rawUpdate(s, "update outbox set payload = ?", j);
         },
         [](PosStore& s) { s.outbox(); }},
        {"shift",
         [](PosStore& s, const QString& j) {
             s.putShift(shift("sh", "t"));
             rawUpdate(s, "update shifts set json = ?", j);
         },
         [](PosStore& s) { s.openShift(); }},
    };
    // 257 is the first depth refused, 100000 is deep enough to exhaust a stack if handled by
    // recursion, and 1e400 exceeds the largest double, about 1.8e308.
    const struct {
        const char* name;
        QString json;
    } inputs[] = {
        {"nesting_257", nested(257)},
        {"nesting_100000", nested(100000)},
        {"number_beyond_a_double", QStringLiteral("{\"a\": 1e400}")},
    };
    for (const Reader& r : readers) {
        // Six readers with three inputs each give eighteen combinations; the trace names the pair
        // that failed.
        for (const auto& input : inputs) {
            SCOPED_TRACE(std::string(r.name) + " " + input.name);
            r.write(store(), input.json);
            EXPECT_THROW(r.read(store()), FormatError);
            // Every table is emptied before the next input, as the writers reuse their keys: a
            // second putDoc under S-1, for example, would be refused before the bad text was
            // planted.
            store().database().exec("delete from kv; delete from held; delete from catalog; delete from docs; "
                                    "delete from outbox; delete from shifts;");
        }
    }
    // 256 levels are data like any other, and brackets inside a text are
    // not nesting.
    const QString brackets = QStringLiteral("{\"a\":\"\\\"") + QString(1000, '[') + QStringLiteral("\"}");
    // The text case puts an escaped quote before its 1000 brackets: a depth count that took this
    // quote for the end of the string would count them as nesting. Both inputs are written without
    // spaces, so dump() must return them character for character.
    for (const QString& json : {nested(256), brackets}) {
        store().setKv("prefs", json);
        EXPECT_EQ(qstr(store().kvJson("prefs")->dump()), json);
    }
}

TEST_F(RecordsTest, CatalogPageWithARowThatIsNotAnObjectIsRefusedWhole)
{
    // Each refused page below starts with a sound row that would change this one: the upsert would
    // rename it, the replace would remove it. Finding it untouched shows that nothing of either
    // page was kept.
    store().upsertCatalog("products", {Json{{"id", 1}, {"name", "tea"}}});
    EXPECT_THROW(store().upsertCatalog("products", {Json{{"id", 1}, {"name", "coffee"}}, Json::array({2})}), TypeError);
    EXPECT_THROW(store().replaceCatalog("products", {Json{{"id", 3}}, Json("4")}), TypeError);
    EXPECT_EQ(store().catalog("products"), std::vector<Json>({Json{{"id", 1}, {"name", "tea"}}}));
    EXPECT_FALSE(store().database().inTransaction());
}

// --- the clock guard's memory ----------------------------------------------------------------------

TEST_F(RecordsTest, ClockMemorySurvivesARestart)
{
    {
        // The block ends this memory before the store beneath it is reopened; the second one
        // starts with nothing but the file.
        KvClockMemory memory(store());
        memory.write("clock.offlineFlag", QString("back:-6000"));
        memory.write("clock.lastWallMs", QString("1767225600000"));
        memory.write("clock.serverOffsetMs", QString("12"));
        // Writing an empty optional removes the value: the earlier "12" must not come back after
        // the restart.
        memory.write("clock.serverOffsetMs", std::nullopt);
    }
    reopen();
    KvClockMemory memory(store());
    EXPECT_EQ(memory.read("clock.offlineFlag"), "back:-6000");
    EXPECT_EQ(memory.read("clock.lastWallMs"), "1767225600000");
    EXPECT_EQ(memory.read("clock.serverOffsetMs"), std::nullopt);
    EXPECT_EQ(store().kv("clock.offlineFlag"), "back:-6000") << "kept in the key-value table";
}

TEST_F(RecordsTest, ClockSetBackAcrossARestartIsStillNoticed)
{
    test::FakeClock clock(1'767'225'600'000, 1'000'000);
    {
        KvClockMemory memory(store());
        ClockGuard guard(memory, clock);
        // This check also leaves the wall time in the store. Without it the guard made after the
        // restart would have nothing to compare the clock with.
        EXPECT_EQ(guard.check().problem(), ClockProblem::none);
    }
    reopen();
    clock.setWallMs(clock.wallMs() - 6000); // set back while the till was off
    KvClockMemory memory(store());
    ClockGuard guard(memory, clock);
    const ClockVerdict verdict = guard.check();
    EXPECT_EQ(verdict.problem(), ClockProblem::wentBackwards);
    // The flag records the jump in milliseconds: the clock stands 6000 below the last time seen,
    // hence "back:-6000".
    EXPECT_EQ(store().kv("clock.offlineFlag"), "back:-6000");
    reopen();
    KvClockMemory again(store());
    // The clock has not moved since the last check, so the problem reported here comes from the
    // stored flag and not from a new comparison.
    EXPECT_EQ(ClockGuard(again, clock).check().problem(), ClockProblem::wentBackwards) << "the flag stays";
}
