// Killing the till at random moments while it issues sales never leaves a
// gap or a double in the sale numbers, the order numbers, the invoice
// counter or the hash chain, nor a signed document without its outbox item;
// every invoice the device's real e-invoice unit signed passes the
// independent check.
#include "async_wait.h"
#include "core/clock.h"
#include "core/in_memory_secret_store.h"
#include "core/riyadh_time.h"
#include "device/pos_api.h"
#include "einvoice_check/independent_chain.h"
#include "fake_back_office/fake_back_office.h"
#include "invoicing/key_vault.h"
#include "invoicing/zatca_device.h"
#include "pos_controller/pos_controller.h"
#include "store/sqlite_pos_store.h"

#include "t1_api/t1_api_client.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <random>
#include <set>

using namespace pos;

namespace {

Json tenantSettings()
{
    return Json{{"tenant",
                 {{"id", "t-demo"},
                  {"nameAr", "مقهى تافلو التجريبي"},
                  {"legalName", "مؤسسة تافلو للتجارة"},
                  {"vatNumber", "300000000000003"},
                  {"crNumber", "1010000000"},
                  {"nationalAddress",
                   {{"street", "King Fahd Road"}, {"buildingNumber", "1234"}, {"postalCode", "12211"},
                    {"district", "Al Olaya"}, {"city", "Riyadh"}, {"additionalNumber", "5678"}}}}},
                {"branch", {{"id", "b-main"}, {"nameAr", "الفرع الرئيسي"}}}};
}

// Pairs the till on the file with the fake back office, opens a shift,
// signs the owner in (so the child can sign in offline) and onboards the
// e-invoice unit; writes the secret store's values, the sealed key's wrap
// key among them, to secretsPath for the child. Returns the device's code.
QString onboard(const QString& path, const QString& secretsPath)
{
    test::FakeBackOffice office;
    office.state().seedDemo();
    office.state().extraSettings = tenantSettings();
    t1api::T1ApiClient client(office.baseUrl(), QStringLiteral("ar"), std::chrono::seconds(20), false);
    PosApi api(client);
    InMemorySecretStore secrets;
    KeyVault vault(secrets);
    SystemClock clock;
    auto store = SqlitePosStore::open(path);
    ZatcaDeviceSigner signer(*store, vault, clock);
    QString code;
    {
        PosControllerDeps deps{.api = api, .store = *store, .secrets = secrets, .signer = signer, .clock = clock};
        deps.reportError = [](std::exception_ptr, const QString&) {};
        PosController controller(std::move(deps));
        test::await(controller.init());
        test::await(controller.pair(QStringLiteral("DEMO-1234")));
        test::await(controller.settle());
        LocalShift shift;
        shift.localId = QStringLiteral("shift-1");
        shift.userId = QStringLiteral("u-owner");
        shift.openedAt = riyadhIso(clock.now());
        store->putShift(shift);
        StaffMember owner;
        owner.id = QStringLiteral("u-owner");
        owner.name = QStringLiteral("نورة");
        test::await(controller.pinLogin(owner, QStringLiteral("1234")));
        test::await(controller.settle());
        test::await(controller.onboardEgs(QStringLiteral("simulation"), QStringLiteral("123456")));
        test::await(controller.settle());
        EXPECT_EQ(signer.state(), EgsState::ready);
        code = controller.device() ? controller.device()->code : QString();
        test::await(controller.shutdown());
    }
    Json values = Json::object();
    for (auto it = secrets.values().begin(); it != secrets.values().end(); ++it)
        values[utf8(it.key())] = utf8(it.value());
    QFile file(secretsPath);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray::fromStdString(values.dump()));
    return code;
}

// Invoices already passed through the independent check, by sale number:
// a later round checks that the stored invoice is still those bytes.
using Checked = std::map<QString, QByteArray>;

// Checks the whole file; returns how many sales it holds.
qint64 checkIssued(const QString& path, const QString& deviceCode, const QStringList& reported, Checked& checked)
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
    for (const OutboxItem& item : store->outbox(std::nullopt, 100000)) {
        if (item.kind != QLatin1String("sale"))
            continue;
        const bool first = items.emplace(item.label.value_or(QString()), item).second;
        EXPECT_TRUE(first) << "two outbox items for one sale";
    }
    EXPECT_EQ(items.size(), docs.size());

    QString pih = QString::fromLatin1(ZatcaDeviceSigner::kInitialPih);
    std::set<qint64> orders;
    for (qsizetype i = 0; i < qsizetype(docs.size()); ++i) {
        const LocalDoc& doc = docs[i];
        SCOPED_TRACE(doc.localNumber.toStdString());
        EXPECT_EQ(doc.localNumber, deviceCode + QStringLiteral("-%1").arg(i + 1, 6, 10, QLatin1Char('0')));
        const Json& einvoice = doc.json["payload"]["einvoice"];
        EXPECT_EQ(einvoice["icv"], i + 1);
        EXPECT_EQ(qstr(einvoice["pih"].get<std::string>()), pih);
        pih = qstr(einvoice["invoiceHash"].get<std::string>());
        const QByteArray xml = QByteArray::fromBase64(QByteArray::fromStdString(einvoice["xml"].get<std::string>()));
        const auto seen = checked.find(doc.localNumber);
        if (seen == checked.end()) {
            const test::ChainExpectation expect{.invoiceHash = pih, .qr = qstr(einvoice["qr"].get<std::string>())};
            EXPECT_TRUE(test::passesIndependentChain(xml, expect));
            checked.emplace(doc.localNumber, xml);
        } else {
            EXPECT_EQ(seen->second, xml) << "a stored invoice changed";
        }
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
    if (!test::independentToolsAvailable() && qEnvironmentVariable("CI") != u"true")
        GTEST_SKIP() << "xsltproc, xmllint or openssl is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("tavlo_one_pos.db"));
    const QString secrets = dir.filePath(QStringLiteral("secrets.json"));
    const QString deviceCode = onboard(path, secrets);
    ASSERT_FALSE(testing::Test::HasFailure());
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937 random(seed);
    // Each round starts the child again and checks every new invoice with
    // the independent tools, a tenth of a second an invoice in either build;
    // what the run is for is the kills, so a round kills after at most three
    // commits: dozens of kills over few invoices. Under the sanitizers a start
    // costs several times as much, so that build kills fewer sales, still a
    // score of times. Sized to end within a third of the test's limit on a
    // loaded machine.
#if defined(__SANITIZE_ADDRESS__)
    constexpr qint64 kSales = 40;
#else
    constexpr qint64 kSales = 100;
#endif
    constexpr int kMostCommitsBeforeAKill = 3;
    qint64 issued = 0;
    QStringList reported;
    Checked checked;
    int rounds = 0;
    while (issued < kSales && rounds < 400) {
        ++rounds;
        QProcess child;
        child.start(QStringLiteral(T1_ISSUE_CRASH_CHILD), {path, secrets, QString::number(kSales - issued)});
        ASSERT_TRUE(child.waitForStarted(10000));
        // Let it issue a few sales, then kill it a random moment later:
        // mostly inside the next sale's transaction.
        const int commits = std::uniform_int_distribution<int>(0, kMostCommitsBeforeAKill)(random);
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
        issued = checkIssued(path, deviceCode, reported, checked);
        if (testing::Test::HasFailure())
            return;
    }
    EXPECT_GE(issued, kSales);
}

} // namespace
