// Helper program of the issuing crash test: a till with no back office
// (offline, every sale queued) issues cash sales one after another on the
// database given and prints "committed <sale number>" after each. The test
// kills it with SIGKILL at random moments, many of them inside the sale's
// store transaction, and checks what the file holds.
//
//     issue_crash_child <database> <sales>
//
// Its e-invoice unit chains documents like the real one (counter and
// previous hash from the transaction; the hash depends on both) without the
// certificate, which lives in a keychain a test process cannot share.

#include "pos_controller/pos_controller.h"

#include "core/clock.h"
#include "core/in_memory_secret_store.h"
#include "core/pin_verifier.h"
#include "device/pos_api.h"
#include "invoicing/einvoice_signer.h"
#include "store/sqlite_pos_store.h"

#include "t1_api/t1_api_client.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QTimer>

#include <cstdio>

using namespace pos;

namespace {

class ChainSigner final : public EInvoiceSigner {
public:
    EgsState state() override { return EgsState::ready; }
    QCoro::Task<std::optional<SignedEInvoice>> sign(EInvoiceDraft draft, qint64 icv, QString pih, QString signingTime,
                                                    QString uuid) override
    {
        SignedEInvoice s;
        const QByteArray material = pih.toUtf8() + '|' + QByteArray::number(icv) + '|' + uuid.toUtf8() + '|'
                                    + QByteArray::fromStdString(draft.input.dump());
        s.invoiceHash = QString::fromLatin1(QCryptographicHash::hash(material, QCryptographicHash::Sha256).toBase64());
        s.xml = QStringLiteral("PEludm9pY2UvPg==");
        s.uuid = uuid;
        s.icv = icv;
        s.pih = pih;
        s.qr = QStringLiteral("qr-") + QString::number(icv);
        s.signingTime = signingTime;
        co_return s;
    }
    QCoro::Task<EgsCredentials> onboard(PosApi&, OnboardRequest) override { co_return EgsCredentials{}; }
};

// The paired device, its settings, the cashier's profile and an open shift,
// on the first run. A plain function: JSON literals stay out of coroutines.
void prepare(PosStore& store)
{
    if (!store.kv(QStringLiteral("device"))) {
        store.setKvJson(QStringLiteral("device"),
                         Json{{"deviceId", "d-1"}, {"tenantId", "t-1"}, {"code", "T01"}, {"branch", {{"id", "b-1"}}}});
        store.setKvJson(QStringLiteral("posSettings"),
                         Json{{"tenant", {{"nameAr", "متجر"}, {"vatNumber", "300000000000003"}}}});
        store.setKvJson(QStringLiteral("cashier.u-1"),
                         Json{{"name", "كاشير"}, {"permissions", Json::array({"pos.sell"})}, {"isOwner", false}});
        LocalShift shift;
        shift.localId = QStringLiteral("shift-1");
        shift.userId = QStringLiteral("u-1");
        shift.openedAt = QStringLiteral("2026-03-01T08:00:00.000+03:00");
        store.putShift(shift);
    }
}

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

QCoro::Task<int> run(const QString& path, int sales)
{
    auto store = SqlitePosStore::open(path);
    prepare(*store);
    InMemorySecretStore secrets;
    co_await secrets.write(QStringLiteral("t1.pos.device"), QStringLiteral("device-token"));
    co_await secrets.write(QStringLiteral("t1.pos.token.u-1"), QStringLiteral("staff-token"));
    co_await secrets.write(QStringLiteral("t1.pos.pinv.u-1"), makePinVerifier(QStringLiteral("1111")));
    // Nothing listens on port 9: every call fails at once and the till stays offline.
    t1api::T1ApiClient client(QUrl(QStringLiteral("http://127.0.0.1:9")), QStringLiteral("ar"), std::chrono::seconds(2), false);
    PosApi api(client);
    ChainSigner signer;
    SystemClock clock;
    PosControllerDeps deps{.api = api, .store = *store, .secrets = secrets, .signer = signer, .clock = clock};
    deps.reportError = [](std::exception_ptr, const QString&) {};
    PosController controller(std::move(deps));
    co_await controller.init();
    StaffMember cashier;
    cashier.id = QStringLiteral("u-1");
    cashier.name = QStringLiteral("كاشير");
    co_await controller.pinLogin(cashier, QStringLiteral("1111"));
    for (int i = 0; i < sales; ++i)
        co_await sellOne(controller, i);
    co_await controller.shutdown();
    co_return 0;
}

QCoro::Task<void> runAndQuit(QString path, int sales, int* code)
{
    try {
        *code = co_await run(path, sales);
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
    if (argc != 3) {
        std::fprintf(stderr, "usage: issue_crash_child <database> <sales>\n");
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    const int sales = std::atoi(argv[2]);
    int code = 1;
    std::optional<QCoro::Task<void>> running;
    QTimer::singleShot(0, [&] { running.emplace(runAndQuit(path, sales, &code)); });
    app.exec();
    return code;
}
