#include "restaurant/stored_rows.h"

#include "async_wait.h"
#include "core/json_read.h"
#include "restaurant/lan/kitchen_state.h"
#include "restaurant/lan/kitchen_store.h"
#include "store/sqlite_pos_store.h"
#include "store/sqlite_statement.h"
#include "store/store_error.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <functional>
#include <map>
#include <stdexcept>

namespace pos {
namespace {

using test::await;

class StoredRowsTest : public testing::Test {
protected:
    QTemporaryDir dir;
    std::unique_ptr<SqlitePosStore> store =
        SqlitePosStore::open(dir.filePath(QStringLiteral("rows.db")), std::chrono::milliseconds(50));

    // The rows written by the connection since the last call.
    qint64 writes()
    {
        SqliteStatement select(store->database(), "select total_changes()");
        select.step();
        const qint64 total = select.integer(0);
        const qint64 made = total - m_total;
        m_total = total;
        return made;
    }

    // The list as wanted: each element's id and text.
    static StoredRows::Wanted wanted(const std::vector<std::pair<QString, std::string>>& list)
    {
        StoredRows::Wanted out;
        for (const auto& [id, text] : list)
            out.emplace_back(id, &text);
        return out;
    }

    // The elements' texts in stored order.
    QStringList texts(const QString& base = QStringLiteral("list"))
    {
        QStringList out;
        for (const StoredRows::Row& row : StoredRows(base).read(*store))
            out << row.text;
        return out;
    }

