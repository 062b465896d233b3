/*
 * Runs the SQLite store against real files: creating and upgrading the schema, refusing files it
 * cannot use, row defaults and keys, key-value records and sequence numbers. Tests of stored data
 * work on the open store the fixture hands them. Tests of opening first drop that store with
 * m_store.reset(), shape the file by hand through a raw connection, and then reopen the store or
 * collect the error that open() throws. That order matters, because a connection still open would
 * hold on to the file and its write-ahead log while they are replaced. The last test opens the
 * file by the application's own path instead of the fixture's.
 */
#include "store/sqlite_pos_store.h"

#include "async_wait.h"
#include "core/errors.h"
#include "store/open_pos_store.h"
#include "store/sqlite_statement.h"
#include "store/store_error.h"
#include "store_fixture.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace pos;

namespace {

// Names come back in alphabetical order, so the expected lists are sorted and say nothing about
// creation order. The filter hides what SQLite makes for itself: the sqlite_sequence table behind
// autoincrement and the automatic indexes behind text primary keys and unique columns.
QStringList schemaNames(SqliteDatabase& db, const char* type)
{
    SqliteStatement select(db, "select name from sqlite_master where type = ? and name not like 'sqlite_%' order by name");
    select.bindAll(type);
    QStringList names;
    while (select.step())
        names << select.text(0);
    return names;
}

qint64 pragmaValue(SqliteDatabase& db, const char* sql)
{
    SqliteStatement select(db, sql);
    EXPECT_TRUE(select.step());
    return select.integer(0);
}

// A second, raw connection, as another program (or a test's setup) has.
// The tables of a file of the first version, as that version made them.
const char* const kVersionOne =
    "create table kv (key text primary key, value text not null);"
    "create table catalog (scope text not null, id text not null, json text not null, primary key (scope, id));"
    "create table outbox (seq integer primary key autoincrement, idem text not null unique, kind text not null, "
    "occurred_at text not null, payload text not null, user_id text not null, status text not null default "
    "'pending', attempts integer not null default 0, error text, entity_id text, label text, created_at text not "
    "null default (strftime('%Y-%m-%dT%H:%M:%fZ','now')), updated_at text);"
    "create index outbox_status on outbox(status, seq);"
    "create table docs (local_number text primary key, kind text not null, shift_local_id text not null, "
    "created_at text not null, document_id text, json text not null);"
    "create index docs_shift on docs(shift_local_id);"
    "create table shifts (local_id text primary key, status text not null, opened_at text not null, json text not "
    "null);"
    "create table held (id text primary key, created_at text not null default "
    "(strftime('%Y-%m-%dT%H:%M:%fZ','now')), json text not null);";

struct RawDb {
    explicit RawDb(const QString& path) { EXPECT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK); }
    ~RawDb() { sqlite3_close(db); }
    // Runs a whole script of statements separated by semicolons and stops at the first that fails,
    // so one result code covers the setup.
    int exec(const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }
    // Gives -1 when there is no row. A statement that does not prepare leaves stmt null; stepping
    // null is an error code rather than a row, and finalizing null does nothing. A missing table
    // therefore reads as -1, which differs from the 0 of an empty one.
    qint64 integer(const char* sql)
    {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
        qint64 value = sqlite3_step(stmt) == SQLITE_ROW ? sqlite3_column_int64(stmt, 0) : -1;
        sqlite3_finalize(stmt);
        return value;
    }
    sqlite3* db = nullptr;
};

// A file that cannot be opened reads as empty bytes. A comparison before and after thus also works
// for a log that does not exist: absent both times is equal, and a log that appeared with content
// is not.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces what the file held. A failed ASSERT here returns from this helper alone, and the
// calling test goes on with the failure recorded.
void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The error open() throws for path, or an empty message when it opened.
QString openError(const QString& path, std::chrono::milliseconds busy = std::chrono::milliseconds(50))
{
    try {
        // The opened store is a temporary that is gone at the end of this statement, so a
        // successful open keeps no connection for later steps. Errors of other types pass through
        // and fail the test.
        SqlitePosStore::open(path, busy);
    } catch (const StoreError& e) {
        return e.message();
    }
    return {};
}

class DatabaseTest : public test::StoreFixture {};

} // namespace

