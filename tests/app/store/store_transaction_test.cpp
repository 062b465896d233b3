/*
 * Exercises the store's transaction(), which runs a coroutine body against a staged view (tx),
 * commits its writes together when the body returns and drops them when it throws. A test
 * typically starts a body that parks on a Gate, reads or writes through store() meanwhile, then
 * opens the gate and awaits the task. Reads through tx show the staged writes on top of the
 * committed state, while reads through store() show the committed state alone; the tests compare
 * the two. Gates and captured locals must outlive the tasks that refer to them. Some tests add
 * SQLite triggers to make a chosen write or commit fail, or reopen the file to check what reached
 * disk.
 */
#include "store/store_transaction.h"

#include "async_wait.h"
#include "core/errors.h"
#include "store/store_error.h"
#include "store_fixture.h"

#include <QCoreApplication>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <stdexcept>
#include <vector>

using namespace pos;

namespace {

// The caller's own error type: it must come back unchanged.
struct SaleRefused : std::runtime_error {
    explicit SaleRefused(int n) : std::runtime_error("refused"), number(n) {}
    // The sale number the failed body had taken, so a test can check which number was dropped; 0
    // where the test does not look at it.
    int number;
};

// The key is built from the number, so saleDoc(42) is stored under "S-42"; saleItem and saleStored
// build the same key and must change with it.
LocalDoc saleDoc(qint64 n)
{
    return LocalDoc{QStringLiteral("S-%1").arg(n), "sale", "shift-1", "2026-01-01T10:00:00+03:00",
                    Json{{"number", n}}, std::nullopt};
}

NewOutboxItem saleItem(qint64 n)
{
    return NewOutboxItem{QStringLiteral("idem-%1").arg(n), "sale", QStringLiteral("S-%1").arg(n),
                         "2026-01-01T10:00:00+03:00", Json{{"number", n}}, "u1"};
}

// What an issuing body does: takes a number, waits on the network (gate),
// then stores the document and its outbox item; fails when asked to.
QCoro::Task<qint64> issue(PosStore& tx, test::Gate& network, bool refuse)
{
    // The number is taken before the await on purpose: a waiting body then already holds a number
    // and a staged hash, which is the state the tests look at from outside.
    const qint64 n = tx.nextSeq("sale");
    tx.setKv("einvoice.pih", QStringLiteral("hash-%1").arg(n));
    co_await network.wait();
    tx.putDoc(saleDoc(n));
    tx.enqueue(saleItem(n));
    tx.upsertCatalog("serials", {Json{{"id", QStringLiteral("SN-%1").arg(n).toStdString()}, {"sold", true}}});
    // Thrown after the last write, so a refused sale has a document, an outbox item and a catalog
    // row to discard as well as its number.
    if (refuse)
        throw SaleRefused(int(n));
    co_return n;
}

class TransactionTest : public test::StoreFixture {
protected:
    // The lambda is not a coroutine itself: it passes its captures on to issue, whose own frame
    // keeps the gate reference and the flag across the await. The gate must therefore live until
    // the task ends.
    QCoro::Task<qint64> issueSale(test::Gate& network, bool refuse = false)
    {
        return store().transaction([&network, refuse](PosStore& tx) { return issue(tx, network, refuse); });
    }

    // Reads through the store, so it answers for committed data. The document and outbox item are
    // checked by number, the catalog only for having at least one serial.
    bool saleStored(qint64 n)
    {
        return store().doc(QStringLiteral("S-%1").arg(n)).has_value()
            && store().outboxItem(QStringLiteral("idem-%1").arg(n)).has_value()
            && store().catalog("serials").size() >= 1;
    }
};

} // namespace

