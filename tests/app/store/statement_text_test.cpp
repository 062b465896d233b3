// The statements the store sends to SQLite, as SQLite itself sees them: the
// texts are part of the store's contract (other tools and older builds read
// the same file), so every operation is checked word for word, and the
// schema is checked against the definitions SQLite keeps in the file.

#include "store/sqlite_pos_store.h"

#include "async_wait.h"
#include "store/sqlite_statement.h"
#include "store/store_error.h"
#include "store_fixture.h"

#include <QFile>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>

using namespace pos;

namespace {

// Records the text of every statement the connection starts (statements run
// by triggers are left out). Stops recording when destroyed.
class StatementLog {
public:
    // SQLite keeps this object's address as the context of its callback, which is why the class
    // cannot be copied. A connection has one trace callback, so a second log on the same
    // connection would take the place of the first. Recording starts here, and what ran while the
    // store was being opened is not in the log. The connection must outlive the log, as the
    // destructor still uses it.
    explicit StatementLog(SqliteDatabase& db) : m_db(db.handle())
    {
        sqlite3_trace_v2(m_db, SQLITE_TRACE_STMT, &StatementLog::record, this);
    }
    ~StatementLog() { sqlite3_trace_v2(m_db, 0, nullptr, nullptr); }
    StatementLog(const StatementLog&) = delete;
    StatementLog& operator=(const StatementLog&) = delete;

    // Hands over the texts and leaves the log empty, so each call returns what ran since the one
    // before it.
    QStringList take() { return std::exchange(m_texts, {}); }
    // One statement a line, for readable failure messages.
    std::string takeText() { return take().join('\n').toStdString(); }

private:
    // Static because SQLite calls it as a plain C function and passes the object back as a
    // pointer. The text is the statement as it was prepared, with its question marks and not the
    // bound values, so expected texts can be compared whatever the data. SQLite reports statements
    // inside a trigger as a comment starting with two dashes, which the check drops.
    static int record(unsigned, void* self, void*, void* text)
    {
        const QString sql = QString::fromUtf8(static_cast<const char*>(text));
        if (!sql.startsWith(QStringLiteral("--")))
            static_cast<StatementLog*>(self)->m_texts << sql;
        return 0;
    }

