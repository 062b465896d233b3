// Killing the till at random moments while it takes, changes and pays
// restaurant orders loses no line it reported, and once it is back online
// the back office's orders equal the till's: no line lost or doubled, each
// paid order settled once; every sale invoice the device's real e-invoice
// unit signed passes the independent check.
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
#include "restaurant/stored_rows.h"
#include "restaurant/restaurant_controller.h"
#include "store/sqlite_pos_store.h"

#include "t1_api/t1_api_client.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>

using namespace pos;

namespace {

// The fixture's constructor puts this into the back office's settings, so it is in place before
// onboard() pairs the till.
Json tenantSettings()
{
    return Json{{"tenant",
                 {{"id", "t-demo"},
                  {"nameAr", "مطعم تافلو التجريبي"},
                  {"legalName", "مؤسسة تافلو للتجارة"},
                  {"vatNumber", "300000000000003"},
                  {"crNumber", "1010000000"},
                  {"nationalAddress",
                   {{"street", "King Fahd Road"}, {"buildingNumber", "1234"}, {"postalCode", "12211"},
                    {"district", "Al Olaya"}, {"city", "Riyadh"}, {"additionalNumber", "5678"}}}}},
                {"branch", {{"id", "b-main"}, {"nameAr", "الفرع الرئيسي"}}}};
}

// A till on the file, online against the fake back office, with the
// device's real e-invoice unit.
struct Till {
    Till(test::FakeBackOffice& office, const QString& path)
        : client(office.baseUrl(), QStringLiteral("ar"), std::chrono::seconds(20), false)
        , api(client)
        , vault(secrets)
        , store(SqlitePosStore::open(path))
        , signer(*store, vault, clock)
    {
        PosControllerDeps deps{.api = api, .store = *store, .secrets = secrets, .signer = signer, .clock = clock};
        deps.reportError = [](std::exception_ptr, const QString&) {};
        controller = std::make_unique<PosController>(std::move(deps));
    }
    ~Till()
    {
        // The restaurant controller was built on *controller, so it goes first, while that object
        // is still running.
        rest.reset();
        test::await(controller->shutdown());
    }
    void signInOwner()
    {
        StaffMember owner;
        owner.id = QStringLiteral("u-owner");
        owner.name = QStringLiteral("نورة");
        test::await(controller->pinLogin(owner, QStringLiteral("1234")));
        test::await(controller->settle());
    }

    // The order of these members matters. Each is built from ones above it: api from client, vault
    // from secrets, signer from store, vault and clock. Destruction runs in reverse, so the
    // controllers go before what they refer to.
    t1api::T1ApiClient client;
    PosApi api;
    InMemorySecretStore secrets;
    KeyVault vault;
    SystemClock clock;
    std::unique_ptr<SqlitePosStore> store;
    ZatcaDeviceSigner signer;
    std::unique_ptr<PosController> controller;
    std::unique_ptr<RestaurantController> rest;
};

class RestaurantCrashTest : public ::testing::Test {
protected:
    RestaurantCrashTest()
    {
        office.state().seedDemo();
        office.state().extraSettings = tenantSettings();
        // The back office prices the child's dishes as the till does.
        for (int n = 0; n < 4; ++n) {
            // The loop covers the four numbers the child can roll; n = 3 gives "p-dish-3" at "7".
            // A price that differs here could make the payable amount and the order total disagree
            // after the sync.
            office.state().sync.putRow(QStringLiteral("products"),
                                       Json{{"id", "p-dish-" + std::to_string(n)}, {"name_ar", "طبق " + std::to_string(n)},
                                            {"sale_price", std::to_string(4 + n)}, {"active", true}});
        }
    }

    // Pairs, opens a shift, signs the owner in (so the child can sign in
    // offline), onboards the e-invoice unit and writes the secrets for the
    // child.
    void onboard()
    {
        // Local to this function, so its destructor shuts the controller down and closes the
        // database before the first child opens the same file.
        Till till(office, path());
        test::await(till.controller->init());
        test::await(till.controller->pair(QStringLiteral("DEMO-1234")));
        test::await(till.controller->settle());
        // Stored directly in the file because the child opens no shift of its own and works with
        // the one it finds.
        LocalShift shift;
        shift.localId = QStringLiteral("shift-1");
        shift.userId = QStringLiteral("u-owner");
        shift.openedAt = riyadhIso(till.clock.now());
        till.store->putShift(shift);
        till.signInOwner();
        test::await(till.controller->onboardEgs(QStringLiteral("simulation"), QStringLiteral("123456")));
        test::await(till.controller->settle());
        ASSERT_EQ(till.signer.state(), EgsState::ready);
        // Kept for checkInvoices(), which builds the expected invoice numbers from it.
        deviceCode = till.controller->device() ? till.controller->device()->code : QString();
        // The secret store lives only in memory and would vanish with this till. The child, and
        // later checkAfterFlush(), fill their own stores from this file.
        Json values = Json::object();
        for (auto it = till.secrets.values().begin(); it != till.secrets.values().end(); ++it)
            values[utf8(it.key())] = utf8(it.value());
        QFile file(secretsPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromStdString(values.dump()));
    }

