// Killing the till at random moments while it issues sales never leaves a
// gap or a double in the sale numbers, the order numbers, the invoice
// counter or the hash chain, nor a signed document without its outbox item.
#include "invoicing/zatca_device.h"
#include "store/sqlite_pos_store.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <random>
#include <set>

using namespace pos;

namespace {

// Checks the whole file; returns how many sales it holds.
qint64 checkIssued(const QString& path, const QStringList& reported)
{
    auto store = SqlitePosStore::open(path);
    const qint64 taken = store->currentSeq(QStringLiteral("sale"));
    DocQuery sales;
    sales.kind = QStringLiteral("sale");
    std::vector<LocalDoc> docs = store->docs(100000, sales);
    std::sort(docs.begin(), docs.end(), [](const LocalDoc& a, const LocalDoc& b) { return a.localNumber < b.localNumber; });
    EXPECT_EQ(qint64(docs.size()), taken) << "numbers taken without a document, or the reverse";
    for (const QString& number : reported)
        EXPECT_TRUE(store->doc(number).has_value()) << "a reported sale was lost: " << number.toStdString();

    std::map<QString, OutboxItem> items;
    for (const OutboxItem& item : store->outbox(std::nullopt, 100000))
        items.emplace(item.label.value_or(QString()), item);
    EXPECT_EQ(items.size(), docs.size());

    QString pih = QString::fromLatin1(ZatcaDeviceSigner::kInitialPih);
    std::set<qint64> orders;
    for (qsizetype i = 0; i < qsizetype(docs.size()); ++i) {
        const LocalDoc& doc = docs[i];
        SCOPED_TRACE(doc.localNumber.toStdString());
        EXPECT_EQ(doc.localNumber, QStringLiteral("T01-%1").arg(i + 1, 6, 10, QLatin1Char('0')));
        const Json& einvoice = doc.json["payload"]["einvoice"];
        EXPECT_EQ(einvoice["icv"], i + 1);
        EXPECT_EQ(qstr(einvoice["pih"].get<std::string>()), pih);
        pih = qstr(einvoice["invoiceHash"].get<std::string>());
        orders.insert(doc.json["orderNo"].get<qint64>());
        const auto item = items.find(doc.localNumber);
        if (item == items.end()) {
            ADD_FAILURE() << "signed document without its outbox item";
            continue;
        }
        EXPECT_EQ(item->second.payload, doc.json["payload"]);
    }
    EXPECT_EQ(store->currentSeq(QStringLiteral("icv")), taken);
    if (taken > 0) {
        EXPECT_EQ(store->kv(QStringLiteral("einvoice.pih")), pih);
    }
    EXPECT_EQ(qint64(orders.size()), taken) << "an order number was given twice";
    if (!orders.empty()) {
        EXPECT_EQ(*orders.rbegin(), qint64(orders.size())) << "a gap in the order numbers";
    }
    return taken;
}

TEST(IssueCrashTest, KilledWhileIssuingLeavesNoGapNoDoubleAndAnUnbrokenChain)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("tavlo_one_pos.db"));
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937 random(seed);
    constexpr qint64 kSales = 200;
    qint64 issued = 0;
    QStringList reported;
    int rounds = 0;
    while (issued < kSales && rounds < 400) {
        ++rounds;
        QProcess child;
        child.start(QStringLiteral(T1_ISSUE_CRASH_CHILD), {path, QString::number(kSales - issued)});
        ASSERT_TRUE(child.waitForStarted(10000));
        // Let it issue a few sales, then kill it a random moment later:
        // mostly inside the next sale's transaction.
        const int commits = std::uniform_int_distribution<int>(0, 6)(random);
        QByteArray output;
        bool finished = false;
        while (output.count('\n') < commits) {
            if (!child.waitForReadyRead(20000)) {
                // It issued all it was asked for and ended.
                finished = child.state() == QProcess::NotRunning || child.waitForFinished(20000);
                ASSERT_TRUE(finished) << child.readAllStandardError().toStdString();
                break;
            }
            output += child.readAllStandardOutput();
        }
        if (!finished) {
            QThread::usleep(std::uniform_int_distribution<int>(0, 4000)(random));
            child.kill();
        }
        ASSERT_TRUE(child.state() == QProcess::NotRunning || child.waitForFinished(30000));
        output += child.readAllStandardOutput();
        const QByteArray errors = child.readAllStandardError();
        ASSERT_FALSE(errors.contains("failed:")) << errors.toStdString();
        for (const QByteArray& line : output.split('\n')) {
            if (line.startsWith("committed "))
                reported.append(QString::fromUtf8(line.mid(10)));
        }
        issued = checkIssued(path, reported);
        if (testing::Test::HasFailure())
            return;
    }
    EXPECT_GE(issued, kSales);
}

} // namespace
