#include "invoicing/zatca_device.h"

#include "async_wait.h"
#include "core/errors.h"
#include "core/in_memory_secret_store.h"
#include "core/tax_calc.h"
#include "device/pos_api.h"
#include "einvoice_check/independent_chain.h"
#include "fake_back_office/fake_back_office.h"
#include "fake_clock.h"
#include "invoicing/input_builder.h"
#include "invoicing/key_vault.h"
#include "store/sqlite_pos_store.h"

#include "einvoice/errors.h"
#include "t1_api/t1_api_exception.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using namespace pos;
using pos::test::FakeBackOffice;
using pos::test::FakeReply;
using t1api::T1ApiException;

namespace {

const QString kInitialPih = QString::fromLatin1(ZatcaDeviceSigner::kInitialPih);

Json deviceSettings()
{
    return Json{{"tenant",
                 {{"legalName", "مؤسسة تافلو للتجارة"},
                  {"vatNumber", "300000000000003"},
                  {"crNumber", "1010000000"},
                  {"activity", "retail"},
                  {"nationalAddress",
                   {{"street", "King Fahd Road"}, {"buildingNumber", "1234"}, {"postalCode", "12211"}, {"district", "Al Olaya"},
                    {"city", "Riyadh"}, {"additionalNumber", "5678"}}}}},
                {"branch", {{"nameAr", "الفرع الرئيسي"}}}};
}

class ZatcaDeviceTest : public ::testing::Test {
protected:
    ZatcaDeviceTest()
        : store(SqlitePosStore::open(dir.filePath(QStringLiteral("pos.db"))))
        , client(office.baseUrl(), QStringLiteral("ar"), 5s, /*useCookies=*/false)
        , api(client)
        , signer(*store, vault, clock)
    {
        clock.setWallMs(QDateTime::currentMSecsSinceEpoch());
        office.state().seedDemo();
        office.state().devices.append({QStringLiteral("d-1"), QStringLiteral("t-demo"), QStringLiteral("b-main"),
                                       QStringLiteral("T01"), QStringLiteral("Till 1"), QStringLiteral("cashier"),
                                       QStringLiteral("dev-token")});
        office.state().staffTokens.insert(QStringLiteral("staff-token"), QStringLiteral("u-owner"));
        api.setDeviceToken(QStringLiteral("dev-token"));
    }

    template <typename T>
    T await(QCoro::Task<T> task)
    {
        return pos::test::await(std::move(task), 20s);
    }

    OnboardRequest request(const QString& environment = QStringLiteral("simulation"), const Json& settings = deviceSettings())
    {
        OnboardRequest r;
        r.bearerToken = QStringLiteral("staff-token");
        r.deviceCode = QStringLiteral("T01");
        r.deviceId = QStringLiteral("d-1");
        r.environment = environment;
        r.otp = QStringLiteral("123456");
        r.serverSettings = settings;
        r.signingTime = [] { return QStringLiteral("2026-03-01T10:05:00"); };
        return r;
    }

    EgsCredentials onboard() { return await(signer.onboard(api, request())); }

    // A sale or refund of two lines, one of them weighed, at shelf prices.
    static EInvoiceDraft draftFor(const QString& number, const QString& typeCode = QStringLiteral("388"))
    {
        const QList<LineInput> inputs = {LineInput{QStringLiteral("2"), QStringLiteral("11.50")},
                                         LineInput{QStringLiteral("1.250"), QStringLiteral("8.00")}};
        const DocResult totals = calcDocument(std::nullopt, inputs, true);
        QList<EInvoiceLine> lines;
        for (int i = 0; i < inputs.size(); ++i)
            lines.append(EInvoiceLine{i + 1, QStringLiteral("صنف %1").arg(i + 1), Dec::parse(inputs[i].quantity), totals.lines[i]});
        std::optional<EInvoiceBillingReference> reference;
        std::optional<QString> reason;
        if (typeCode == u"381") {
            reference = EInvoiceBillingReference{QStringLiteral("S-1"), QStringLiteral("2026-03-01")};
            reason = QStringLiteral("مرتجع");
        }
        const EInvoiceDraft draft{buildEInvoiceInput(Dec(), QStringLiteral("2026-03-01"), QStringLiteral("10:05:00"), lines, number,
                                                     {QStringLiteral("cash"), QStringLiteral("mada")},
                                                     sellerFromSettings(deviceSettings()), totals, typeCode, reference, reason)};
        return draft;
    }