    QString path() const { return dir.filePath(QStringLiteral("tavlo_one_pos.db")); }
    QString secretsPath() const { return dir.filePath(QStringLiteral("secrets.json")); }

    // What the killed tills reported, checked against the file after each kill.
    void checkReported()
    {
        auto store = SqlitePosStore::open(path());
        const std::optional<QString> raw = StoredRows::listText(*store, QStringLiteral("rest.orders"));
        // Stays empty when nothing is stored under "rest.orders", for example after a kill during
        // start-up. That is fine as long as nothing was reported.
        std::map<QString, RestOrder> orders;
        if (raw) {
            for (const Json& row : Json::parse(raw->toStdString())) {
                const RestOrder o = RestOrder::fromJson(row);
                orders[o.localId] = o;
            }
        }
        // Returns a pointer into orders, or null when the order or the line is absent. The pointer
        // is valid only while the map is left unchanged.
        const auto line = [&](const QString& localId, const QString& key) -> const RestItem* {
            const auto it = orders.find(localId);
            if (it == orders.end())
                return nullptr;
            for (const RestItem& i : it->second.items) {
                if (i.key == key)
                    return &i;
            }
            return nullptr;
        };
        for (const auto& [localId, key] : added) {
            // A void or cancel under way when the till was killed may have
            // happened or not.
            if (voided.contains(key) || cancelled.contains(localId) || maybeVoided.contains(key)
                || maybeCancelled.contains(localId))
                continue;
            EXPECT_TRUE(line(localId, key)) << "a reported line was lost: " << qPrintable(key);
        }
        // A reported payment must have left both halves in the file: the sale document and the
        // order marked as paid. Finding one without the other would mean the kill had split the
        // payment.
        for (const auto& [localId, number] : paid) {
            EXPECT_TRUE(store->doc(number).has_value()) << "a reported sale was lost: " << qPrintable(number);
            const auto it = orders.find(localId);
            ASSERT_NE(it, orders.end());
            EXPECT_EQ(it->second.status, QStringLiteral("paid"));
        }
        for (const QString& localId : cancelled) {
            const auto it = orders.find(localId);
            // A cancelled order may be gone from the stored list; if it is still there, it must be
            // marked cancelled.
            if (it != orders.end()) {
                EXPECT_EQ(it->second.status, QStringLiteral("cancelled"));
            }
        }
    }

    // The sale invoices: numbers without gaps, an unbroken hash chain, and
    // each invoice passing the independent check.
    void checkInvoices()
    {
        auto store = SqlitePosStore::open(path());
        DocQuery sales;
        sales.kind = QStringLiteral("sale");
        // The limit is far above what can occur: 16 rounds of 40 steps give at most 640 sales.
        std::vector<LocalDoc> docs = store->docs(100000, sales);
        // Sorting as text gives number order because the numbers are padded with zeros to six
        // digits: "-000009" comes before "-000010", where "-9" would come after "-10".
        std::sort(docs.begin(), docs.end(), [](const LocalDoc& a, const LocalDoc& b) { return a.localNumber < b.localNumber; });
        // Compares the stored sales with the counter. If a kill had used up a number without
        // storing its sale, the counter would be ahead.
        EXPECT_EQ(qint64(docs.size()), store->currentSeq(QStringLiteral("sale")));
        // The first invoice has no predecessor, so its previous hash must be this fixed start
        // value. From then on pih carries the hash of the invoice just checked.
        QString pih = QString::fromLatin1(ZatcaDeviceSigner::kInitialPih);
        for (qsizetype i = 0; i < qsizetype(docs.size()); ++i) {
            const LocalDoc& doc = docs[static_cast<std::size_t>(i)];
            SCOPED_TRACE(doc.localNumber.toStdString());
            // For i = 0 this expects the device code followed by "-000001". A gap, a duplicate or
            // a wrong code fails at the first number that is off.
            EXPECT_EQ(doc.localNumber, deviceCode + QStringLiteral("-%1").arg(i + 1, 6, 10, QLatin1Char('0')));
            const Json& einvoice = doc.json["payload"]["einvoice"];
            EXPECT_EQ(einvoice["icv"], i + 1);
            EXPECT_EQ(qstr(einvoice["pih"].get<std::string>()), pih);
            // Moves the chain forward only after the previous hash was compared. From here pih is
            // this invoice's own hash, which is what the independent check below has to find in
            // the XML.
            pih = qstr(einvoice["invoiceHash"].get<std::string>());
            const QByteArray xml = QByteArray::fromBase64(QByteArray::fromStdString(einvoice["xml"].get<std::string>()));
            const test::ChainExpectation expect{.invoiceHash = pih, .qr = qstr(einvoice["qr"].get<std::string>())};
            EXPECT_TRUE(test::passesIndependentChain(xml, expect));
        }
        // checkAfterFlush() and checkSecondDevice() compare against this count, so this method
        // must run before them and after the last kill.
        saleCount = static_cast<int>(docs.size());
    }