TEST_F(DatabaseTest, NewFileGetsTheWholeSchemaAndTheLatestVersion)
{
    // Synchronous and foreign_keys are settings of a connection, not of the file, so they have to
    // be read on the store's own connection. The journal mode is kept in the file. The indexes
    // outbox_shift and docs_refund_original come from the second and third versions, so their
    // presence shows that the later steps ran too.
    SqliteDatabase& db = store().database();
    EXPECT_EQ(schemaNames(db, "table"), QStringList({"catalog", "docs", "held", "kv", "outbox", "shifts"}));
    EXPECT_EQ(schemaNames(db, "index"),
              QStringList({"docs_refund_original", "docs_shift", "outbox_shift", "outbox_status"}));
    EXPECT_EQ(pragmaValue(db, "pragma user_version"), 3);
    EXPECT_EQ(pragmaValue(db, "pragma synchronous"), 2) << "FULL";
    EXPECT_EQ(pragmaValue(db, "pragma foreign_keys"), 1);
    SqliteStatement mode(db, "pragma journal_mode");
    ASSERT_TRUE(mode.step());
    EXPECT_EQ(mode.text(0), "wal");
}

TEST_F(DatabaseTest, ReopeningKeepsEveryRow)
{
    store().setKv("device", "{\"id\":\"d1\"}");
    store().putHeld("h1", Json{{"lines", Json::array()}});
    reopen();
    EXPECT_EQ(store().kv("device"), "{\"id\":\"d1\"}");
    EXPECT_EQ(store().held().size(), 1u);
    EXPECT_EQ(pragmaValue(store().database(), "pragma user_version"), 3);
}

// A file of the first version: its queued items find their shift after the
// step, a damaged one included (it has none), and nothing else changes.
TEST_F(DatabaseTest, VersionOneFileTakesTheShiftOfItsQueuedItems)
{
    // The store goes first, since an open connection would keep using the removed file. The log
    // and its shared-memory file go along with the database, because a log left behind belongs to
    // the old content.
    m_store.reset();
    for (const char* file : {"", "-wal", "-shm"})
        QFile::remove(path() + file);
    {
        RawDb raw(path());
        ASSERT_EQ(raw.exec(kVersionOne), SQLITE_OK);
        // Item a names its shift as text, b has a number there, c is not JSON at all, and d names
        // sh1 but is a sale. Asking for drawer_op and sh1 must find just a, and asking for sale
        // must find d. Setting user_version last marks the file as version 1, so the upgrade
        // starts at the second step.
        ASSERT_EQ(raw.exec("insert into outbox(idem, kind, occurred_at, payload, user_id) values "
                           "('a', 'drawer_op', 't', '{\"shiftLocalId\":\"sh1\",\"kind\":\"drop\"}', 'u'), "
                           "('b', 'drawer_op', 't', '{\"shiftLocalId\":7}', 'u'), "
                           "('c', 'drawer_op', 't', 'not json', 'u'), "
                           "('d', 'sale', 't', '{\"shiftLocalId\":\"sh1\"}', 'u');"
                           "pragma user_version = 1;"),
                  SQLITE_OK);
    }
    reopen();
    EXPECT_EQ(pragmaValue(store().database(), "pragma user_version"), 3);
    const std::vector<OutboxItem> drawer = store().outboxOfShift("drawer_op", "sh1");
    ASSERT_EQ(drawer.size(), 1u);
    EXPECT_EQ(drawer[0].idem, "a");
    EXPECT_EQ(store().outboxOfShift("sale", "sh1").size(), 1u);
    // All four rows are still there and pending, the status they got from the column default, so
    // the step dropped neither b nor c.
    EXPECT_EQ(store().outboxCounts().at(OutboxStatus::pending), 4);
}

// A file of the second version gets the index of refunds by their sale; a
// damaged document does not stop the step.
TEST_F(DatabaseTest, VersionTwoFileFindsTheRefundsItHolds)
{
    m_store.reset();
    for (const char* file : {"", "-wal", "-shm"})
        QFile::remove(path() + file);
    {
        RawDb raw(path());
        ASSERT_EQ(raw.exec(kVersionOne), SQLITE_OK);
        // Brings the first version's tables to the second by hand. Of the two refunds, R-1 names
        // S-1 as its sale and R-2 holds text that is not JSON. The index of the third version
        // takes in rows with valid JSON only, so R-2 stays out of it instead of making
        // json_extract fail.
        ASSERT_EQ(raw.exec("alter table outbox add column shift_local_id text;"
                           "create index outbox_shift on outbox(kind, shift_local_id, seq);"
                           "insert into docs(local_number, kind, shift_local_id, created_at, json) values "
                           "('R-1', 'refund', 'sh1', 't1', '{\"original\":\"S-1\"}'), "
                           "('R-2', 'refund', 'sh1', 't2', 'not json');"
                           "pragma user_version = 2;"),
                  SQLITE_OK);
    }
    reopen();
    EXPECT_EQ(pragmaValue(store().database(), "pragma user_version"), 3);
    const std::vector<LocalDoc> refunds = store().refundsOf("S-1");
    ASSERT_EQ(refunds.size(), 1u);
    EXPECT_EQ(refunds[0].localNumber, "R-1");
}