TEST_F(TransactionTest, BodyWritesAppearTogetherOnlyAfterItReturns)
{
    test::Gate network;
    // The body runs up to its closed gate before this call returns, so the checks below see a body
    // that has written its number and hash and is now parked.
    auto task = issueSale(network);
    EXPECT_TRUE(store().inTransactionBody());
    EXPECT_FALSE(store().database().inTransaction()) << "nothing stays open across the await";
    EXPECT_EQ(store().kv("seq.sale"), std::nullopt) << "the number is not visible outside yet";
    EXPECT_EQ(store().kv("einvoice.pih"), std::nullopt);
    network.open();
    // open() only queued the resume on the event loop, so the rest of the body and the commit
    // happen while the task is awaited here.
    EXPECT_EQ(test::await(std::move(task)), 1);
    EXPECT_EQ(store().kv("seq.sale"), "1");
    EXPECT_EQ(store().kv("einvoice.pih"), "hash-1");
    EXPECT_TRUE(saleStored(1));
    EXPECT_FALSE(store().inTransactionBody());
}

TEST_F(TransactionTest, ReadsInsideTheBodySeeItsOwnWrites)
{
    // Sequences live in the key-value table under "seq." plus the name, so 41 here makes the two
    // nextSeq calls in the body return 42 and then 43.
    store().setKv("seq.sale", "41");
    auto seen = test::await(store().transaction([](PosStore& tx) -> QCoro::Task<QStringList> {
        QStringList out;
        out << QString::number(tx.nextSeq("sale")) << QString::number(tx.nextSeq("sale"));
        tx.putDoc(saleDoc(42));
        tx.setDocumentId("S-42", "server-42");
        const OutboxItem item = tx.enqueue(saleItem(42));
        out << *tx.doc("S-42")->documentId << item.label.value_or("") << outboxStatusName(item.status);
        out << QString::number(tx.outboxCounts().at(OutboxStatus::pending));
        tx.setKv("k", "v");
        out << tx.kv("k").value_or("");
        // Setting a key to nullopt removes it, and the body must see its own removal too: the next
        // read falls back to "gone" rather than returning "v".
        tx.setKv("k", std::nullopt);
        out << tx.kv("k").value_or("gone");
        co_return out;
    }));
    EXPECT_EQ(seen, QStringList({"42", "43", "server-42", "S-42", "pending", "1", "v", "gone"}));
    EXPECT_EQ(store().currentSeq("sale"), 43);
}

TEST_F(TransactionTest, FailedBodyLeavesNothingAndDoesNotUseUpItsNumber)
{
    test::Gate network;
    // A gate opened before anyone waits lets wait() pass without suspending, so this covers a body
    // that fails without ever being parked.
    network.open();
    try {
        test::await(issueSale(network, /*refuse=*/true));
        FAIL() << "the body's error must reach the caller";
    } catch (const SaleRefused& e) {
        // Number 1 shows the body really took a number and wrote before failing, so the empty
        // reads below prove a rollback and not a body that did nothing.
        EXPECT_EQ(e.number, 1);
    }
    EXPECT_EQ(store().kv("seq.sale"), std::nullopt);
    EXPECT_EQ(store().kv("einvoice.pih"), std::nullopt);
    EXPECT_TRUE(store().docs(10).empty());
    EXPECT_TRUE(store().outbox().empty());
    EXPECT_TRUE(store().catalog("serials").empty());
    EXPECT_FALSE(store().database().inTransaction());

    test::Gate next;
    next.open();
    EXPECT_EQ(test::await(issueSale(next)), 1) << "the next transaction gets the same number";
}