    // What the till does for each document: counter and chain in the
    // document's transaction.
    SignedEInvoice issue(const QString& number, const QString& typeCode = QStringLiteral("388"))
    {
        const EInvoiceDraft draft = draftFor(number, typeCode);
        return await(store->transaction([&](PosStore& tx) -> QCoro::Task<SignedEInvoice> {
            const qint64 icv = tx.nextSeq(QStringLiteral("icv"));
            const QString pih = tx.kv(QStringLiteral("einvoice.pih")).value_or(kInitialPih);
            SignedEInvoice signedInvoice = requireSigned(
                co_await signer.sign(draft, icv, pih, QStringLiteral("2026-03-01T10:05:00"), QStringLiteral("uuid-") + number));
            tx.setKv(QStringLiteral("einvoice.pih"), signedInvoice.invoiceHash);
            co_return signedInvoice;
        }));
    }

    T1ApiException onboardFailure()
    {
        try {
            onboard();
        } catch (const T1ApiException& e) {
            return e;
        }
        ADD_FAILURE() << "onboarding did not fail";
        return T1ApiException(-1, QStringLiteral("none"));
    }

    QTemporaryDir dir;
    FakeBackOffice office;
    std::unique_ptr<SqlitePosStore> store;
    InMemorySecretStore secrets;
    KeyVault vault{secrets};
    pos::test::FakeClock clock;
    t1api::T1ApiClient client;
    PosApi api;
    ZatcaDeviceSigner signer;
};

QByteArray xmlOf(const SignedEInvoice& s)
{
    return QByteArray::fromBase64(s.xml.toLatin1());
}

TEST(EInvoiceSignerTest, InitialPreviousHashIsTheHexDigestOfZero)
{
    const QByteArray hex = QCryptographicHash::hash("0", QCryptographicHash::Sha256).toHex();
    EXPECT_EQ(QByteArray(kInitialPreviousInvoiceHash), hex.toBase64());
}

TEST_F(ZatcaDeviceTest, NotOnboardedSignsNothing)
{
    EXPECT_EQ(signer.state(), EgsState::notOnboarded);
    EXPECT_EQ(signer.statusEn(), QStringLiteral("This unit is not onboarded with ZATCA"));
    EXPECT_EQ(signer.statusAr(), QStringLiteral("الوحدة غير مربوطة بالهيئة"));
    EXPECT_FALSE(await(signer.sign(EInvoiceDraft{Json::object()}, 1, kInitialPih, QStringLiteral("2026-03-01T10:05:00"),
                                   QStringLiteral("u")))
                     .has_value());
    store->setKvJson(QStringLiteral("egs"), Json{{"unitId", "x"}, {"sealedKey", "y"}});
    EXPECT_EQ(signer.state(), EgsState::notOnboarded);
}

TEST_F(ZatcaDeviceTest, OnboardsEndToEnd)
{
    store->setKv(QStringLiteral("seq.icv"), QStringLiteral("41"));
    store->setKv(QStringLiteral("einvoice.pih"), QStringLiteral("old-hash"));
    const EgsCredentials creds = onboard();

    EXPECT_EQ(creds.unitId, QStringLiteral("egs-1"));
    EXPECT_EQ(creds.environment, QStringLiteral("simulation"));
    EXPECT_TRUE(creds.sealedKey.startsWith(QStringLiteral("v1.")));
    EXPECT_FALSE(creds.sealedKey.contains(QStringLiteral("PRIVATE")));
    EXPECT_TRUE(creds.expires.has_value());
    EXPECT_EQ(signer.state(), EgsState::ready);
    EXPECT_EQ(store->kv(QStringLiteral("seq.icv")), QStringLiteral("0"));
    EXPECT_FALSE(store->kv(QStringLiteral("einvoice.pih")).has_value());
    EXPECT_EQ(EgsCredentials::fromJson(*store->kvJson(QStringLiteral("egs")))->toJson(), creds.toJson());

    const QString date = signer.certificate()->notAfter.section(u'T', 0, 0);
    EXPECT_EQ(signer.statusEn(), QStringLiteral("Onboarded with ZATCA (simulation) · certificate until ") + date);
    EXPECT_EQ(signer.statusAr(), QStringLiteral("الوحدة مربوطة بالهيئة (simulation) · الشهادة حتى ") + date);

    // What was sent.
    const auto start = office.requestsTo(QStringLiteral("/v1/einvoice/devices/start"));
    ASSERT_EQ(start.size(), 1);
    EXPECT_EQ(start[0].header("x-t1-device"), QByteArray("dev-token"));
    EXPECT_EQ(start[0].header("authorization"), QByteArray("Bearer staff-token"));
    std::vector<std::string> keys;
    const Json body = start[0].json();
    for (auto it = body.begin(); it != body.end(); ++it)
        keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"otp", "csr", "environment", "functionalMap", "publicKey"}));
    EXPECT_EQ(body["functionalMap"], "0100");

    // The office checked every sample before it said "active", and so does
    // the independent chain.
    const pos::test::FakeEgsUnit* unit = office.state().einvoice.unit(QStringLiteral("egs-1"));
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->status, QStringLiteral("active"));
    ASSERT_EQ(unit->docs.size(), 3u);
    for (const Json& result : unit->results)
        EXPECT_EQ(result["status"], "PASS") << result.dump();
    for (const Json& doc : unit->docs) {
        pos::test::ChainExpectation expect;
        expect.invoiceHash = qstr(doc["invoiceHash"].get<std::string>());
        EXPECT_TRUE(pos::test::passesIndependentChain(QByteArray::fromBase64(QByteArray::fromStdString(doc["xml"])), expect));
    }
}

