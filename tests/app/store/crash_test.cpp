/*
 * Checks that a database survives its writer being killed at random moments without half a
 * transaction in it. Each round starts the child program on the same file, lets it be killed or
 * kills it, reads the commits it reported, then opens the file here and compares it with what the
 * stored counter says must exist. The file is kept between rounds, so each one builds on the state
 * left by the kill before. The first test covers transactions of several writes, the second single
 * batches of records.
 */
#include "store/sqlite_pos_store.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <map>
#include <random>
#include <set>

using namespace pos;

namespace {

// Uses a plain SQLite connection, apart from the store. Only the first row is read: "ok" for a
// sound file, otherwise the first problem found. If the file cannot be opened or the statement not
// prepared, stmt stays null, the step fails and the result is "no answer". A file not yet there is
// created empty.
QString integrityCheck(const QString& path)
{
    sqlite3* db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "pragma integrity_check", -1, &stmt, nullptr);
    QString result = sqlite3_step(stmt) == SQLITE_ROW
        ? QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)))
        : QStringLiteral("no answer");
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return result;
}

// Every number taken has its document and its outbox item, whole; nothing
// exists for a number not taken. Returns the current number.
qint64 checkBothOrNeither(const QString& path, qint64 lastReported)
{
    // EXPECT and not ASSERT throughout, because ASSERT returns without a value and this function
    // has one to return.
    EXPECT_EQ(integrityCheck(path), "ok");
    auto store = SqlitePosStore::open(path);
    const qint64 taken = store->currentSeq("sale");
    // The number may be ahead of the report: a child killed after commit 7 but before printing it
    // leaves 7 taken and 6 reported. The other way round, a commit would have been lost.
    EXPECT_GE(taken, lastReported) << "a reported commit was lost";

    std::set<qint64> docNumbers;
    for (const LocalDoc& doc : store->docs(100000)) {
        // A document without "n" gives -1, which matches no number taken and fails the comparisons
        // below.
        const qint64 n = doc.json.value("n", qint64(-1));
        EXPECT_EQ(doc.localNumber, QStringLiteral("S-%1").arg(n));
        EXPECT_EQ(doc.json.value("fill", std::string()), std::string(8000, char('a' + n % 26))) << "half a document";
        docNumbers.insert(n);
    }
    std::set<qint64> itemNumbers;
    for (const OutboxItem& item : store->outbox(std::nullopt, 100000)) {
        const qint64 n = item.payload.value("n", qint64(-1));
        EXPECT_EQ(item.label, QStringLiteral("S-%1").arg(n));
        EXPECT_EQ(item.idem, QStringLiteral("idem-%1").arg(n));
        itemNumbers.insert(n);
    }
    // The full run from 1, not just this round's numbers, so damage to rows of earlier rounds is
    // found too. With nothing taken the set is empty and no row may exist.
    std::set<qint64> expected;
    for (qint64 n = 1; n <= taken; ++n)
        expected.insert(n);
    EXPECT_EQ(docNumbers, expected) << "documents and numbers disagree";
    EXPECT_EQ(itemNumbers, expected) << "outbox items and numbers disagree";
    return taken;
}

} // namespace

// A child process runs sale transactions on one file and is killed with
// SIGKILL at random points: from outside after a random number of commits,
// or from inside just before a random file write or sync (inside a commit,
// a checkpoint or the recovery of the previous kill). After each kill the
// file must hold every number with its document and outbox item, or none.
TEST(StoreCrashTest, KilledMidTransactionLeavesBothOrNeither)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("tavlo_one_pos.db");
    // Random on each run; the trace prints it with a failure, so the same kill points can be drawn
    // again by fixing it.
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937 random(seed);

    constexpr int kKills = 60;
    qint64 taken = 0;
    int killedInside = 0;
    for (int round = 0; round < kKills; ++round) {
        const bool fromInside = round % 2 == 0;
        // Inside, the point is the writing call that kills, from 1 because 0 would switch the
        // countdown off. Outside, it is the number of commits to wait for, and 0 means a kill
        // right after the start.
        const int point = fromInside ? std::uniform_int_distribution<int>(1, 120)(random)
                                     : std::uniform_int_distribution<int>(0, 3)(random);
        SCOPED_TRACE(testing::Message() << "round " << round << (fromInside ? " io " : " ext ") << point);

        QProcess child;
        child.start(QStringLiteral(T1_STORE_CRASH_CHILD),
                    {path, fromInside ? QStringLiteral("io") : QStringLiteral("ext"), QString::number(point)});
        ASSERT_TRUE(child.waitForStarted(10000));
        QByteArray output;
        if (!fromInside) {
            // Kill it right after its point-th commit: it is then inside the next.
            while (output.count('\n') < point) {
                ASSERT_TRUE(child.waitForReadyRead(20000)) << child.readAllStandardError().toStdString();
                output += child.readAllStandardOutput();
            }
            child.kill();
        }
        ASSERT_TRUE(child.waitForFinished(30000));
        // Collects lines printed between the last read and the kill; without them lastReported
        // would be too low and a lost commit could pass.
        output += child.readAllStandardOutput();
        // Death by a signal counts as CrashExit. A child that returns by itself, after an error or
        // after running out of rounds, stops the test here.
        ASSERT_EQ(child.exitStatus(), QProcess::CrashExit) << child.readAllStandardError().toStdString();
        killedInside += fromInside;

        qint64 lastReported = 0;
        // The last matching line wins: "committed 12" without its first 10 characters gives 12.
        // Without any line it stays 0.
        for (const QByteArray& line : output.split('\n')) {
            if (line.startsWith("committed "))
                lastReported = line.mid(10).toLongLong();
        }
        const qint64 now = checkBothOrNeither(path, lastReported);
        EXPECT_GE(now, taken) << "numbers went back";
        taken = now;
        // Stops at the first bad round, since later ones would run on a file already known to be
        // wrong.
        if (testing::Test::HasFailure())
            return;
    }
    EXPECT_EQ(killedInside, kKills / 2);
    // Guards against passing for nothing: if no child ever committed, each round would compare
    // empty sets.
    EXPECT_GT(taken, 0) << "the children never committed anything";
}