    // Back online over the same file: the queue drains and the back office
    // holds what the till holds.
    void checkAfterFlush()
    {
        Till till(office, path());
        QFile file(secretsPath());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const Json values = Json::parse(file.readAll().toStdString());
        // The new till starts with an empty secret store, so the saved values go in before init().
        for (auto it = values.begin(); it != values.end(); ++it)
            test::await(till.secrets.write(qstr(it.key()), qstr(it.value().get<std::string>())));
        test::await(till.controller->init());
        till.signInOwner();
        till.rest = std::make_unique<RestaurantController>(*till.controller);
        RestaurantController& rest = *till.rest;
        test::await(rest.start());
        // Staff send what is still only on the till.
        for (const RestOrder& o : rest.openOrders()) {
            if (o.hasNew())
                test::await(rest.send(o.localId, std::nullopt, false));
        }
        // Operations that failed are queued again by hand, then the till syncs and flushes. The
        // limit of ten rounds turns an operation that can never succeed into a test failure
        // instead of an endless loop.
        for (int round = 0; round < 10 && !rest.queue().empty(); ++round) {
            for (const OrderOp& op : rest.failedOps())
                test::await(rest.retryOp(op.id));
            test::await(till.controller->syncNow());
            test::await(rest.flush());
        }
        ASSERT_TRUE(rest.queue().empty()) << rest.queue().size() << " operations left, first " << qPrintable(rest.queue()[0].kind);

        test::FakeRestaurantState& server = office.state().restaurant;
        // A list and not a set, so that an order settled twice is counted twice below.
        QStringList settled;
        std::map<QString, QString> saleOf; // server order id -> the settling sale's number
        // An entry has the form "settle <order id> <sale number>", split at the spaces: field 1 is
        // the order and field 2 the sale.
        for (const QString& entry : server.log) {
            if (entry.startsWith(QStringLiteral("settle "))) {
                settled.append(entry.section(QLatin1Char(' '), 1, 1));
                saleOf[entry.section(QLatin1Char(' '), 1, 1)] = entry.section(QLatin1Char(' '), 2, 2);
            }
        }
        // Spans all orders, so a server line id given to lines of two different orders is caught
        // as well as one repeated within an order.
        std::set<QString> allIds;
        int paidOrders = 0;
        for (const QString& localId : rest.orderIds()) {
            const RestOrder local = *rest.byLocal(localId);
            SCOPED_TRACE(qPrintable(QStringLiteral("order ") + localId));
            QStringList held;
            // Searches all server orders by the till's local id instead of looking up local.id. If
            // a creation had been sent again after a kill and made a second order, only such a
            // search would find it.
            for (const QString& id : server.orderIds) {
                if (server.orders[id].value("localId", "") == localId.toStdString())
                    held.append(id);
            }
            if (!local.id) {
                // Never sent: cancelled or emptied before it was.
                EXPECT_TRUE(held.isEmpty());
                EXPECT_TRUE(local.live().empty() || !local.isActive());
                continue;
            }
            ASSERT_EQ(held, QStringList{*local.id}) << "the back office holds the order " << held.size() << " times";
            const Json& so = server.orders[*local.id];
            // Both sides are reduced to "void" or "live" per server line id, as any status other
            // than void counts as live. Comparing the maps then shows a line missing on either
            // side and a void that only one side knows of.
            std::map<QString, QString> serverLines, localLines;
            for (const Json& i : so["items"])
                serverLines[QString::fromStdString(i.value("id", ""))] = QString::fromStdString(i.value("status", "")) == u"void" ? QStringLiteral("void") : QStringLiteral("live");
            for (const RestItem& i : local.items) {
                // A line without a server id is accepted only in a cancelled order; in any other
                // order that reached the back office it is a lost line.
                if (!i.id && local.status == u"cancelled")
                    continue; // cancelled before it was sent
                ASSERT_TRUE(i.id) << "a line never reached the back office: " << qPrintable(i.key);
                EXPECT_TRUE(allIds.insert(*i.id).second) << "two lines took " << qPrintable(*i.id);
                localLines[*i.id] = i.status == u"void" ? QStringLiteral("void") : QStringLiteral("live");
            }
            EXPECT_EQ(localLines, serverLines);
            const int settles = static_cast<int>(settled.count(*local.id));
            if (local.status == u"paid") {
                ++paidOrders;
                EXPECT_EQ(settles, 1) << "a paid order settled " << settles << " times\n" << qPrintable(server.log.filter(QStringLiteral("settle")).join(QLatin1Char('\n')));
                EXPECT_EQ(so.value("status", ""), "paid");
                // The sale charged the order as it stands, to the halala.
                const std::optional<LocalDoc> sale = till.store->doc(saleOf[*local.id]);
                ASSERT_TRUE(sale) << "no sale " << qPrintable(saleOf[*local.id]);
                // Compared as text with two decimals, so a total of 12 must be stored as "12.00".
                EXPECT_EQ(QString::fromStdString(sale->json.value("payable", "")), local.total().toFixed(2));
            } else {
                EXPECT_EQ(settles, 0);
            }
            if (local.status == u"cancelled") {
                EXPECT_EQ(so.value("status", ""), "cancelled");
            }
        }
        // Repeats the check on reported payments after the exchange with the back office, which
        // must not have turned a paid order back into an open one.
        for (const auto& [localId, number] : paid) {
            EXPECT_EQ(rest.byLocal(localId)->status, QStringLiteral("paid"));
        }
        // Each sale paid one order, and each paid order has its sale.
        EXPECT_EQ(paidOrders, saleCount) << qPrintable(server.log.join(QLatin1Char('\n')));
    }

