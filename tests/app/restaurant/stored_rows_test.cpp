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

} // namespace
} // namespace pos