    sqlite3* m_db;
    QStringList m_texts;
};

const char* const kKvSelect = "select value from kv where key = ?";
const char* const kKvUpsert =
    "insert into kv(key, value) values (?, ?) on conflict(key) do update set value = excluded.value";
const char* const kCatalogUpsert =
    "insert into catalog(scope, id, json) values (?, ?, ?) on conflict(scope, id) do update set json = excluded.json";
const char* const kOutboxSelectOne = "select * from outbox where idem = ?";

// Items differ in idem alone. The setup queues k1 and the cases queue k2, so the insert in the
// enqueue case adds a new row instead of meeting the conflict clause.
NewOutboxItem queued(const char* idem)
{
    return NewOutboxItem{.idem = idem, .kind = "sale", .label = QString("S-1"), .occurredAt = "t",
                         .payload = Json{{"n", 1}}, .userId = "u1"};
}

// The operation runs through the PosStore interface, and its statements must match expected in
// number, order and wording. An empty list means that the operation sends nothing to SQLite.
struct Case {
    const char* name;
    std::function<void(PosStore&)> run;
    QStringList expected;
};

// Each case runs on a store that already holds one key, shift, document,
// held cart, catalog row and outbox item.
const std::vector<Case>& cases()
{
    // The name also becomes part of a file name, so it must be unique and fit for one: copying
    // onto an existing file fails. Some neighbours differ on purpose. Upserting no rows sends
    // nothing, while replacing with no rows still deletes the old ones in a transaction. Raising a
    // sequence to 0 stops after the read, since a missing number already counts as 0. In
    // updateOutbox the first select comes from the case's own call to outboxItem().
    static const std::vector<Case> all = {
        {"kv", [](PosStore& s) { s.kv("device"); }, {kKvSelect}},
        {"setKv", [](PosStore& s) { s.setKv("device", QString("d2")); }, {kKvUpsert}},
        {"setKv_none", [](PosStore& s) { s.setKv("device", std::nullopt); }, {"delete from kv where key = ?"}},
        {"kvJson", [](PosStore& s) { s.kvJson("missing"); }, {kKvSelect}},
        {"setKvJson", [](PosStore& s) { s.setKvJson("prefs", Json::object()); }, {kKvUpsert}},
        {"currentSeq", [](PosStore& s) { s.currentSeq("sale"); }, {kKvSelect}},
        {"nextSeq", [](PosStore& s) { s.nextSeq("sale"); }, {kKvSelect, kKvUpsert}},
        {"raiseSeq_up", [](PosStore& s) { s.raiseSeq("sale", 5); }, {kKvSelect, kKvUpsert}},
        {"raiseSeq_kept", [](PosStore& s) { s.raiseSeq("sale", 0); }, {kKvSelect}},
        {"putShift",
         [](PosStore& s) { s.putShift(LocalShift{.localId = "sh1", .userId = "u1", .openedAt = "t"}); },
         {"insert into shifts(local_id, status, opened_at, json) values (?, ?, ?, ?) on conflict(local_id) do "
          "update set status = excluded.status, json = excluded.json"}},
        {"shift", [](PosStore& s) { s.shift("sh1"); }, {"select json from shifts where local_id = ?"}},
        {"openShift",
         [](PosStore& s) { s.openShift(); },
         {"select json from shifts where status <> 'closed' order by opened_at desc limit 1"}},
        {"putDoc",
         [](PosStore& s) { s.putDoc(LocalDoc{.localNumber = "S-2", .kind = "sale", .shiftLocalId = "sh1", .createdAt = "t"}); },
         {"select * from docs where local_number = ?",
          "insert into docs(local_number, kind, shift_local_id, created_at, document_id, json) values (?, ?, ?, ?, ?, "
          "?)"}},
        {"putDoc_known_number",
         [](PosStore& s) {
             // S-1 is there from the setup. The exception is caught inside the case so that the
             // loop goes on to compare the log. The log holds the lookup alone, so the known
             // number is noticed before any insert is tried.
             EXPECT_THROW(s.putDoc(LocalDoc{.localNumber = "S-1", .kind = "sale", .shiftLocalId = "sh1", .createdAt = "t"}),
                          StoreError);
         },
         {"select * from docs where local_number = ?"}},
        {"updateDoc",
         [](PosStore& s) { s.updateDoc(LocalDoc{.localNumber = "S-1", .kind = "sale", .shiftLocalId = "sh1", .createdAt = "t"}); },
         {"select * from docs where local_number = ?",
          "update docs set json = ?, document_id = coalesce(?, document_id) where local_number = ?"}},
        {"doc", [](PosStore& s) { s.doc("S-1"); }, {"select * from docs where local_number = ?"}},
        {"docs",
         [](PosStore& s) { s.docs(10, {.kind = QString("sale")}); },
         {"select * from docs where (? is null or shift_local_id = ?) and (? is null or kind = ?) order by "
          "created_at desc, local_number desc limit ?"}},
        {"refundsOf",
         [](PosStore& s) { s.refundsOf("S-1"); },
         {"select * from docs where kind = 'refund' and json_valid(json) and json_extract(json, '$.original') = ? "
          "order by created_at, local_number"}},
        {"setDocumentId",
         [](PosStore& s) { s.setDocumentId("S-1", QString("srv")); },
         {"update docs set document_id = ? where local_number = ?"}},
        {"putHeld",
         [](PosStore& s) { s.putHeld("h1", Json::object()); },
         {"insert into held(id, json) values (?, ?) on conflict(id) do update set json = excluded.json"}},
        {"held", [](PosStore& s) { s.held(); }, {"select id, json from held order by created_at"}},
        {"deleteHeld", [](PosStore& s) { s.deleteHeld("h1"); }, {"delete from held where id = ?"}},
        {"catalog", [](PosStore& s) { s.catalog("products"); }, {"select json from catalog where scope = ?"}},
        {"upsertCatalog_rows",
         [](PosStore& s) { s.upsertCatalog("products", {Json{{"id", 1}}, Json{{"id", 2}}}); },
         {"begin immediate", kCatalogUpsert, kCatalogUpsert, "commit"}},
        {"upsertCatalog_no_rows", [](PosStore& s) { s.upsertCatalog("products", {}); }, {}},
        {"replaceCatalog",
         [](PosStore& s) { s.replaceCatalog("products", {Json{{"id", 1}}}); },
         {"begin immediate", "delete from catalog where scope = ?",
          "insert into catalog(scope, id, json) values (?, ?, ?) on conflict(scope, id) do update set json = excluded.json",
          "commit"}},
        {"replaceCatalog_no_rows",
         [](PosStore& s) { s.replaceCatalog("products", {}); },
         {"begin immediate", "delete from catalog where scope = ?", "commit"}},
        {"clearCatalog", [](PosStore& s) { s.clearCatalog(); }, {"delete from catalog"}},
        {"enqueue",
         [](PosStore& s) { s.enqueue(queued("k2")); },
         {"insert into outbox(idem, kind, occurred_at, payload, user_id, label, shift_local_id) values (?, ?, ?, ?, ?, "
          "?, ?) on conflict(idem) do nothing",
          kOutboxSelectOne}},
        {"outboxItem", [](PosStore& s) { s.outboxItem("k1"); }, {kOutboxSelectOne}},
        {"outbox_all", [](PosStore& s) { s.outbox(); }, {"select * from outbox order by seq limit ?"}},
        {"outbox_by_status",
         [](PosStore& s) { s.outbox(OutboxStatus::pending, 1); },
         {"select * from outbox where status = ? order by seq limit ?"}},
        {"updateOutbox",
         [](PosStore& s) { s.updateOutbox(*s.outboxItem("k1")); },
         {kOutboxSelectOne,
          "update outbox set status = ?, attempts = ?, error = ?, entity_id = ?, payload = ?, updated_at = "
          "strftime('%Y-%m-%dT%H:%M:%fZ','now') where idem = ?"}},
        {"outboxOfShift",
         [](PosStore& s) { s.outboxOfShift("drawer_op", "sh1"); },
         {"select * from outbox where kind = ? and shift_local_id = ? order by seq"}},
        {"outboxCounts",
         [](PosStore& s) { s.outboxCounts(); },
         {"select status, count(*) n from outbox group by status"}},
    };
    return all;
}

class StatementTextTest : public test::StoreFixture {
protected:
    void SetUp() override
    {
        // The base class comes first, because store() is used right after it. The rows below are
        // what the cases look up, change or delete, such as S-1, k1 and h1. No sequence number is
        // stored, so the first sale number in these tests is 1.
        StoreFixture::SetUp();
        store().setKv("device", "d1");
        store().putShift(LocalShift{.localId = "sh1", .userId = "u1", .openedAt = "t"});
        store().putDoc(LocalDoc{.localNumber = "S-1", .kind = "sale", .shiftLocalId = "sh1", .createdAt = "t"});
        store().putHeld("h1", Json::object());
        store().upsertCatalog("products", {Json{{"id", 1}}});
        store().enqueue(queued("k1"));
    }
};

// The schema script, statement by statement, as SQLite keeps each
// definition: without "if not exists" and the closing semicolon.
QStringList schemaAsStored()
{
    const QStringList script = {
        "create table if not exists kv (key text primary key, value text not null);",
        "create table if not exists catalog (scope text not null, id text not null, json text not null, primary key "
        "(scope, id));",
        "create table if not exists outbox (seq integer primary key autoincrement, idem text not null unique, kind "
        "text not null, occurred_at text not null, payload text not null, user_id text not null, status text not "
        "null default 'pending', attempts integer not null default 0, error text, entity_id text, label text, "
        "created_at text not null default (strftime('%Y-%m-%dT%H:%M:%fZ','now')), updated_at text);",
        "create index if not exists outbox_status on outbox(status, seq);",
        "create table if not exists docs (local_number text primary key, kind text not null, shift_local_id text not "
        "null, created_at text not null, document_id text, json text not null);",
        "create index if not exists docs_shift on docs(shift_local_id);",
        "create table if not exists shifts (local_id text primary key, status text not null, opened_at text not "
        "null, json text not null);",
        "create table if not exists held (id text primary key, created_at text not null default "
        "(strftime('%Y-%m-%dT%H:%M:%fZ','now')), json text not null);",
    };
    QStringList stored;
    // Each statement is a copy that is changed in place. SQLite writes the opening words of a
    // definition in its own form and keeps the rest as it was typed. For example, "create index if
    // not exists docs_shift on docs(shift_local_id);" is stored as "CREATE INDEX docs_shift on
    // docs(shift_local_id)". The last character is cut without a look, so every entry of the
    // script has to end with its semicolon.
    for (QString statement : script) {
        statement.replace("create table if not exists ", "CREATE TABLE ");
        statement.replace("create index if not exists ", "CREATE INDEX ");
        statement.chop(1);
        stored << statement;
    }
    // Version 2 adds the outbox's shift column (SQLite writes it into the
    // table's definition) and its index.
    stored[2].replace("updated_at text)", "updated_at text, shift_local_id text)");
    // New objects go to the end of the list, since SQLite adds their rows after those of the
    // script. The changed outbox keeps its third place, because adding a column rewrites the text
    // in its existing row.
    stored << "CREATE INDEX outbox_shift on outbox(kind, shift_local_id, seq)";
    // Version 3: the refunds of a sale by its number.
    stored << "CREATE INDEX docs_refund_original on docs(json_extract(json, '$.original')) where kind = 'refund' "
              "and json_valid(json)";
    // Ten definitions in all: eight from the script and one index from each of the two later
    // versions.
    return stored;
}

} // namespace