    // A second device, the waiter's handheld, still shows the orders the
    // till paid as they were while open: none can be paid there again.
    void checkSecondDevice()
    {
        // Has its own database and pairing code, so it shares nothing with the first till except
        // the back office.
        Till waiter(office, dir.filePath(QStringLiteral("waiter.db")));
        test::await(waiter.controller->init());
        test::await(waiter.controller->pair(QStringLiteral("DEMO-5678")));
        test::await(waiter.controller->settle());
        LocalShift shift;
        shift.localId = QStringLiteral("shift-w");
        shift.userId = QStringLiteral("u-owner");
        shift.openedAt = riyadhIso(waiter.clock.now());
        waiter.store->putShift(shift);
        waiter.signInOwner();
        waiter.rest = std::make_unique<RestaurantController>(*waiter.controller);
        RestaurantController& rest = *waiter.rest;
        test::await(rest.start());
        test::FakeRestaurantState& server = office.state().restaurant;
        int tried = 0;
        for (const QString& id : server.orderIds) {
            // A copy: the status set below changes only what the handheld is shown, while the back
            // office still holds the order as paid.
            Json held = server.orders[id];
            if (held.value("status", "") != "paid")
                continue;
            held["status"] = "fired";
            const RestOrder shown = RestOrder::fromServer(held);
            rest.put(shown);
            ++tried;
            try {
                test::await(rest.preparePay(shown.localId));
                // Offers 100 more than the total, so that too little cash cannot be the reason for
                // the refusal.
                test::await(rest.pay(shown.localId, {Tender{QStringLiteral("cash"), shown.total() + Dec::of(100)}}));
                ADD_FAILURE() << "the handheld took a second payment for " << qPrintable(id);
            } catch (const PosError& e) {
                EXPECT_EQ(e.code(), u"pos.order_not_payable") << qPrintable(id);
            }
            // The order was put in as fired, so the refused attempt itself must have brought the
            // handheld's copy up to date.
            EXPECT_EQ(rest.byLocal(shown.localId)->status, u"paid");
        }
        EXPECT_TRUE(waiter.store->docs(1000).empty());
        // Guards against an empty pass: without it the loop would succeed even if the back office
        // held no paid order at all.
        EXPECT_EQ(tried, saleCount);
    }