// A file from a newer version of the program (or one whose version is not
// ours at all) is refused before anything is written: the pragmas would
// already change its header, and closing would fold its write-ahead log in.
TEST_F(DatabaseTest, FileOfANewerVersionIsRefusedAndLeftByteForByte)
{
    struct Case {
        const char* name;
        const char* setup;
        const char* version;
    };
    // The latest known version is 3, so 4 is the first number above it. In the second case
    // automatic checkpoints are off, so the table and the version 7 are in the log alone and
    // open() has to read the log to learn the version. The last case lies below the range, at -1.
    const Case cases[] = {
        {"rollback_journal", "create table t(x); insert into t values (1); pragma user_version = 4;", "4"},
        {"wal_with_frames_not_folded_in",
         "pragma journal_mode = wal; pragma wal_autocheckpoint = 0; create table t(x); insert into t values (1); "
         "pragma user_version = 7;",
         "7"},
        {"negative_version", "create table t(x); insert into t values (1); pragma user_version = -1;", "-1"},
    };
    m_store.reset();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* file : {"", "-wal", "-shm"})
            QFile::remove(path() + file);
        {
            RawDb raw(path());
            ASSERT_EQ(raw.exec(c.setup), SQLITE_OK);
            // Leave the log as a crashed newer program would.
            sqlite3_db_config(raw.db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        }
        // The bytes are taken once the raw connection is closed, and compared before the next one
        // opens further down. That later connection closes in the normal way and may fold the log
        // in, which would spoil a comparison made after it.
        const QByteArray file = readAll(path());
        const QByteArray log = readAll(path() + "-wal");
        const QString error = openError(path());
        EXPECT_TRUE(error.contains(path()) && error.contains(c.version)) << error.toStdString();
        // Two wordings pass because a negative number is no newer version, so the message for it
        // may differ.
        EXPECT_TRUE(error.contains("newer version") || error.contains("does not know")) << error.toStdString();
        EXPECT_EQ(readAll(path()), file);
        EXPECT_EQ(readAll(path() + "-wal"), log);
        RawDb raw(path());
        EXPECT_EQ(raw.integer("select count(*) from t"), 1);
        EXPECT_EQ(raw.integer("select count(*) from sqlite_master where name = 'kv'"), 0);
    }
}

TEST_F(DatabaseTest, OutboxRowGetsItsDefaults)
{
    // Goes around enqueue() and names five columns, so the others show what the table itself fills
    // in.
    SqliteStatement insert(store().database(),
                           "insert into outbox(idem, kind, occurred_at, payload, user_id) values (?, ?, ?, ?, ?)");
    insert.bindAll("k1", "sale", "2026-01-01T10:00:00+03:00", "{}", "u1").run();
    SqliteStatement select(store().database(), "select status, attempts, created_at, updated_at from outbox");
    ASSERT_TRUE(select.step());
    EXPECT_EQ(select.text(0), "pending");
    EXPECT_EQ(select.integer(1), 0);
    // The default is UTC with three digits of milliseconds, as in 2026-01-01T07:00:00.123Z. It is
    // the time of the insert and has nothing to do with occurred_at, which keeps the offset it was
    // given.
    EXPECT_TRUE(QRegularExpression("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}Z$").match(select.text(2)).hasMatch())
        << select.text(2).toStdString();
    EXPECT_TRUE(select.isNull(3));
}

TEST_F(DatabaseTest, CatalogKeyIsScopeAndId)
{
    SqliteDatabase& db = store().database();
    const char* insert = "insert into catalog(scope, id, json) values (?, ?, ?)";
    // A plain insert without an "on conflict" clause, unlike the store's own upsert, so that the
    // key itself has to object. Id 1 under products and id 1 under customers are two rows.
    SqliteStatement(db, insert).bindAll("products", "1", "{}").run();
    SqliteStatement(db, insert).bindAll("customers", "1", "{}").run();
    EXPECT_EQ(pragmaValue(db, "select count(*) from catalog"), 2);
    try {
        SqliteStatement(db, insert).bindAll("products", "1", "{}").run();
        FAIL() << "the same scope and id twice must violate the key";
    } catch (const StoreError& e) {
        // This is SQLite's extended result code, which tells a primary key clash from the other
        // constraint failures.
        EXPECT_EQ(e.code(), SQLITE_CONSTRAINT_PRIMARYKEY);
    }
}