TEST_F(StatementTextTest, EachOperationRunsExactlyItsStatements)
{
    // The copies below take the main file alone, so rows still in a separate log would be missing
    // from them.
    m_store.reset(); // closing folds the write-ahead log into the file
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        // Each case on a fresh copy of the same starting file.
        const QString copy = m_dir.filePath(QStringLiteral("case-%1.db").arg(c.name));
        ASSERT_TRUE(QFile::copy(path(), copy));
        auto caseStore = SqlitePosStore::open(copy);
        StatementLog log(caseStore->database());
        c.run(*caseStore);
        EXPECT_EQ(log.takeText(), c.expected.join('\n').toStdString());
    }
}

TEST_F(StatementTextTest, SchemaIsTheScriptInItsOrder)
{
    // Ordering by rowid gives the order of creation, which is what the script's order is compared
    // with. Automatic indexes have no text of their own and drop out through "sql is not null",
    // and sqlite_sequence drops out by its name.
    SqliteStatement select(store().database(),
                           "select sql from sqlite_master where sql is not null and name not like 'sqlite_%' order by rowid");
    QStringList stored;
    while (select.step())
        stored << select.text(0);
    EXPECT_EQ(stored.join('\n').toStdString(), schemaAsStored().join('\n').toStdString());
}

// A transaction body's writes, batches included, reach the file in one
// commit after the body returns: the stage goes on again after the wait and
// is committed as it stands, not rolled back and written a second time;
// nothing is begun for good or committed while the body waits.
TEST_F(StatementTextTest, TransactionCommitsOnceAfterTheBody)
{
    StatementLog log(store().database());
    // Holds the body at its await until open() is called, so the test can look at the log in the
    // middle of the transaction.
    test::Gate network;
    auto sale = store().transaction([&network](PosStore& tx) -> QCoro::Task<qint64> {
        const qint64 n = tx.nextSeq("sale");
        co_await network.wait();
        tx.putDoc(LocalDoc{.localNumber = "S-2", .kind = "sale", .shiftLocalId = "sh1", .createdAt = "t"});
        // Called on its own, this batch would put its two rows between a "begin immediate" and a
        // "commit". Inside the body it must join the transaction already there, which the single
        // commit in the last check confirms.
        tx.upsertCatalog("serials", {Json{{"id", "SN-1"}}, Json{{"id", "SN-2"}}});
        tx.enqueue(queued("k2"));
        co_return n;
    });
    // Keeps the two statements that would take the write lock at once or make changes last. A
    // plain "begin" or a "rollback" is let through, because the stage may use them before the wait
    // without anything reaching the file.
    auto writesOnly = [](const QStringList& texts) {
        QStringList out;
        for (const QString& t : texts) {
            if (t == "begin immediate" || t == "commit")
                out << t;
        }
        return out;
    };
    // The body has run up to its await without an event loop being turned, so transaction() starts
    // it at once. Without this check, the empty list below could also mean that nothing had run
    // yet.
    ASSERT_TRUE(network.waiting());
    EXPECT_EQ(writesOnly(log.take()), QStringList()) << "nothing begun or committed before the await";
    network.open();
    EXPECT_EQ(test::await(std::move(sale)), 1);
    QStringList ends;
    for (const QString& t : log.take()) {
        if (t == "begin" || t == "begin immediate" || t == "commit" || t == "rollback")
            ends << t;
    }
    // The earlier take() emptied the log, so this list covers what ran after that check. A second
    // "commit" or a "begin immediate" here would mean that a batch had opened a transaction of its
    // own.
    EXPECT_EQ(ends, QStringList({"rollback", "begin", "commit"})) << "taken off for the wait, on again, committed once";
    EXPECT_EQ(store().catalog("serials").size(), 2u);
}