// The store's main guarantee: a body suspended at an await (an online sale
// waiting for the back office) must not take other code's writes down with
// it when it fails.
TEST_F(TransactionTest, WritesMadeWhileABodyWaitsSurviveItsFailure)
{
    // Committed before the body starts, so the outbox item updated below exists independently of
    // the sale that is going to fail.
    store().enqueue(saleItem(100));
    test::Gate network;
    auto sale = issueSale(network, /*refuse=*/true);
    // Stops the test if the body is not parked; otherwise the writes below would not overlap it
    // and would prove nothing.
    ASSERT_TRUE(network.waiting());

    // Meanwhile: a push result, a catalog page, a punch, a held cart, a shift.
    const OutboxItem pushed = store().outboxItem("idem-100")->copyWith(
        {.attempts = 1, .entityId = QString("srv-100"), .status = OutboxStatus::applied});
    store().updateOutbox(pushed);
    store().upsertCatalog("products", {Json{{"id", 1}, {"name", "tea"}}});
    store().setKv("punches", "[{\"user\":\"u1\"}]");
    store().putHeld("h1", Json{{"lines", Json::array()}});
    store().putShift(LocalShift{.localId = "sh1", .userId = "u1", .openedAt = "2026-01-01T08:00:00+03:00"});

    network.open();
    EXPECT_THROW(test::await(std::move(sale)), SaleRefused);

    EXPECT_EQ(store().outboxItem("idem-100")->status, OutboxStatus::applied);
    EXPECT_EQ(store().outboxItem("idem-100")->entityId, "srv-100");
    EXPECT_EQ(store().catalog("products").size(), 1u);
    EXPECT_EQ(store().kv("punches"), "[{\"user\":\"u1\"}]");
    EXPECT_EQ(store().held().size(), 1u);
    EXPECT_TRUE(store().openShift().has_value());
    EXPECT_FALSE(store().doc("S-1").has_value());

    reopen();
    EXPECT_EQ(store().outboxItem("idem-100")->status, OutboxStatus::applied) << "and they are on disk";
    EXPECT_EQ(store().catalog("products").size(), 1u);
}

TEST_F(TransactionTest, SequenceChangesMadeWhileABodyWaitsAreKept)
{
    test::Gate network;
    auto sale = issueSale(network); // holds sale number 1
    // The committed sequence is still unset here, yet the answer is 2: the store has to count the
    // 1 staged by the waiting body as well as the committed value.
    EXPECT_EQ(store().nextSeq("sale"), 2) << "a number held by a waiting body is never handed out twice";
    store().raiseSeq("sale", 9); // the back office's figures arrive
    network.open();
    EXPECT_EQ(test::await(std::move(sale)), 1);
    // The body staged 1 while the committed value rose to 2 and then 9. Writing the staged 1 back
    // would make later sales repeat numbers, so the higher value must win.
    EXPECT_EQ(store().currentSeq("sale"), 9) << "the commit does not lower a raised sequence";
}

TEST_F(TransactionTest, QueuedTransactionsRunInRequestOrderEachAfterTheLastEnds)
{
    test::Gate first;
    test::Gate second;
    std::vector<QString> log;
    auto body = [&](QString name, test::Gate& gate, bool fail) {
        // name is copied because b and c start long after this helper has returned; log and the
        // gates are captured by reference and are declared before the tasks, so they outlive them.
        return store().transaction([&log, &gate, name, fail, this](PosStore& tx) -> QCoro::Task<QString> {
            log.push_back(name + " begins, committed sale=" + store().kv("seq.sale").value_or("-"));
            tx.nextSeq("sale");
            co_await gate.wait();
            if (fail)
                throw SaleRefused(0);
            co_return name;
        });
    };
    auto a = body("a", first, true);
    auto b = body("b", second, false);
    auto c = body("c", second, false);
    EXPECT_EQ(log.size(), 1u) << "b and c wait for a";
    // Opening the gate of b and c first shows that order comes from the queue: they still cannot
    // begin until a has ended.
    second.open();
    first.open();
    EXPECT_THROW(test::await(std::move(a)), SaleRefused);
    EXPECT_EQ(test::await(std::move(b)), "b");
    EXPECT_EQ(test::await(std::move(c)), "c");
    // a takes 1 and fails, so b still finds no committed number and takes 1 again; c then begins
    // with 1 committed and takes 2, the final value.
    EXPECT_EQ(log, std::vector<QString>({"a begins, committed sale=-", "b begins, committed sale=-",
                                         "c begins, committed sale=1"}));
    EXPECT_EQ(store().currentSeq("sale"), 2);
}