TEST_F(DatabaseTest, FailedMigrationIsRolledBackAndLeavesVersionZero)
{
    m_store.reset();
    QFile::remove(path());
    {
        // An old file whose outbox has no status column: the script's index
        // on outbox(status, seq) fails half way through.
        RawDb raw(path());
        // The script creates its tables with "if not exists", so it passes over this outbox and
        // fails only at the index that names status. By then kv has been created, which makes its
        // absence afterwards the sign of a rollback. The old outbox must survive.
        ASSERT_EQ(raw.exec("create table outbox (seq integer primary key, idem text)"), SQLITE_OK);
    }
    const QString error = openError(path());
    EXPECT_TRUE(error.contains(path())) << error.toStdString();
    RawDb raw(path());
    EXPECT_EQ(raw.integer("pragma user_version"), 0);
    EXPECT_EQ(raw.integer("select count(*) from sqlite_master where name = 'kv'"), 0)
        << "tables the script made before the failure are gone";
    EXPECT_EQ(raw.integer("select count(*) from sqlite_master where name = 'outbox'"), 1);
}

TEST_F(DatabaseTest, FileThatIsNotADatabaseIsRefusedAndLeftAlone)
{
    m_store.reset();
    QFile::remove(path());
    // 43 bytes repeated 200 times make 8600, well beyond SQLite's header of 100 bytes, so the
    // content is what gets judged. An empty file would be taken for a new database.
    const QByteArray bytes = QByteArray("these are the shop's notes, not a database\n").repeated(200);
    writeAll(path(), bytes);
    const QString error = openError(path());
    EXPECT_TRUE(error.contains(path())) << error.toStdString();
    EXPECT_TRUE(error.contains("not a database")) << error.toStdString();
    EXPECT_EQ(readAll(path()), bytes);
}

TEST_F(DatabaseTest, PathThatCannotBeCreatedIsRefusedByName)
{
    // A plain file stands where the path needs a folder, so nothing can be created below it. This
    // holds for root as well, which a test built on permissions could not rely on.
    writeAll(m_dir.filePath("plainfile"), "x");
    const QString bad = m_dir.filePath("plainfile/tavlo_one_pos.db");
    const QString error = openError(bad);
    EXPECT_TRUE(error.contains(bad)) << error.toStdString();
}

TEST_F(DatabaseTest, FileLockedByAnotherConnectionIsRefusedByName)
{
    m_store.reset();
    RawDb other(path());
    // In exclusive locking mode the lock outlasts the commit, and the insert makes sure it was
    // really taken. The connection has to stay open while open() is tried, and the row is counted
    // through it because another connection would be locked out.
    ASSERT_EQ(other.exec("pragma locking_mode = exclusive; begin exclusive; "
                         "insert into kv(key, value) values ('held', 'by another program'); commit;"),
              SQLITE_OK);
    const QString error = openError(path());
    EXPECT_TRUE(error.contains(path())) << error.toStdString();
    EXPECT_TRUE(error.contains("locked")) << error.toStdString();
    EXPECT_EQ(other.integer("select count(*) from kv where key = 'held'"), 1);
}

TEST_F(DatabaseTest, ReadOnlyFileIsRefusedByName)
{
    m_store.reset();
    // A temporary folder is private to its owner. With 0755 the ordinary user in the child process
    // can reach the files but cannot write beside them, so the error is about writing and not
    // about access to the folder.
    ASSERT_EQ(::chmod(m_dir.path().toUtf8().constData(), 0755), 0);
    for (const char* file : {"", "-wal", "-shm"})
        ::chmod((path() + file).toUtf8().constData(), 0444);
    if (::geteuid() != 0) {
        const QString error = openError(path());
        EXPECT_TRUE(error.contains(path()) && error.contains("read-only")) << error.toStdString();
        return;
    }
    // Root writes to any file; check as an ordinary user in a child process.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group is changed first, since the right to change it is lost with the user id. Exit
        // code 3 means the change was not possible, 0 the expected error and 1 anything else. The
        // child leaves through _exit so that it runs no destructors and does not delete the folder
        // its parent still uses.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(3);
        const QString error = openError(path());
        ::_exit(error.contains(path()) && error.contains("read-only") ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 3)
        GTEST_SKIP() << "cannot drop to an ordinary user here";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "open must fail with a read-only error naming the file";
}

// --- key-value records and sequences ----------------------------------------------