TEST_F(StatementTextTest, SecondOpenRunsThePragmasOnly)
{
    // A table dropped from a version 1 file stays dropped: the script does
    // not run again.
    store().database().exec("drop table held");
    reopen();
    // The script creates held with "if not exists", so a second run would bring it back without
    // any error. A count of 0 is therefore what shows that it did not run.
    SqliteStatement count(store().database(), "select count(*) from sqlite_master where name = 'held'");
    ASSERT_TRUE(count.step());
    EXPECT_EQ(count.integer(0), 0);
    EXPECT_EQ(store().kv("device"), "d1");
}

// A body's writes are not replayed on each of its operations: a write and a
// read after 300 writes run as many statements as after the first.
TEST_F(StatementTextTest, BodyOperationsCostTheSameAtTheLastWriteAsAtTheFirst)
{
    StatementLog log(store().database());
    test::await(store().transaction([&log](PosStore& tx) -> QCoro::Task<void> {
        // Clears the log, writes and reads one document and one key, and returns just the
        // statements of those four calls. Numbers and values are bound, so the texts are the same
        // for S-2 and S-300 and the two lists can be compared directly.
        auto writeAndRead = [&](int n) {
            log.take();
            const QString number = QStringLiteral("S-%1").arg(n);
            tx.putDoc(LocalDoc{.localNumber = number, .kind = "sale", .shiftLocalId = "sh1", .createdAt = "t"});
            EXPECT_TRUE(tx.doc(number).has_value());
            tx.setKv("last", number);
            EXPECT_EQ(tx.kv("last"), number);
            return log.take();
        };
        // A first round whose result is thrown away, so that statements needed once at the start
        // of a body do not end up in the early list.
        writeAndRead(301);
        const QStringList early = writeAndRead(2);
        // Adds 297 writes, from k3 to k299, between the two measured rounds. If earlier writes
        // were replayed for later operations, the late list would grow by about that much.
        for (int n = 3; n < 300; ++n)
            tx.setKv(QStringLiteral("k%1").arg(n), "v");
        const QStringList late = writeAndRead(300);
        EXPECT_EQ(late.join('\n').toStdString(), early.join('\n').toStdString());
        // Going by the cases above, the round needs five statements: a lookup and an insert for
        // putDoc(), a select for doc(), an upsert for setKv() and a select for kv(). The limit
        // leaves room for one more. It is needed besides the comparison, which would also pass if
        // both rounds were equally long.
        EXPECT_LE(late.size(), 6);
        co_return;
    }));
    EXPECT_EQ(store().kv("last"), "S-300");
    // The documents are S-1 from the setup and S-301, S-2 and S-300 from the three rounds. The 297
    // writes in between went to keys and add none.
    EXPECT_EQ(store().docs(1000).size(), 4u);
}