TEST_F(TransactionTest, BodyCannotStartAnotherTransaction)
{
    auto outcome = test::await(store().transaction([](PosStore& tx) -> QCoro::Task<QString> {
        tx.setKv("outer", "kept");
        try {
            co_await tx.transaction([](PosStore&) -> QCoro::Task<void> { co_return; });
        } catch (const StateError& e) {
            // Catching the error inside the body lets it return normally, so its earlier write of
            // "outer" is still committed.
            co_return e.message();
        }
        co_return QString();
    }));
    EXPECT_TRUE(outcome.contains("cannot start another transaction")) << outcome.toStdString();
    EXPECT_EQ(store().kv("outer"), "kept");
}

// A catalog row with the id "poison" fails its insert, as a write the
// database refuses half-way.
void poisonCatalog(SqlitePosStore& store)
{
    // In SQLite, raise(abort) undoes only the statement that failed and leaves the transaction
    // open. Rows written by earlier statements of the same store call stay unless the store rolls
    // them back itself, which the tests using this trigger check.
    store.database().exec("create trigger poison before insert on catalog when new.id = 'poison' "
                          "begin select raise(abort, 'poisoned row'); end;");
}

TEST_F(TransactionTest, FailedWriteFailsAtTheCallAndKeepsTheRestOfTheStage)
{
    poisonCatalog(store());
    // The good row comes first so that the call fails half-way, after the old rows are deleted and
    // "1" is inserted.
    const std::vector<Json> failing = {Json{{"id", "1"}}, Json{{"id", "poison"}}};
    store().replaceCatalog("products", {Json{{"id", "old"}}});
    test::await(store().transaction([&](PosStore& tx) -> QCoro::Task<void> {
        tx.setKv("before", "1");
        // The exception is caught here, inside the body, so the body goes on and commits "before"
        // and "after" without any part of the failed replace.
        EXPECT_THROW(tx.replaceCatalog("products", failing), StoreError);
        tx.setKv("after", "2");
        co_return;
    }));
    EXPECT_EQ(store().kv("before"), "1");
    EXPECT_EQ(store().kv("after"), "2");
    ASSERT_EQ(store().catalog("products").size(), 1u);
    EXPECT_EQ(store().catalog("products")[0]["id"], "old");
}

TEST_F(TransactionTest, FailedCommitLeavesNoOpenTransaction)
{
    // A deferred foreign key makes the commit itself fail when a write of
    // the stage inserts the key "poison".
    store().database().exec(
        "create table parent (id text primary key);"
        "create table child (pid text references parent(id) deferrable initially deferred);"
        "create trigger poison after insert on kv when new.key = 'poison' begin insert into child values ('none'); end;");
    // Inserting "poison" succeeds, and its trigger adds a child row whose parent 'none' does not
    // exist. Because the key is deferred, SQLite checks it only at commit, after the body has
    // returned.
    try {
        test::await(store().transaction([](PosStore& tx) -> QCoro::Task<void> {
            tx.nextSeq("sale");
            tx.setKv("poison", "x");
            co_return;
        }));
        FAIL() << "the commit must fail";
    } catch (const StoreError& e) {
        EXPECT_EQ(e.code(), SQLITE_CONSTRAINT_FOREIGNKEY);
        EXPECT_TRUE(e.message().contains(path()));
    }
    // SQLite keeps a transaction open when its commit fails on a deferred key, so the store has to
    // roll back explicitly; otherwise the writes below would join the failed transaction.
    EXPECT_FALSE(store().database().inTransaction());
    EXPECT_FALSE(store().inTransactionBody());
    EXPECT_EQ(store().kv("seq.sale"), std::nullopt);

    store().setKv("after", "written");
    EXPECT_EQ(test::await(store().transaction([](PosStore& tx) -> QCoro::Task<qint64> { co_return tx.nextSeq("sale"); })),
              1);
    // Reopening proves that "after" was really committed; a write caught in a leftover open
    // transaction would be lost with the connection.
    reopen();
    EXPECT_EQ(store().kv("after"), "written");
    EXPECT_EQ(store().currentSeq("sale"), 1);
}

