// Helper program of the issuing crash test: a till with no back office
// (offline, every sale queued) issues cash sales one after another on the
// database given and prints "committed <sale number>" after each. The test
// kills it with SIGKILL at random moments, many of them inside the sale's
// store transaction, and checks what the file holds.
//
//     issue_crash_child <database> <secrets> <sales>
//
// The test pairs and onboards the till against the fake back office first;
// the device's real e-invoice unit signs here with the key it sealed then.
// secrets is a JSON object of the secret store's values, which stands in for
// the system keychain a test process cannot share.

#include "pos_controller/pos_controller.h"

#include "core/clock.h"
#include "core/in_memory_secret_store.h"
#include "core/json_read.h"
#include "device/pos_api.h"
#include "invoicing/key_vault.h"
#include "invoicing/zatca_device.h"
#include "store/sqlite_pos_store.h"

#include "t1_api/t1_api_client.h"

#include <QCoreApplication>
#include <QFile>
#include <QTimer>

#include <cstdio>

using namespace pos;

namespace {

QCoro::Task<void> sellOne(PosController& controller, int i)
{
    controller.cart().addCustom(QStringLiteral("صنف"), Dec::of(i % 7 + 1));
    QList<Tender> tenders;
    tenders.append(Tender{QStringLiteral("cash"), Dec::of(10)});
    QCoro::Task<IssuedDoc> task = controller.issueSale(tenders);
    const IssuedDoc issued = co_await std::move(task);
    const QString number = issued.doc.localNumber;
    std::printf("committed %s\n", number.toUtf8().constData());
    std::fflush(stdout);
}

QCoro::Task<int> run(const QString& path, const QString& secretsPath, int sales)
{
    auto store = SqlitePosStore::open(path);
    InMemorySecretStore secrets;
    QFile secretsFile(secretsPath);
    if (!secretsFile.open(QIODevice::ReadOnly))
        throw std::runtime_error("the secrets file cannot be read");
    const Json values = parseJsonObject(secretsFile.readAll().toStdString(), QStringLiteral("test secrets"));
    for (auto it = values.begin(); it != values.end(); ++it) {
        const QString key = qstr(it.key());
        const QString value = qstr(it.value().get<std::string>());
        co_await secrets.write(key, value);
    }
    // Nothing listens on port 9: every call fails at once and the till stays offline.
    t1api::T1ApiClient client(QUrl(QStringLiteral("http://127.0.0.1:9")), QStringLiteral("ar"), std::chrono::seconds(2), false);
    PosApi api(client);
    SystemClock clock;
    KeyVault vault(secrets);
    ZatcaDeviceSigner signer(*store, vault, clock);
    if (signer.state() != EgsState::ready)
        throw std::runtime_error("the e-invoice unit is not ready");
    PosControllerDeps deps{.api = api, .store = *store, .secrets = secrets, .signer = signer, .clock = clock};
    deps.reportError = [](std::exception_ptr, const QString&) {};
    PosController controller(std::move(deps));
    co_await controller.init();
    StaffMember cashier;
    cashier.id = QStringLiteral("u-owner");
    cashier.name = QStringLiteral("نورة");
    co_await controller.pinLogin(cashier, QStringLiteral("1234"));
    for (int i = 0; i < sales; ++i)
        co_await sellOne(controller, i);
    co_await controller.shutdown();
    co_return 0;
}

QCoro::Task<void> runAndQuit(QString path, QString secretsPath, int sales, int* code)
{
    try {
        *code = co_await run(path, secretsPath, sales);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "failed: %s\n", e.what());
        *code = 1;
    }
    QCoreApplication::quit();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: issue_crash_child <database> <secrets> <sales>\n");
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    const QString secretsPath = QString::fromLocal8Bit(argv[2]);
    const int sales = std::atoi(argv[3]);
    int code = 1;
    std::optional<QCoro::Task<void>> running;
    QTimer::singleShot(0, [&] { running.emplace(runAndQuit(path, secretsPath, sales, &code)); });
    app.exec();
    return code;
}