// The unit id comes from the back office and goes into the next call's path
// as one encoded segment: an id with "/", "?" or ".." reaches no other path.
TEST_F(ZatcaDeviceTest, TheUnitIdIsOneEncodedPathSegment)
{
    office.state().einvoice.nextUnitId = QStringLiteral("egs/../x?y=1#z");
    const EgsCredentials creds = onboard();
    EXPECT_EQ(creds.unitId, QStringLiteral("egs/../x?y=1#z"));
    const pos::test::FakeRequest sent = office.lastRequest();
    EXPECT_EQ(sent.rawPath, QByteArray("/v1/einvoice/devices/egs%2F..%2Fx%3Fy%3D1%23z/complete"));
    EXPECT_TRUE(sent.rawQuery.isEmpty());
    EXPECT_EQ(sent.params.value(QStringLiteral("unitId")), QStringLiteral("egs/../x?y=1#z"));

    // An id that would name this or the parent folder is refused before the
    // second call, and the unit stored before stays.
    for (const char* id : {"..", "."}) {
        SCOPED_TRACE(id);
        office.state().einvoice.nextUnitId = QString::fromLatin1(id);
        try {
            onboard();
            ADD_FAILURE() << "onboarding did not fail";
        } catch (const T1ApiException& e) {
            EXPECT_EQ(e.code(), QStringLiteral("response.invalid"));
        }
        EXPECT_EQ(office.lastRequest().path, QStringLiteral("/v1/einvoice/devices/start"));
        EXPECT_EQ(EgsCredentials::fromJson(*store->kvJson(QStringLiteral("egs")))->unitId, creds.unitId);
    }
}