TEST_F(TransactionTest, ResetOfTheInvoiceCounterThenNextNumberCommitsBoth)
{
    store().setKv("seq.icv", "17");
    test::await(store().transaction([](PosStore& tx) -> QCoro::Task<void> {
        // An explicit set inside a body may lower a sequence: 17 becomes 0, nextSeq gives 1, and
        // the commit must store 1. Keeping the larger value, as is right for a raise made from
        // outside, would leave 17 here.
        tx.setKv("seq.icv", "0"); // a new e-invoicing unit restarts the counter
        EXPECT_EQ(tx.nextSeq("icv"), 1);
        co_return;
    }));
    EXPECT_EQ(store().kv("seq.icv"), "1");
}

// Calling the store's own transaction() from a body would wait for the body
// that waits for it; it is refused instead, and the body goes on.
TEST_F(TransactionTest, BodyCallingTheStoresOwnTransactionIsRefused)
{
    // A coroutine lambda reads its captures from the lambda object, so it is held in a local that
    // lives until the outer task has finished.
    auto inner = [this]() -> QCoro::Task<void> {
        co_await store().transaction([](PosStore& tx) -> QCoro::Task<void> {
            tx.setKv("inner", "x");
            co_return;
        });
    };
    auto outcome = test::await(store().transaction([&](PosStore& tx) -> QCoro::Task<QString> {
        tx.setKv("outer", "kept");
        try {
            co_await inner(); // through a helper that was handed the store instead of tx
        } catch (const StateError& e) {
            co_return e.message();
        }
        co_return QString();
    }),
                               std::chrono::seconds(5));
    EXPECT_TRUE(outcome.contains("pass tx down")) << outcome.toStdString();
    EXPECT_EQ(store().kv("outer"), "kept");
    EXPECT_EQ(store().kv("inner"), std::nullopt);
    EXPECT_EQ(test::await(store().transaction([](PosStore& tx) -> QCoro::Task<qint64> { co_return tx.nextSeq("sale"); })),
              1)
        << "the queue goes on";
}

// Other code may use the store between two of a body's operations (the body
// calls it directly, or runs while the body waits): it sees and writes the
// committed state only, and the body still sees its own writes.
TEST_F(TransactionTest, OtherUseBetweenABodysOperationsSeesOnlyCommittedState)
{
    EXPECT_THROW(test::await(store().transaction([this](PosStore& tx) -> QCoro::Task<void> {
        tx.setKv("staged", "1");
        tx.putDoc(saleDoc(1));
        EXPECT_EQ(store().kv("staged"), std::nullopt);
        EXPECT_FALSE(store().doc("S-1").has_value());
        store().setKv("punch", "in");
        store().upsertCatalog("products", {Json{{"id", 1}}});
        EXPECT_EQ(tx.kv("staged"), "1");
        EXPECT_TRUE(tx.doc("S-1").has_value());
        // The body is not working on a snapshot: it sees what others commit after it began, with
        // its own staged writes on top.
        EXPECT_EQ(tx.kv("punch"), "in");
        tx.setKv("staged", "2");
        EXPECT_EQ(store().kv("staged"), std::nullopt);
        EXPECT_EQ(tx.kv("staged"), "2");
        // Fails after both kinds of write, so the checks below can tell them apart: "staged" and
        // S-1 are gone, "punch" and the product remain.
        throw SaleRefused(1);
    })),
                 SaleRefused);
    EXPECT_EQ(store().kv("staged"), std::nullopt);
    EXPECT_FALSE(store().doc("S-1").has_value());
    reopen();
    EXPECT_EQ(store().kv("punch"), "in");
    EXPECT_EQ(store().catalog("products").size(), 1u);
}

// While a body waits, no database transaction is left open: another
// program can take the write lock at once.
TEST_F(TransactionTest, NoLockIsHeldWhileABodyWaits)
{
    test::Gate network;
    auto sale = issueSale(network);
    ASSERT_TRUE(network.waiting());
    // Lets already queued events run before the lock is tested; the gate is still closed, so the
    // body stays parked.
    QCoreApplication::processEvents();
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path().toUtf8().constData(), &other), SQLITE_OK);
    // "begin immediate" asks for the write lock straight away. This fresh connection has no busy
    // timeout, so a lock held by the store would fail the call at once with SQLITE_BUSY.
    EXPECT_EQ(sqlite3_exec(other, "begin immediate; rollback;", nullptr, nullptr, nullptr), SQLITE_OK)
        << sqlite3_errmsg(other);
    sqlite3_close(other);
    network.open();
    EXPECT_EQ(test::await(std::move(sale)), 1);
    EXPECT_TRUE(saleStored(1));
}