    qint64 m_total = 0;
};

TEST_F(StoredRowsTest, ASyncWritesOnlyWhatChangedAndKeepsTheListsOrder)
{
    StoredRows rows(QStringLiteral("list"));
    std::vector<std::pair<QString, std::string>> list{{"a", R"({"a":1})"}, {"b", R"({"b":1})"}, {"c", R"({"c":1})"}};
    rows.sync(*store, wanted(list));
    EXPECT_EQ(texts(), (QStringList{R"({"a":1})", R"({"b":1})", R"({"c":1})"}));
    writes();

    // One element changed: one record written. Nothing changed: no write.
    list[1].second = R"({"b":2})";
    rows.sync(*store, wanted(list));
    EXPECT_EQ(writes(), 1);
    rows.sync(*store, wanted(list));
    EXPECT_EQ(writes(), 0);

    // One leaves, one comes: a new one goes last, and one that left and
    // comes back too, as in the list itself.
    list.erase(list.begin());
    list.emplace_back("d", R"({"d":1})");
    rows.sync(*store, wanted(list));
    EXPECT_EQ(writes(), 2);
    list.emplace_back("a", R"({"a":3})");
    rows.sync(*store, wanted(list));
    EXPECT_EQ(texts(), (QStringList{R"({"b":2})", R"({"c":1})", R"({"d":1})", R"({"a":3})"}));
    EXPECT_EQ(StoredRows::listText(*store, QStringLiteral("list")), QStringLiteral(R"([{"b":2},{"c":1},{"d":1},{"a":3}])"));

    // A new process adopts what it read: an unchanged list writes nothing,
    // a new element still goes last.
    StoredRows again(QStringLiteral("list"));
    for (const StoredRows::Row& row : again.read(*store)) {
        // Each element here is {"<its id>": n}.
        const Json element = parseJson(utf8(row.text), QStringLiteral("row"));
        again.adopt(qstr(element.items().begin().key()), row);
    }
    again.sync(*store, wanted(list));
    writes();
    again.sync(*store, wanted(list));
    EXPECT_EQ(writes(), 0);
    list.emplace_back("e", R"({"e":1})");
    again.sync(*store, wanted(list));
    EXPECT_EQ(writes(), 1);
    EXPECT_EQ(texts().last(), QStringLiteral(R"({"e":1})"));
    // Records of other lists are not read with it.
    store->setKv(QStringLiteral("list.unreadable.1"), QStringLiteral("x"));
    store->setKv(QStringLiteral("listing#000000000001"), QStringLiteral("x"));
    EXPECT_EQ(texts().size(), 5);
}

// An earlier version's whole list under the key itself is removed by the
// first sync, in the same transaction that writes its elements.
TEST_F(StoredRowsTest, TheFirstSyncReplacesAnEarlierWholeList)
{
    store->setKv(QStringLiteral("list"), QStringLiteral(R"([{"a":1},{"b":1}])"));
    EXPECT_EQ(StoredRows::listText(*store, QStringLiteral("list")), QStringLiteral(R"([{"a":1},{"b":1}])"));
    StoredRows rows(QStringLiteral("list"));
    EXPECT_TRUE(rows.legacyText(*store));
    const std::vector<std::pair<QString, std::string>> list{{"a", R"({"a":1})"}, {"b", R"({"b":1})"}};
    rows.sync(*store, wanted(list));
    EXPECT_FALSE(store->kv(QStringLiteral("list")));
    EXPECT_EQ(StoredRows::listText(*store, QStringLiteral("list")), QStringLiteral(R"([{"a":1},{"b":1}])"));
}

// A write that fails (the file locked by another program) takes nothing as
// written: the next sync writes it all.
TEST_F(StoredRowsTest, AFailedWriteIsWrittenWholeByTheNextSync)
{
    StoredRows rows(QStringLiteral("list"));
    std::vector<std::pair<QString, std::string>> list{{"a", "1"}, {"b", "1"}};
    rows.sync(*store, wanted(list));
    list[0].second = "2";
    list.emplace_back("c", "1");

    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(dir.filePath(QStringLiteral("rows.db")).toUtf8().constData(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "begin immediate", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_THROW(rows.sync(*store, wanted(list)), StoreError);
    sqlite3_exec(other, "rollback", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_EQ(texts(), (QStringList{"1", "1"}));

    writes();
    rows.sync(*store, wanted(list));
    EXPECT_EQ(writes(), 2);
    EXPECT_EQ(texts(), (QStringList{"2", "1", "1"}));
}

// Written through a transaction that rolls back: written again next time.
TEST_F(StoredRowsTest, WritesOfATransactionThatRolledBackAreMadeAgain)
{
    StoredRows rows(QStringLiteral("list"));
    std::vector<std::pair<QString, std::string>> list{{"a", "1"}, {"b", "1"}};
    rows.sync(*store, wanted(list));
    std::vector<std::pair<QString, std::string>> changed{{"a", "2"}, {"c", "1"}};
    EXPECT_THROW(await(store->transaction([&](PosStore& tx) -> QCoro::Task<void> {
                     rows.sync(tx, wanted(changed), true);
                     throw std::runtime_error("the sale failed");
                     co_return;
                 })),
                 std::runtime_error);
    EXPECT_EQ(texts(), (QStringList{"1", "1"}));
    rows.sync(*store, wanted(changed));
    EXPECT_EQ(texts(), (QStringList{"2", "1"}));
}

// A list read back as a map by id is written by the elements named: the
// others are not looked at, a new one goes last whatever its id, a null text
// removes one, and a mix with whole syncs reads back as the map it is.
TEST_F(StoredRowsTest, SomeElementsAreWrittenWithoutTheRest)
{
    store->setKv(QStringLiteral("list"), QStringLiteral(R"([{"z":0}])"));
    StoredRows rows(QStringLiteral("list"));
    const std::string a1 = R"({"a":1})", b1 = R"({"b":1})", c1 = R"({"c":1})", b2 = R"({"b":2})";
    rows.syncSome(*store, {{"c", &c1}, {"a", &a1}});
    EXPECT_FALSE(store->kv(QStringLiteral("list")));
    EXPECT_EQ(texts(), (QStringList{c1.c_str(), a1.c_str()}));
    writes();

    struct Case {
        const char* name;
        StoredRows::Wanted changed;
        qint64 writes;
        QStringList after;
    };
    const Case cases[] = {
        {"a_new_one_goes_last", {{"b", &b1}}, 1, {c1.c_str(), a1.c_str(), b1.c_str()}},
        {"the_same_text_writes_nothing", {{"a", &a1}, {"b", &b1}}, 0, {c1.c_str(), a1.c_str(), b1.c_str()}},
        {"a_changed_one_keeps_its_place", {{"b", &b2}}, 1, {c1.c_str(), a1.c_str(), b2.c_str()}},
        {"a_null_text_removes_it", {{"c", nullptr}, {"x", nullptr}}, 1, {a1.c_str(), b2.c_str()}},
        {"nothing_named_writes_nothing", {}, 0, {a1.c_str(), b2.c_str()}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rows.syncSome(*store, c.changed);
        EXPECT_EQ(writes(), c.writes);
        EXPECT_EQ(texts(), c.after);
    }
    EXPECT_EQ(rows.size(), 2);
    QStringList ids = rows.ids();
    ids.sort();
    EXPECT_EQ(ids, (QStringList{"a", "b"}));

    // A failed write takes nothing as written: the next one writes it.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(dir.filePath(QStringLiteral("rows.db")).toUtf8().constData(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "begin immediate", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_THROW(rows.syncSome(*store, {{"c", &c1}, {"a", nullptr}}), StoreError);
    sqlite3_exec(other, "rollback", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_EQ(texts(), (QStringList{a1.c_str(), b2.c_str()}));
    rows.syncSome(*store, {{"c", &c1}, {"a", nullptr}});
    EXPECT_EQ(texts(), (QStringList{b2.c_str(), c1.c_str()}));
}

TEST_F(StoredRowsTest, ElementsWithoutIdsAreKeptByTextAndCount)
{
    StoredRows rows(QStringLiteral("list"));
    rows.syncTexts(*store, {"x", "y", "x"});
    // The first "x" leaves: the records keep the list's order.
    rows.syncTexts(*store, {"y", "x"});
    EXPECT_EQ(StoredRows::listText(*store, QStringLiteral("list")), QStringLiteral("[y,x]"));
    rows.syncTexts(*store, {"y", "x", "z", "x"});
    writes();
    rows.syncTexts(*store, {"y", "x", "z", "x"});
    EXPECT_EQ(writes(), 0);
    EXPECT_EQ(StoredRows::listText(*store, QStringLiteral("list")), QStringLiteral("[y,x,z,x]"));
}

// --- the kitchen state --------------------------------------------------------------

class KitchenStoreTest : public StoredRowsTest {
protected:
    QDateTime now = QDateTime::fromString(QStringLiteral("2026-03-01T12:00:00Z"), Qt::ISODate);
    std::vector<KitchenStation> stations()
    {
        KitchenStation grill;
        grill.id = QStringLiteral("grill");
        grill.kind = QStringLiteral("prep");
        KitchenStation bar;
        bar.id = QStringLiteral("bar");
        bar.kind = QStringLiteral("bar");
        return {grill, bar};
    }
    std::vector<StationRoute> routes() { return {StationRoute{QStringLiteral("bar"), QStringLiteral("drinks"), std::nullopt, {}, std::nullopt}}; }
    std::unique_ptr<KitchenState> make()
    {
        return std::make_unique<KitchenState>([this] { return now; }, routes(), stations());
    }
    static LanFire fire(int n)
    {
        LanFire f;
        f.fireId = QStringLiteral("fire-%1").arg(n);
        f.orderLocalId = QStringLiteral("order-%1").arg(n);
        f.type = OrderType::dineIn;
        for (int k = 0; k < 2; ++k) {
            LanFireItem i;
            i.key = QStringLiteral("item-%1-%2").arg(n).arg(k);
            i.categoryId = k ? QStringLiteral("drinks") : QStringLiteral("mains");
            i.nameAr = QStringLiteral("صنف");
            i.qty = QStringLiteral("1");
            f.items.push_back(i);
        }
        return f;
    }
};

// A till updated in the field: its whole "rest.hub" (tickets inside) reads
// as it stands; the first save moves the tickets to their records and
// writes the rest without them; it all reads back the same.
TEST_F(KitchenStoreTest, AnEarlierWholeStateIsReadAndMovedToRecords)
{
    auto before = make();
    for (int n = 0; n < 5; ++n)
        before->fire(fire(n));
    store->setKv(QStringLiteral("rest.hub"), QString::fromUtf8(before->storedText()));

    KitchenStore kitchen;
    auto state = make();
    ASSERT_TRUE(kitchen.load(*store, *state));
    EXPECT_EQ(state->toJson(), before->toJson());
    kitchen.save(*store, *state);
    const Json rest = parseJson(utf8(*store->kv(QStringLiteral("rest.hub"))), QStringLiteral("rest"));
    EXPECT_FALSE(rest.contains("tickets"));
    EXPECT_EQ(store->kvWithPrefix(QStringLiteral("rest.hub.ticket#")).size(), 10u);
    EXPECT_EQ(*KitchenStore::stored(*store), before->toJson());

    auto again = make();
    KitchenStore reread;
    ASSERT_TRUE(reread.load(*store, *again));
    EXPECT_EQ(again->toJson(), before->toJson());
    // Read back as written: saving again writes nothing.
    writes();
    reread.save(*store, *again);
    EXPECT_EQ(writes(), 0);
}

// A change writes its tickets and, when it changed, the rest: a priority
// on one ticket is one record.
TEST_F(KitchenStoreTest, AChangeWritesItsTicketsAndTheRestOnlyWhenItChanged)
{
    KitchenStore kitchen;
    auto state = make();
    EXPECT_FALSE(kitchen.load(*store, *state));
    for (int n = 0; n < 50; ++n)
        state->fire(fire(n));
    kitchen.save(*store, *state);
    writes();

    const QString key = state->tickets().at(7).key;
    state->action(key, QStringLiteral("priority"));
    kitchen.save(*store, *state);
    EXPECT_EQ(writes(), 1);

    state->fire(fire(50));
    kitchen.save(*store, *state);
    EXPECT_EQ(writes(), 5); // two tickets, its fire, its order and the day's number
    EXPECT_EQ(*KitchenStore::stored(*store), state->toJson());

    kitchen.remove(*store);
    EXPECT_FALSE(KitchenStore::stored(*store));
    EXPECT_TRUE(store->kvWithPrefix(QStringLiteral("rest.hub")).empty());
}

// A ticket record that does not read refuses the whole state (it is not
// half loaded) and gives the stored text to keep aside; the next save
// replaces every record.
TEST_F(KitchenStoreTest, AnUnreadableTicketRecordRefusesTheStateAndIsReplaced)
{
    KitchenStore kitchen;
    auto state = make();
    state->fire(fire(1));
    kitchen.save(*store, *state);
    store->setKv(QStringLiteral("rest.hub.ticket#000000000099"), QStringLiteral("{not json"));

    KitchenStore reread;
    auto fresh = make();
    QString kept;
    EXPECT_THROW(reread.load(*store, *fresh, &kept), FormatError);
    EXPECT_EQ(fresh->ticketCount(), 0);
    EXPECT_TRUE(kept.contains(QStringLiteral("{not json")));
    reread.save(*store, *fresh);
    EXPECT_TRUE(store->kvWithPrefix(QStringLiteral("rest.hub.ticket#")).empty());
    EXPECT_EQ(*KitchenStore::stored(*store), fresh->toJson());
}

// The kitchen store of a device stopped while its records were read on the
// worker (a hub's controller destroyed as it started): the read comes back
// to nothing of the store's, loads nothing and says so. The read of a
// store still there is the one the synchronous load gives.
TEST_F(KitchenStoreTest, AStoreGoneWhileItsRecordsAreReadLoadsNothing)
{
    auto before = make();
    for (int n = 0; n < 300; ++n)
        before->fire(fire(n));
    KitchenStore writer;
    writer.save(*store, *before);

    {
        KitchenStore kitchen;
        auto state = make();
        ASSERT_TRUE(await(kitchen.loadInTurns(*store, *state)));
        EXPECT_EQ(state->toJson(), before->toJson());
    }

    auto kitchen = std::make_unique<KitchenStore>();
    auto state = make();
    // The task runs to the worker's read and waits there for the loop.
    QCoro::Task<bool> loading = kitchen->loadInTurns(*store, *state);
    kitchen.reset();
    EXPECT_FALSE(await(std::move(loading)));
    EXPECT_EQ(state->ticketCount(), 0);
}

// The hub's records as they stand: key -> text.
std::map<QString, QString> hubRecords(PosStore& store)
{
    std::map<QString, QString> out;
    for (auto& [key, text] : store.kvWithPrefix(QStringLiteral("rest.hub")))
        out.emplace(key, text);
    return out;
}

// How many records were added, removed or changed between two snapshots.
qint64 recordsChanged(const std::map<QString, QString>& before, const std::map<QString, QString>& after)
{
    qint64 changed = 0;
    for (const auto& [key, text] : after) {
        const auto it = before.find(key);
        if (it == before.end() || it->second != text)
            ++changed;
    }
    for (const auto& [key, text] : before)
        changed += after.count(key) ? 0 : 1;
    return changed;
}

// Every kind of change writes the records it changed and no other (the
// rows written are exactly the records that differ afterwards), and the
// store read back is the state in memory, after each step.
TEST_F(KitchenStoreTest, EachChangeWritesWhatItChangedAndReadsBackAsInMemory)
{
    KitchenStore kitchen;
    auto state = make();
    EXPECT_FALSE(kitchen.load(*store, *state));
    for (int n = 0; n < 6; ++n)
        state->fire(fire(n));
    kitchen.save(*store, *state);
    const auto keyOf = [&](int order, const char* station) {
        for (const KdsTicket& t : state->tickets()) {
            if (t.orderLocalId == QStringLiteral("order-%1").arg(order) && t.stationId == QString::fromLatin1(station))
                return t.key;
        }
        return QString();
    };
    KdsTicket fromServer;
    fromServer.key = QStringLiteral("srv-1");
    fromServer.serverId = QStringLiteral("srv-1");
    fromServer.orderId = QStringLiteral("o-9");
    fromServer.stationId = QStringLiteral("grill");
    fromServer.status = QStringLiteral("preparing");
    fromServer.number = QStringLiteral("77");
    fromServer.firedAt = now;
    LanFire again = fire(10);
    again.fireId = QStringLiteral("fire-10-again");

    struct Step {
        const char* name;
        std::function<void()> change;
        // The rows written; -1 where only the comparison with what changed counts.
        qint64 writes;
    };
    const std::vector<Step> steps{
        {"priority", [&] { state->action(keyOf(0, "grill"), QStringLiteral("priority")); }, 1},
        {"ready", [&] { state->action(keyOf(0, "grill"), QStringLiteral("ready")); }, 1},
        {"bump", [&] { state->action(keyOf(0, "bar"), QStringLiteral("bump")); }, 1},
        {"recall", [&] { state->action(keyOf(0, "grill"), QStringLiteral("recall")); }, 1},
        {"unknown key", [&] { state->action(QStringLiteral("nope"), QStringLiteral("bump")); }, 0},
        // Two tickets, the fire, the order and the day's number.
        {"fire of a new order", [&] { state->fire(fire(10)); }, 5},
        // Two tickets and the fire; the order and the number stay.
        {"second fire of the order", [&] { state->fire(again); }, 3},
        {"the same fire again", [&] { state->fire(again); }, 0},
        {"void", [&] { state->voidItem(QStringLiteral("order-1"), QStringLiteral("item-1-0")); }, 1},
        // Its two tickets bumped and the order done.
        {"done", [&] { state->done(QStringLiteral("order-2")); }, 3},
        // The ticket, its stand-in order (numbered by the hub: the day's
        // number too) and the back office's status.
        {"back-office ticket of an unknown order", [&] { state->cloudTicket(fromServer); }, 4},
        {"link", [&] { state->link(QStringLiteral("o-9"), QStringLiteral("order-3")); }, -1},
        {"prune the next morning",
         [&] {
             now = now.addSecs(19 * 3600);
             state->prune(now);
         },
         -1},
        {"first fire of a new day", [&] { state->fire(fire(11)); }, 5},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        const auto before = hubRecords(*store);
        writes();
        step.change();
        kitchen.save(*store, *state);
        const qint64 written = writes();
        EXPECT_EQ(written, recordsChanged(before, hubRecords(*store)));
        if (step.writes >= 0) {
            EXPECT_EQ(written, step.writes);
        }
        KitchenStore reread;
        auto back = make();
        ASSERT_TRUE(reread.load(*store, *back));
        EXPECT_EQ(back->toJson(), state->toJson());
    }
    // The prune took what it should, and the new day numbers from 1.
    EXPECT_FALSE(state->order(QStringLiteral("order-2")));
    EXPECT_EQ(state->order(QStringLiteral("order-11"))->number, QStringLiteral("1"));
    // A restart goes on with the day's numbers.
    KitchenStore reread;
    auto back = make();
    ASSERT_TRUE(reread.load(*store, *back));
    EXPECT_EQ(back->nextNumber(), QStringLiteral("2"));
}

// A till updated from the version that kept the state without its tickets
// under "rest.hub" and each ticket as a record: it reads as it stands, and
// the first save moves fires, orders and the maps to records in one write,
// leaving only the day's numbering under "rest.hub".
TEST_F(KitchenStoreTest, TheFormWithTicketRecordsIsReadAndMovedToRecords)
{
    auto before = make();
    for (int n = 0; n < 4; ++n)
        before->fire(fire(n));
    KdsTicket fromServer;
    fromServer.key = QStringLiteral("srv-1");
    fromServer.serverId = QStringLiteral("srv-1");
    fromServer.orderId = QStringLiteral("o-1");
    fromServer.stationId = QStringLiteral("grill");
    fromServer.status = QStringLiteral("new");
    fromServer.firedAt = now;
    before->cloudTicket(fromServer);
    before->done(QStringLiteral("order-0"));
    store->setKv(QStringLiteral("rest.hub"), QString::fromStdString(before->storedTextWithoutTickets()));
    int place = 0;
    for (const auto& [key, text] : before->ticketTexts())
        store->setKv(QStringLiteral("rest.hub.ticket#%1").arg(++place, 12, 10, QLatin1Char('0')), QString::fromStdString(*text));
    const int seq = before->seq();

    KitchenStore kitchen;
    auto state = make();
    ASSERT_TRUE(kitchen.load(*store, *state));
    EXPECT_EQ(state->toJson(), before->toJson());
    writes();
    kitchen.save(*store, *state);
    // Nothing of the tickets is written again: 4 fires, 5 orders (one the
    // back-office order's stand-in), 1 status and the head.
    EXPECT_EQ(writes(), 11);
    const Json head = parseJson(utf8(*store->kv(QStringLiteral("rest.hub"))), QStringLiteral("head"));
    EXPECT_EQ(head, (Json{{"seq", seq}, {"seqDay", "2026-03-01"}}));
    EXPECT_EQ(store->kvWithPrefix(QStringLiteral("rest.hub.order#")).size(), 5u);
    EXPECT_EQ(*KitchenStore::stored(*store), before->toJson());

    KitchenStore reread;
    auto again = make();
    ASSERT_TRUE(reread.load(*store, *again));
    EXPECT_EQ(again->toJson(), before->toJson());
    writes();
    reread.save(*store, *again);
    EXPECT_EQ(writes(), 0);
    EXPECT_EQ(again->nextNumber(), QString::number(seq + 1));
}

// A record of any part that does not read refuses the whole state and gives
// the stored text to keep aside; the next save replaces every record.
TEST_F(KitchenStoreTest, AnUnreadableRecordOfAnyPartRefusesTheStateAndIsReplaced)
{
    const std::vector<std::pair<QString, QString>> bad{
        {QStringLiteral("rest.hub.order#000000000099"), QStringLiteral("{not json")},
        {QStringLiteral("rest.hub.fire#000000000099"), QStringLiteral("[1]")},
        {QStringLiteral("rest.hub.serverOrder#000000000099"), QStringLiteral(R"({"local":"order-1"})")},
        {QStringLiteral("rest.hub.cloudStatus#000000000099"), QStringLiteral(R"({"id":7})")},
    };
    for (const auto& [key, text] : bad) {
        SCOPED_TRACE(key.toStdString());
        KitchenStore kitchen;
        auto state = make();
        state->fire(fire(1));
        kitchen.save(*store, *state);
        store->setKv(key, text);

        KitchenStore reread;
        auto fresh = make();
        QString kept;
        EXPECT_THROW(reread.load(*store, *fresh, &kept), FormatError);
        EXPECT_EQ(fresh->ticketCount(), 0);
        EXPECT_TRUE(kept.contains(text));
        reread.save(*store, *fresh);
        EXPECT_FALSE(store->kv(key));
        EXPECT_EQ(hubRecords(*store).size(), 1u); // the head alone
        EXPECT_EQ(*KitchenStore::stored(*store), fresh->toJson());
    }
}

// A save that fails (the file locked by another program) takes nothing as
// stored: the next save writes the change.
TEST_F(KitchenStoreTest, AFailedSaveIsWrittenByTheNextOne)
{
    KitchenStore kitchen;
    auto state = make();
    state->fire(fire(1));
    kitchen.save(*store, *state);
    state->fire(fire(2));
    state->done(QStringLiteral("order-1"));

    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(dir.filePath(QStringLiteral("rows.db")).toUtf8().constData(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "begin immediate", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_THROW(kitchen.save(*store, *state), StoreError);
    sqlite3_exec(other, "rollback", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_NE(*KitchenStore::stored(*store), state->toJson());

    kitchen.save(*store, *state);
    EXPECT_EQ(*KitchenStore::stored(*store), state->toJson());
}

} // namespace
} // namespace pos