TEST_F(ZatcaDeviceTest, SignsAndChainsDocuments)
{
    onboard();
    const SignedEInvoice first = issue(QStringLiteral("S-1"));
    const SignedEInvoice second = issue(QStringLiteral("S-2"));
    const SignedEInvoice refund = issue(QStringLiteral("R-1"), QStringLiteral("381"));

    EXPECT_EQ(first.icv, 1);
    EXPECT_EQ(first.pih, kInitialPih);
    EXPECT_EQ(second.icv, 2);
    EXPECT_EQ(second.pih, first.invoiceHash);
    EXPECT_EQ(refund.icv, 3);
    EXPECT_EQ(refund.pih, second.invoiceHash);
    EXPECT_EQ(store->kv(QStringLiteral("einvoice.pih")), refund.invoiceHash);

    const QString xml = QString::fromUtf8(xmlOf(first));
    EXPECT_TRUE(xml.contains(QStringLiteral("<cbc:ID>ICV</cbc:ID>\n        <cbc:UUID>1</cbc:UUID>")));
    EXPECT_TRUE(xml.contains(QStringLiteral(">") + kInitialPih + QStringLiteral("</cbc:EmbeddedDocumentBinaryObject>")));
    EXPECT_TRUE(xml.contains(QStringLiteral("<cbc:ID>QR</cbc:ID>")));
    EXPECT_TRUE(xml.contains(QStringLiteral("<ext:UBLExtensions>")));
    EXPECT_TRUE(xml.contains(QStringLiteral("<cbc:UUID>uuid-S-1</cbc:UUID>")));

    for (const SignedEInvoice* s : {&first, &second, &refund}) {
        SCOPED_TRACE(s->icv);
        EXPECT_FALSE(s->qr.isEmpty());
        EXPECT_TRUE(pos::test::passesIndependentChain(xmlOf(*s), {.invoiceHash = s->invoiceHash, .qr = s->qr}));
    }
    const Json payload = first.toPayload();
    EXPECT_EQ(payload["icv"], 1);
    EXPECT_EQ(payload["signingTime"], "2026-03-01T10:05:00");
}

TEST_F(ZatcaDeviceTest, SamplesGetAQrOnlyWhenSimplified)
{
    Json standard;
    {
        const Json seller = sellerFromSettings(deviceSettings());
        const DocResult totals = calcDocument(std::nullopt, {LineInput{QStringLiteral("1"), QStringLiteral("10")}}, false);
        const QList<EInvoiceLine> lines = {EInvoiceLine{1, QStringLiteral("x"), Dec::one(), totals.lines[0]}};
        standard = buildEInvoiceInput(Dec(), QStringLiteral("2026-03-01"), QStringLiteral("10:00:00"), lines, QStringLiteral("B-1"), {},
                                      seller, totals, QStringLiteral("388"));
        standard["uuid"] = "standard-1";
        standard["icv"] = 1;
        standard["pih"] = utf8(kInitialPih);
    }
    Json simplified = standard;
    simplified["uuid"] = "simplified-1";
    standard["subtype"] = "01";
    standard["buyer"] = Json{{"name", "Buyer Co"}, {"vatNumber", "311111111100003"}};
    office.state().einvoice.samples = {standard, simplified};
    onboard();

    const pos::test::FakeEgsUnit* unit = office.state().einvoice.unit(QStringLiteral("egs-1"));
    ASSERT_EQ(unit->docs.size(), 2u);
    const QByteArray standardXml = QByteArray::fromBase64(QByteArray::fromStdString(unit->docs[0]["xml"]));
    const QByteArray simplifiedXml = QByteArray::fromBase64(QByteArray::fromStdString(unit->docs[1]["xml"]));
    EXPECT_FALSE(standardXml.contains("<cbc:ID>QR</cbc:ID>"));
    EXPECT_TRUE(simplifiedXml.contains("<cbc:ID>QR</cbc:ID>"));
    EXPECT_TRUE(pos::test::passesIndependentChain(standardXml, {.simplified = false}));
    EXPECT_TRUE(pos::test::passesIndependentChain(simplifiedXml));
}