TEST_F(TransactionTest, FailedWriteLeavesTheBodysViewAsItWas)
{
    poisonCatalog(store());
    store().replaceCatalog("products", {Json{{"id", "old"}}});
    test::await(store().transaction([](PosStore& tx) -> QCoro::Task<void> {
        tx.setKv("before", "1");
        // Stages "new" beside the committed "old", so the view holds two rows before the failing
        // replace. Undoing that replace must bring back both, the staged one included.
        tx.upsertCatalog("products", {Json{{"id", "new"}}});
        // Deletes the scope, then fails on the second row.
        EXPECT_THROW(tx.replaceCatalog("products", {Json{{"id", "1"}}, Json{{"id", "poison"}}}), StoreError);
        EXPECT_EQ(tx.catalog("products").size(), 2u) << "the delete of the failed write is undone";
        EXPECT_EQ(tx.kv("before"), "1");
        co_return;
    }));
    EXPECT_EQ(store().catalog("products").size(), 2u);
}

// A key-value read from outside a body while its stage is applied (the
// signer's credentials, the clock's memory) answers the committed value:
// never the stage's, and never one changed since the record was last read,
// however it changed.
TEST_F(TransactionTest, OutsideKeyValueReadsDuringABodySeeTheLatestCommit)
{
    struct Case {
        const char* name;
        std::function<void()> change; // sets "egs" to "changed"
        // Chooses when the change happens: before the transaction starts, or between two of the
        // body's writes, when a stage already exists.
        bool insideBody;
    };
    const Case cases[] = {
        {"another connection",
         [this] {
             sqlite3* other = nullptr;
             ASSERT_EQ(sqlite3_open(path().toUtf8().constData(), &other), SQLITE_OK);
             EXPECT_EQ(sqlite3_exec(other, "update kv set value = 'changed' where key = 'egs'", nullptr, nullptr, nullptr),
                       SQLITE_OK);
             sqlite3_close(other);
         },
         false},
        {"the store", [this] { store().setKv("egs", "changed"); }, false},
        {"the store between two operations", [this] { store().setKv("egs", "changed"); }, true},
        {"a bypass", [this] { store().database().exec("update kv set value = 'changed' where key = 'egs'"); }, false},
        {"a bypass between two operations",
         [this] { store().database().exec("update kv set value = 'changed' where key = 'egs'"); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case resets both keys, as the one before left "egs" as "changed" and "clock" as "2"
        // or "3".
        store().setKv("egs", "first");
        store().setKv("clock", "1");
        // These reads matter beyond the check: they make the store read both keys before the
        // change, so an answer remembered from here would show up later as a stale "first".
        ASSERT_EQ(store().kv("egs"), "first");
        ASSERT_EQ(store().kv("clock"), "1");
        if (!c.insideBody)
            c.change();
        test::await(store().transaction([&](PosStore& tx) -> QCoro::Task<void> {
            tx.setKv("clock", "2");
            if (c.insideBody) {
                EXPECT_EQ(store().kv("egs"), "first");
                c.change();
                // Another staged write after the change, so the outside reads below happen with
                // the stage in use again and must give neither the old "egs" nor the staged
                // "clock".
                tx.setKv("clock", "3");
            }
            EXPECT_EQ(store().kv("egs"), "changed");
            EXPECT_EQ(store().kv("clock"), "1") << "the stage is not committed";
            EXPECT_EQ(tx.kv("clock"), c.insideBody ? "3" : "2");
            co_return;
        }));
        EXPECT_EQ(store().kv("egs"), "changed");
        EXPECT_EQ(store().kv("clock"), c.insideBody ? "3" : "2");
    }
}