// The same kills while each commit is one batch of key-value records: after
// each kill the records are those of one whole batch.
TEST(StoreCrashTest, KilledMidBatchOfRecordsLeavesOneWholeBatch)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("tavlo_one_pos.db");
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937 random(seed);

    constexpr int kKills = 30;
    qint64 last = 0;
    for (int round = 0; round < kKills; ++round) {
        const bool fromInside = round % 2 == 0;
        // Drawn from 1 to 80 here, against 1 to 120 for the sales, again without 0.
        const int point = fromInside ? std::uniform_int_distribution<int>(1, 80)(random)
                                     : std::uniform_int_distribution<int>(0, 3)(random);
        SCOPED_TRACE(testing::Message() << "round " << round << (fromInside ? " io " : " ext ") << point);
        QProcess child;
        child.start(QStringLiteral(T1_STORE_CRASH_CHILD),
                    {path, fromInside ? QStringLiteral("io") : QStringLiteral("ext"), QString::number(point),
                     QStringLiteral("records")});
        ASSERT_TRUE(child.waitForStarted(10000));
        QByteArray output;
        if (!fromInside) {
            while (output.count('\n') < point) {
                ASSERT_TRUE(child.waitForReadyRead(20000)) << child.readAllStandardError().toStdString();
                output += child.readAllStandardOutput();
            }
            child.kill();
        }
        ASSERT_TRUE(child.waitForFinished(30000));
        output += child.readAllStandardOutput();
        ASSERT_EQ(child.exitStatus(), QProcess::CrashExit) << child.readAllStandardError().toStdString();
        qint64 lastReported = 0;
        for (const QByteArray& line : output.split('\n')) {
            if (line.startsWith("committed "))
                lastReported = line.mid(10).toLongLong();
        }

        EXPECT_EQ(integrityCheck(path), "ok");
        auto store = SqlitePosStore::open(path);
        const qint64 n = store->currentSeq("records");
        EXPECT_GE(n, lastReported) << "a reported batch was lost";
        EXPECT_GE(n, last) << "batches went back";
        last = n;
        const QString text = QString::number(n);
        // Rebuilds the batch of round n as the child writes it. For 7 that is "7" in a and c, "7"
        // followed by 8000 times 'h' in b, and "7" in odd; for 8 the letter is 'i' and odd must be
        // gone.
        std::map<QString, QString> expected{{QStringLiteral("rows#a"), text},
                                            {QStringLiteral("rows#b"), text + QString(8000, QChar(char16_t(u'a' + n % 26)))},
                                            {QStringLiteral("rows#c"), text}};
        if (n % 2 == 1)
            expected.emplace(QStringLiteral("rows#odd"), text);
        std::map<QString, QString> found;
        if (n > 0) {
            // The prefix leaves out "seq.records", which was already read as n through currentSeq.
            for (const auto& [key, value] : store->kvWithPrefix(QStringLiteral("rows#")))
                found.emplace(key, value);
        } else {
            expected.clear();
        }
        // Comparing whole maps also catches a row too many, such as an odd row left from round 7
        // while the counter says 8.
        EXPECT_EQ(found, expected) << "records of different batches";
        if (testing::Test::HasFailure())
            return;
    }
    EXPECT_GT(last, 0) << "the children never committed anything";
}