TEST_F(ZatcaDeviceTest, OnboardingFailuresKeepWhatWasStored)
{
    struct Case {
        const char* name;
        std::function<void(FakeBackOffice&)> arrange;
        const char* code;
        int status;
    };
    const Case cases[] = {
        {"wrong_otp", [](FakeBackOffice& o) { o.state().einvoice.otp = QStringLiteral("999999"); }, "einvoice.otp_invalid", 400},
        {"start_dropped", [](FakeBackOffice& o) { o.script(QStringLiteral("/v1/einvoice/devices/start"), FakeReply::dropped()); },
         "network.unreachable", 0},
        {"start_not_an_object",
         [](FakeBackOffice& o) { o.script(QStringLiteral("/v1/einvoice/devices/start"), FakeReply::json(Json::array({1}))); },
         "response.invalid", 200},
        {"start_without_samples",
         [](FakeBackOffice& o) {
             o.script(QStringLiteral("/v1/einvoice/devices/start"),
                      FakeReply::json(Json{{"unitId", "egs-9"}, {"binarySecurityToken", "AAAA"}}));
         },
         "response.invalid", 200},
        {"compliance_certificate_of_another_key", [](FakeBackOffice& o) { o.state().einvoice.foreignComplianceKey = true; },
         "einvoice.certificate_mismatch", 200},
        {"samples_rejected", [](FakeBackOffice& o) { o.state().einvoice.rejectAll = true; }, "einvoice.compliance_failed", 409},
        {"active_without_certificate", [](FakeBackOffice& o) { o.state().einvoice.omitProductionToken = true; },
         "einvoice.compliance_failed", 409},
        {"production_certificate_of_another_key", [](FakeBackOffice& o) { o.state().einvoice.foreignProductionKey = true; },
         "einvoice.certificate_mismatch", 200},
        {"complete_refused",
         [](FakeBackOffice& o) {
             o.script(QStringLiteral("/v1/einvoice/devices/egs-1/complete"), FakeReply::error(500, QStringLiteral("server.error"), QStringLiteral("تعذّر على الخادم إكمال الطلب."), QStringLiteral("The server could not complete the request.")));
         },
         "server.error", 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeBackOffice local;
        local.state() = office.state();
        c.arrange(local);
        t1api::T1ApiClient localClient(local.baseUrl(), QStringLiteral("ar"), 3s, false);
        PosApi localApi(localClient);
        localApi.setDeviceToken(QStringLiteral("dev-token"));
        store->setKv(QStringLiteral("seq.icv"), QStringLiteral("7"));
        store->setKv(QStringLiteral("einvoice.pih"), QStringLiteral("kept"));
        try {
            await(signer.onboard(localApi, request()));
            ADD_FAILURE() << "onboarding did not fail";
        } catch (const T1ApiException& e) {
            EXPECT_EQ(e.code(), QString::fromLatin1(c.code));
            EXPECT_EQ(e.status(), c.status);
            EXPECT_TRUE(e.messageAr().has_value() && !e.messageAr()->isEmpty());
            EXPECT_TRUE(e.messageEn().has_value() && !e.messageEn()->isEmpty());
        }
        EXPECT_FALSE(store->kv(QStringLiteral("egs")).has_value());
        EXPECT_EQ(store->kv(QStringLiteral("seq.icv")), QStringLiteral("7"));
        EXPECT_EQ(store->kv(QStringLiteral("einvoice.pih")), QStringLiteral("kept"));
        EXPECT_EQ(signer.state(), EgsState::notOnboarded);
    }
}

// The office's own check of the samples: a changed document, a hash that is
// not the document's and a signature by another key are each refused.
TEST_F(ZatcaDeviceTest, TheOfficeChecksTheSamplesItReceives)
{
    onboard();
    const Json docs = office.state().einvoice.unit(QStringLiteral("egs-1"))->docs;
    const auto changed = [](Json doc, const std::function<void(QByteArray&)>& edit) {
        QByteArray xml = QByteArray::fromBase64(QByteArray::fromStdString(doc["xml"]));
        edit(xml);
        doc["xml"] = xml.toBase64().toStdString();
        return doc;
    };
    struct Case { const char* name; Json doc; const char* error; };
    const Case cases[] = {
        {"as_sent", docs[0], nullptr},
        {"amount_changed", changed(docs[0], [](QByteArray& x) { x.replace("23.00</cbc:PayableAmount>", "24.00</cbc:PayableAmount>"); }),
         "invoice hash does not match the document"},
        {"hash_of_another_document", [&] { Json d = docs[0]; d["invoiceHash"] = docs[1]["invoiceHash"]; return d; }(),
         "invoice hash does not match the document"},
        {"signature_of_another_document",
         changed(docs[0], [&](QByteArray& x) {
             const QByteArray other = QByteArray::fromBase64(QByteArray::fromStdString(docs[1]["xml"]));
             const auto between = [](const QByteArray& t) {
                 const qsizetype a = t.indexOf("<ds:SignatureValue>") + 19;
                 return t.mid(a, t.indexOf("</ds:SignatureValue>") - a);
             };
             x.replace(between(x), between(other));
         }),
         "signature does not verify"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PosApiCall call{.bearer = QStringLiteral("staff-token"), .body = Json{{"docs", Json::array({c.doc})}}};
        const Json reply = await(api.map(QByteArrayLiteral("POST"), QStringLiteral("/v1/einvoice/devices/egs-1/complete"), std::move(call)));
        EXPECT_EQ(reply["status"], c.error ? "rejected" : "active");
        if (c.error) {
            EXPECT_EQ(reply["results"][0]["errors"][0], c.error) << reply.dump();
        }
    }
}

TEST_F(ZatcaDeviceTest, ComplianceRefusalTexts)
{
    office.state().einvoice.rejectAll = true;
    const T1ApiException e = onboardFailure();
    EXPECT_EQ(e.code(), QStringLiteral("einvoice.compliance_failed"));
    EXPECT_EQ(e.messageAr(), QStringLiteral("رفضت الهيئة مستندات فحص الامتثال. راجع بيانات المنشأة (العنوان الوطني والسجل التجاري) ثم أعد المحاولة."));
    EXPECT_EQ(e.messageEn(), QStringLiteral("ZATCA rejected the compliance documents. Check the business details (national address, CR number) and retry."));
    ASSERT_TRUE(e.details().is_array());
    EXPECT_EQ(e.details().size(), 3u);
    EXPECT_EQ(e.details()[0]["status"], "ERROR");
}

TEST_F(ZatcaDeviceTest, FailureFromReadyKeepsTheUnit)
{
    const EgsCredentials first = onboard();
    issue(QStringLiteral("S-1"));
    const QString pih = *store->kv(QStringLiteral("einvoice.pih"));
    office.state().einvoice.rejectAll = true;
    onboardFailure();
    EXPECT_EQ(signer.state(), EgsState::ready);
    EXPECT_EQ(signer.credentials()->toJson(), first.toJson());
    EXPECT_EQ(store->kv(QStringLiteral("seq.icv")), QStringLiteral("1"));
    EXPECT_EQ(store->kv(QStringLiteral("einvoice.pih")), pih);
}

TEST_F(ZatcaDeviceTest, BadSamplesAndEnvironmentsFail)
{
    office.state().einvoice.samples = {Json{{"number", "x"}}};
    EXPECT_THROW(onboard(), einvoice::FormatError);
    EXPECT_FALSE(store->kv(QStringLiteral("egs")).has_value());

    office.clearRequests();
    EXPECT_THROW(await(signer.onboard(api, request(QStringLiteral("production")))), ArgumentError);
    EXPECT_TRUE(office.requests().isEmpty());
}

TEST_F(ZatcaDeviceTest, UnreadableCertificateThenOnboardingAgain)
{
    store->setKvJson(QStringLiteral("egs"), Json{{"unitId", "u"}, {"environment", "core"}, {"bst", "not a certificate"},
                                                 {"sealedKey", "v1.x.y"}, {"expires", nullptr}});
    EXPECT_EQ(signer.state(), EgsState::error);
    EXPECT_EQ(signer.statusEn(), QStringLiteral("Unit data unreadable — onboard again"));
    EXPECT_EQ(signer.statusAr(), QStringLiteral("تعذّر قراءة بيانات الوحدة — أعد ربطها"));
    EXPECT_FALSE(await(signer.sign(EInvoiceDraft{Json::object()}, 1, kInitialPih, QStringLiteral("2026-03-01T10:05:00"),
                                   QStringLiteral("u")))
                     .has_value());
    onboard();
    EXPECT_EQ(signer.state(), EgsState::ready);
}

TEST_F(ZatcaDeviceTest, DamagedRecordIsAnErrorNotAFailure)
{
    const std::function<void()> damages[] = {
        [this] { store->setKv(QStringLiteral("egs"), QStringLiteral("{not json")); },
        [this] { store->setKv(QStringLiteral("egs"), QStringLiteral("[1]")); },
        [this] {
            store->setKvJson(QStringLiteral("egs"), Json{{"unitId", "u"}, {"bst", "x"}, {"sealedKey", "y"}, {"expires", 5}});
        },
    };
    for (const auto& damage : damages) {
        damage();
        EXPECT_THROW(signer.credentials(), T1Error);
        EXPECT_EQ(signer.state(), EgsState::error);
        EXPECT_EQ(signer.statusEn(), QStringLiteral("Unit data unreadable — onboard again"));
        EXPECT_FALSE(await(signer.sign(draftFor(QStringLiteral("S-1")), 1, kInitialPih, QStringLiteral("2026-03-01T10:05:00"),
                                       QStringLiteral("u")))
                         .has_value());
    }
    onboard();
    EXPECT_EQ(signer.state(), EgsState::ready);
}

TEST_F(ZatcaDeviceTest, ExpiredCertificate)
{
    onboard();
    const QDateTime end = QDateTime::fromString(signer.certificate()->notAfter, Qt::ISODate);
    clock.setWallMs(end.toMSecsSinceEpoch() - 1000);
    EXPECT_EQ(signer.state(), EgsState::ready);
    clock.setWallMs(end.toMSecsSinceEpoch() + 1000);
    EXPECT_TRUE(signer.expired());
    EXPECT_EQ(signer.state(), EgsState::error);
    EXPECT_EQ(signer.statusEn(), QStringLiteral("The unit certificate expired — renew with a new OTP"));
    EXPECT_EQ(signer.statusAr(), QStringLiteral("انتهت شهادة الوحدة — جدّد الربط برمز OTP جديد"));
}

TEST_F(ZatcaDeviceTest, SealedKeyThatDoesNotOpenIsAnError)
{
    onboard();
    EXPECT_EQ(await(signer.checkKey()), EgsState::ready);
    await(secrets.remove(QStringLiteral("t1.egs.wrap")));

    // The document in flight fails (its transaction rolls back, the counter
    // with it); the unit then reports error and signs nothing more.
    EXPECT_THROW(issue(QStringLiteral("S-1")), StateError);
    EXPECT_EQ(store->currentSeq(QStringLiteral("icv")), 0);
    EXPECT_EQ(signer.state(), EgsState::error);
    EXPECT_EQ(signer.statusEn(), QStringLiteral("Unit data unreadable — onboard again"));

    onboard();
    EXPECT_EQ(signer.state(), EgsState::ready);
    EXPECT_EQ(issue(QStringLiteral("S-1")).icv, 1);
}

TEST_F(ZatcaDeviceTest, CheckKeyFindsALostWrapKeyBeforeTheNextSale)
{
    onboard();
    await(secrets.remove(QStringLiteral("t1.egs.wrap")));
    EXPECT_EQ(await(signer.checkKey()), EgsState::error);
    EXPECT_EQ(signer.state(), EgsState::error);
}

// A keychain that is locked for a moment is not a lost key: the document
// fails, the unit stays ready and the next one signs.
TEST_F(ZatcaDeviceTest, SecretStoreFailureKeepsTheUnitReady)
{
    class FlakySecrets final : public SecretStore {
    public:
        explicit FlakySecrets(SecretStore& inner) : m_inner(inner) {}
        bool failing = false;
        QCoro::Task<std::optional<QString>> read(QString key) override
        {
            if (failing)
                throw StateError(QStringLiteral("Secure storage could not read"));
            co_return co_await m_inner.read(key);
        }
        QCoro::Task<void> write(QString key, QString value) override { co_await m_inner.write(key, value); }
        QCoro::Task<void> remove(QString key) override { co_await m_inner.remove(key); }

    private:
        SecretStore& m_inner;
    };
    FlakySecrets flaky(secrets);
    KeyVault flakyVault(flaky);
    ZatcaDeviceSigner unit(*store, flakyVault, clock);
    await(unit.onboard(api, request()));

    flaky.failing = true;
    EXPECT_THROW(await(unit.checkKey()), StateError);
    EXPECT_THROW(await(unit.sign(draftFor(QStringLiteral("S-1")), 1, kInitialPih, QStringLiteral("2026-03-01T10:05:00"),
                                 QStringLiteral("u"))),
                 StateError);
    EXPECT_EQ(unit.state(), EgsState::ready);
    flaky.failing = false;
    EXPECT_EQ(await(unit.checkKey()), EgsState::ready);
}

TEST_F(ZatcaDeviceTest, ReadyUnitThatSignsNothingFailsTheDocument)
{
    EXPECT_THROW(requireSigned(std::nullopt), StateError);
    // Not onboarded: a caller that did not check the state first loses no
    // number either.
    EXPECT_THROW(issue(QStringLiteral("S-1")), StateError);
    EXPECT_EQ(store->currentSeq(QStringLiteral("icv")), 0);
}

TEST_F(ZatcaDeviceTest, SigningRequestSubject)
{
    Json settings = deviceSettings();
    settings["branch"] = Json::object();
    settings["tenant"]["nationalAddress"]["city"] = "";
    settings["tenant"]["nationalAddress"]["district"] = "";
    settings["tenant"].erase("activity");
    await(signer.onboard(api, request(QStringLiteral("simulation"), settings)));
    const QString csr = office.state().einvoice.unit(QStringLiteral("egs-1"))->csr;
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"), {QStringLiteral("req"), QStringLiteral("-noout"), QStringLiteral("-text"),
                                              QStringLiteral("-nameopt"), QStringLiteral("utf8,sep_comma_plus_space")});
    openssl.write(csr.toLatin1());
    openssl.closeWriteChannel();
    ASSERT_TRUE(openssl.waitForFinished(10000));
    const QString text = QString::fromUtf8(openssl.readAllStandardOutput());
    EXPECT_TRUE(text.contains(QStringLiteral("OU=مؤسسة تافلو للتجارة"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("CN=T1-T01"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("1-Tavlo|2-One|3-d-1"))) << text.toStdString();
}

} // namespace