    test::FakeBackOffice office;
    QTemporaryDir dir;
    QString deviceCode;
    // Pairs of local order id and line key. Like the other collections here it is filled from the
    // children's output and never cleared between rounds.
    std::vector<std::pair<QString, QString>> added;
    QSet<QString> voided;
    QSet<QString> cancelled;
    // The two "maybe" sets hold what a child announced before starting. An entry stays after the
    // step is reported as done, which does no harm because checkReported() skips lines found in
    // either kind of set.
    QSet<QString> maybeVoided;
    QSet<QString> maybeCancelled;
    std::vector<std::pair<QString, QString>> paid;
    int saleCount = 0;
};

TEST_F(RestaurantCrashTest, KilledWhileTakingAndPayingOrdersLosesNothingAndSettlesOnce)
{
    // On CI the test goes on even without the tools, so that a missing one cannot quietly turn it
    // into a skip there.
    if (!test::independentToolsAvailable() && qEnvironmentVariable("CI") != u"true")
        GTEST_SKIP() << "xsltproc, xmllint or openssl is not installed";
    ASSERT_TRUE(dir.isValid());
    onboard();
    // A failed ASSERT inside a helper returns only from that helper, so the test has to stop here
    // itself.
    ASSERT_FALSE(HasFailure());
    // Differs on each run and is printed with a failure. It fixes the children's seeds and the
    // chosen delays, but not the exact point of a kill, which also depends on how fast the child
    // runs.
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE(testing::Message() << "crash seed " << seed);
    std::mt19937 random(seed);
    // The rounds share one file, so each child starts from what the previous kill left behind.
    for (int round = 0; round < 16; ++round) {
        QProcess child;
        child.start(QStringLiteral(T1_RESTAURANT_CRASH_CHILD),
                    {path(), secretsPath(), QString::number(random()), QStringLiteral("40")});
        ASSERT_TRUE(child.waitForStarted(10000));
        // Let it report a few steps, then kill it a random moment later.
        const int reports = std::uniform_int_distribution<int>(0, 8)(random);
        QByteArray output;
        bool finished = false;
        while (output.count('\n') < reports) {
            // False means either that the child ended or that nothing came for 20 seconds. The
            // state is asked first because waitForFinished() returns false for a process that has
            // already ended.
            if (!child.waitForReadyRead(20000)) {
                finished = child.state() == QProcess::NotRunning || child.waitForFinished(20000);
                ASSERT_TRUE(finished) << child.readAllStandardError().toStdString();
                break;
            }
            output += child.readAllStandardOutput();
        }
        if (!finished) {
            // Microseconds, so at most 6 ms: short enough to land within or close to the step
            // after the last line read.
            QThread::usleep(std::uniform_int_distribution<int>(0, 6000)(random));
            child.kill();
        }
        // The child must be gone before checkReported() opens the database.
        ASSERT_TRUE(child.state() == QProcess::NotRunning || child.waitForFinished(30000));
        // Picks up lines printed between the last read and the kill. Losing a "voiding" line here
        // would make a line that was rightly voided look lost.
        output += child.readAllStandardOutput();
        const QByteArray errors = child.readAllStandardError();
        ASSERT_FALSE(errors.contains("failed:")) << errors.toStdString();
        // Fields are separated by single spaces, so ids and keys must not contain any. The empty
        // piece after the last line break has one part and matches no branch.
        for (const QByteArray& raw : output.split('\n')) {
            const QStringList parts = QString::fromUtf8(raw).split(QLatin1Char(' '));
            if (parts.size() == 3 && parts[0] == u"added")
                added.emplace_back(parts[1], parts[2]);
            else if (parts.size() == 3 && parts[0] == u"voided")
                voided.insert(parts[2]);
            else if (parts.size() == 3 && parts[0] == u"voiding")
                maybeVoided.insert(parts[2]);
            else if (parts.size() == 2 && parts[0] == u"cancelled")
                cancelled.insert(parts[1]);
            else if (parts.size() == 2 && parts[0] == u"cancelling")
                maybeCancelled.insert(parts[1]);
            else if (parts.size() == 3 && parts[0] == u"paid")
                paid.emplace_back(parts[1], parts[2]);
        }
        checkReported();
        // Stops at the first bad round, before another child changes the file that shows the
        // failure.
        if (HasFailure())
            return;
    }
    checkInvoices();
    // A sale may have committed just before a kill took its report.
    EXPECT_GE(saleCount, static_cast<int>(paid.size()));
    checkAfterFlush();
    // Skipped when checkAfterFlush() returned early on an ASSERT, since the back office may then
    // still lack orders and the counts would mean nothing.
    if (!HasFatalFailure())
        checkSecondDevice();
}

} // namespace
