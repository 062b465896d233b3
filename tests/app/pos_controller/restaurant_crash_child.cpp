// Helper program of the restaurant crash test: a till with no back office
// (offline, every order change queued) takes restaurant orders at random on
// the database given, pays some of them, and prints a line after each step
// it finished. The test kills it with SIGKILL at random moments and checks
// what the file holds.
//
//     restaurant_crash_child <database> <secrets> <seed> <steps>
//
// Printed lines: "added <order> <line key>", "voided <order> <line key>",
// "cancelled <order>", "paid <order> <sale number>"; "voiding …" and
// "cancelling …" before those steps start.

#include "pos_controller/pos_controller.h"

#include "core/clock.h"
#include "core/in_memory_secret_store.h"
#include "core/json_read.h"
#include "core/pos_error.h"
#include "device/pos_api.h"
#include "invoicing/key_vault.h"
#include "invoicing/zatca_device.h"
#include "restaurant/restaurant_controller.h"
#include "sell/product.h"
#include "store/sqlite_pos_store.h"

#include "t1_api/t1_api_client.h"

#include <QCoreApplication>
#include <QFile>
#include <QTimer>

#include <cstdio>
#include <random>

using namespace pos;

namespace {

// Flushes after each line because stdout on a pipe is buffered in blocks and SIGKILL runs no exit
// handlers: an unflushed line would die with the process, and the test would not learn of a step
// that had finished.
void say(const QString& line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

// Dishes are numbered 0 to 3 by the callers' roll(4), so dish(3) is "p-dish-3" at price 7. The id
// and price must stay equal to the rows the test gives the fake back office.
Product dish(int n)
{
    Product p;
    p.id = QStringLiteral("p-dish-%1").arg(n);
    p.nameAr = QStringLiteral("طبق %1").arg(n);
    p.nameEn = QStringLiteral("Dish %1").arg(n);
    p.type = QStringLiteral("stocked");
    p.tracking = QStringLiteral("none");
    p.categoryId = QStringLiteral("c-main");
    p.salePrice = QStringLiteral("%1").arg(4 + n);
    return p;
}

// Does one random action. Only finished additions, voids, cancellations and payments are reported;
// a PosError from the restaurant controller leaves through the task before the report is printed.
QCoro::Task<void> step(RestaurantController& rest, std::mt19937& random)
{
    // Gives 0 to n - 1, so n must be at least 1; lists are checked for emptiness before their size
    // is passed in.
    const auto roll = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
    // Holds copies of the active orders, so references into it stay valid across the co_awaits
    // below while the controller changes its own orders.
    std::vector<RestOrder> open;
    for (const QString& id : rest.orderIds()) {
        if (const auto o = rest.byLocal(id); o && o->isActive())
            open.push_back(*o);
    }
    const int pick = open.empty() ? 0 : roll(12);
    // With fewer than two open orders each roll opens a new one: with one order open, even a 10,
    // which would otherwise pay, adds an order. Later steps thus have something to choose from.
    if (pick <= 1 || open.size() < 2) {
        const RestOrder o = rest.newOrder(OrderType::takeaway);
        const RestItem i = rest.addItem(o.localId, dish(roll(4)), 1 + roll(2), std::nullopt);
        say(QStringLiteral("added %1 %2").arg(o.localId, i.key));
        co_return;
    }
    const RestOrder& o = open[static_cast<std::size_t>(roll(static_cast<int>(open.size())))];
    if (pick <= 4) {
        const RestItem i = rest.addItem(o.localId, dish(roll(4)), 1 + roll(2), std::nullopt);
        say(QStringLiteral("added %1 %2").arg(o.localId, i.key));
    } else if (pick <= 6) {
        co_await rest.send(o.localId, std::nullopt, roll(2) == 0);
    } else if (pick == 7) {
        co_await rest.fireCourse(o.localId, 1 + roll(2));
    } else if (pick == 8) {
        const std::vector<RestItem> live = o.live();
        if (live.empty())
            co_return;
        const RestItem& i = live[static_cast<std::size_t>(roll(static_cast<int>(live.size())))];
        // Printed before the call because a kill inside voidItem may come before or after the
        // change is stored. With "voiding" but no "voided", the test accepts either state of the
        // line.
        say(QStringLiteral("voiding %1 %2").arg(o.localId, i.key));
        co_await rest.voidItem(o.localId, i.key, QStringLiteral("خطأ في الطلب"));
        say(QStringLiteral("voided %1 %2").arg(o.localId, i.key));
    } else if (pick == 9 && roll(3) == 0) {
        say(QStringLiteral("cancelling %1").arg(o.localId));
        co_await rest.cancelOrder(o.localId, QStringLiteral("طلب الزبون"));
        say(QStringLiteral("cancelled %1").arg(o.localId));
    } else if (pick >= 10) {
        co_await rest.preparePay(o.localId);
        QList<Tender> tenders;
        // A line costs at most 2 × 7 = 14 by its dish price, so 1000 in cash covers orders of some
        // seventy lines.
        tenders.append(Tender{QStringLiteral("cash"), Dec::of(1000)});
        // Payment has no line printed beforehand. A kill between the stored sale and the "paid"
        // line leaves an unreported sale, so the test requires at least as many sales as reports,
        // not equally many.
        const IssuedDoc issued = co_await rest.pay(o.localId, tenders);
        say(QStringLiteral("paid %1 %2").arg(o.localId, issued.doc.localNumber));
    }
}

QCoro::Task<int> run(const QString& path, const QString& secretsPath, unsigned seed, int steps)
{
    auto store = SqlitePosStore::open(path);
    InMemorySecretStore secrets;
    QFile secretsFile(secretsPath);
    if (!secretsFile.open(QIODevice::ReadOnly))
        throw std::runtime_error("the secrets file cannot be read");
    const Json values = parseJsonObject(secretsFile.readAll().toStdString(), QStringLiteral("test secrets"));
    for (auto it = values.begin(); it != values.end(); ++it)
        co_await secrets.write(qstr(it.key()), qstr(it.value().get<std::string>()));
    // Nothing listens on port 9: every call fails at once and the till stays offline.
    t1api::T1ApiClient client(QUrl(QStringLiteral("http://127.0.0.1:9")), QStringLiteral("ar"), std::chrono::seconds(2), false);
    PosApi api(client);
    SystemClock clock;
    KeyVault vault(secrets);
    ZatcaDeviceSigner signer(*store, vault, clock);
    // Stops before any order is taken. The exception reaches runAndQuit, whose "failed:" text on
    // stderr makes the test fail instead of counting this as a kill.
    if (signer.state() != EgsState::ready)
        throw std::runtime_error("the e-invoice unit is not ready");
    PosControllerDeps deps{.api = api, .store = *store, .secrets = secrets, .signer = signer, .clock = clock};
    deps.reportError = [](std::exception_ptr, const QString&) {};
    PosController controller(std::move(deps));
    co_await controller.init();
    StaffMember owner;
    owner.id = QStringLiteral("u-owner");
    owner.name = QStringLiteral("نورة");
    co_await controller.pinLogin(owner, QStringLiteral("1234"));
    RestaurantController rest(controller);
    co_await rest.start();
    std::mt19937 random(seed);
    for (int i = 0; i < steps; ++i) {
        // Only PosError is swallowed. Any other exception ends the run with code 1.
        try {
            co_await step(rest, random);
        } catch (const PosError&) {
            // Refused as staff would see it (nothing to fire, …): go on.
        }
    }
    co_await controller.shutdown();
    co_return 0;
}

// Takes the strings by value so that they live in this coroutine's frame; run() holds references
// to them while it is awaited. The int behind code must outlive the task, as main's local does.
QCoro::Task<void> runAndQuit(QString path, QString secretsPath, unsigned seed, int steps, int* code)
{
    try {
        *code = co_await run(path, secretsPath, seed, steps);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "failed: %s\n", e.what());
        *code = 1;
    }
    // Reached after success and after a caught failure alike; without it app.exec() in main would
    // not return.
    QCoreApplication::quit();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 5) {
        std::fprintf(stderr, "usage: restaurant_crash_child <database> <secrets> <seed> <steps>\n");
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    const QString secretsPath = QString::fromLocal8Bit(argv[2]);
    const auto seed = static_cast<unsigned>(std::strtoul(argv[3], nullptr, 10));
    const int steps = std::atoi(argv[4]);
    int code = 1;
    // Keeps the task object alive after the timer's lambda has returned, until main ends.
    std::optional<QCoro::Task<void>> running;
    // Starts the work from inside the event loop, because a quit() called before exec() has no
    // effect.
    QTimer::singleShot(0, [&] { running.emplace(runAndQuit(path, secretsPath, seed, steps, &code)); });
    app.exec();
    return code;
}