TEST_F(DatabaseTest, KeyValueRecordsAreReplacedWholeAndRemovedByNone)
{
    EXPECT_EQ(store().kv("absent"), std::nullopt);
    store().setKv("absent", std::nullopt);
    EXPECT_EQ(store().kv("absent"), std::nullopt);
    EXPECT_EQ(store().kvJson("absent"), std::nullopt);

    // Used as key and value alike: the quotes and the semicolon must come back as plain text, and
    // the table must still be there for the next call.
    const QString awkward = "it's \"quoted\"; drop table kv; --";
    store().setKv(awkward, awkward);
    EXPECT_EQ(store().kv(awkward), awkward);
    store().setKv(awkward, "second");
    EXPECT_EQ(store().kv(awkward), "second");
    store().setKv(awkward, std::nullopt);
    EXPECT_EQ(store().kv(awkward), std::nullopt);
}

TEST_F(DatabaseTest, KvJsonReadsObjectsAndRefusesEverythingElse)
{
    store().setKvJson("prefs", Json{{"b", 1}, {"a", "x"}});
    // The keys keep the order they were given in, b before a, in the stored text.
    EXPECT_EQ(store().kv("prefs"), "{\"b\":1,\"a\":\"x\"}");
    EXPECT_EQ(store().kvJson("prefs"), (Json{{"b", 1}, {"a", "x"}}));

    store().setKv("list", "[1,2]");
    // Text that parses but is no object gives a TypeError, and text that does not parse gives a
    // FormatError. Writing is stricter than setKv(): an array is refused before it is stored.
    EXPECT_THROW(store().kvJson("list"), TypeError);
    store().setKv("broken", "{\"a\":");
    EXPECT_THROW(store().kvJson("broken"), FormatError);
    EXPECT_EQ(store().kv("broken"), "{\"a\":") << "a failed read changes nothing";
    EXPECT_THROW(store().setKvJson("list", Json::array()), ArgumentError);
}

TEST_F(DatabaseTest, SequencesCountFromTheStoredNumber)
{
    EXPECT_EQ(store().currentSeq("sale"), 0);
    EXPECT_EQ(store().nextSeq("sale"), 1);
    EXPECT_EQ(store().kv("seq.sale"), "1");
    EXPECT_EQ(store().nextSeq("sale"), 2);
    EXPECT_EQ(store().kv("seq.sale"), "2");

    // Text that is no number counts as 0, just like a missing record, so the next number is 1 and
    // replaces the text.
    store().setKv("seq.refund", "abc");
    EXPECT_EQ(store().currentSeq("refund"), 0);
    EXPECT_EQ(store().nextSeq("refund"), 1);
    EXPECT_EQ(store().kv("seq.refund"), "1");
}

TEST_F(DatabaseTest, RaiseSeqNeverLowers)
{
    struct Case {
        const char* name;
        const char* stored;
        qint64 raiseTo;
        const char* expected;
    };
    const Case cases[] = {
        {"higher_kept", "7", 5, "7"},
        {"lower_raised", "3", 5, "5"},
        {"equal_kept", "5", 5, "5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store().setKv("seq.sale", QString::fromLatin1(c.stored));
        store().raiseSeq("sale", c.raiseTo);
        EXPECT_EQ(store().kv("seq.sale"), QString::fromLatin1(c.expected));
    }
    // A sequence without a record starts from 0, so raising it to 4 stores 4.
    store().raiseSeq("order.2026-01-01", 4);
    EXPECT_EQ(store().currentSeq("order.2026-01-01"), 4);
}

TEST(OpenPosStoreTest, OpensTheFileInTheApplicationSupportFolder)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    // A variable that is not set gives a null array, while one set to nothing gives an empty array
    // that is not null. The restoring code at the end relies on this to choose between unsetting
    // and putting back. These settings belong to the whole process, so later tests would otherwise
    // see them.
    const QByteArray oldData = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    const QString oldOrg = QCoreApplication::organizationName();
    const QString oldApp = QCoreApplication::applicationName();
    QCoreApplication::setOrganizationName("Tavlo");
    QCoreApplication::setApplicationName("One POS");

    {
        // The block closes the store before the file is looked for and opened a second time, so d1
        // has to come from the disk.
        auto store = test::await(openPosStore());
        store->setKv("device", "d1");
    }
    const QString expected = home.filePath("Tavlo/One POS/tavlo_one_pos.db");
    EXPECT_TRUE(QFile::exists(expected)) << expected.toStdString();
    EXPECT_EQ(test::await(openPosStore())->kv("device"), "d1");

    QCoreApplication::setOrganizationName(oldOrg);
    QCoreApplication::setApplicationName(oldApp);
    if (oldData.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", oldData);
}
