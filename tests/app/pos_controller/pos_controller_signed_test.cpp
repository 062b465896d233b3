// Sales and refunds signed by the device's real e-invoice unit, checked by
// the independent chain of tools that share no code with the till.
#include "issue_fixture.h"

#include "core/clock.h"
#include "core/riyadh_time.h"
#include "einvoice_check/independent_chain.h"
#include "invoicing/key_vault.h"
#include "invoicing/zatca_device.h"

using namespace pos;
using namespace pos::test;

namespace {

// Gives the base fixture's controller a ZatcaDeviceSigner and onboards it through the fixture's
// api, so a test body starts with a unit that is ready to sign.
class SignedIssueTest : public IssueFixture {
protected:
    // The seller details and the wall time are in place before the base set-up runs. The signer is
    // handed over with start, and onboarding comes last because its request is filled from the
    // session, device and settings the controller holds by then.
    void SetUp() override
    {
        office.state().extraSettings = Json{
            {"tenant",
             {{"id", "t-demo"},
              {"nameAr", "مقهى تافلو التجريبي"},
              {"legalName", "مؤسسة تافلو للتجارة"},
              {"vatNumber", "300000000000003"},
              {"crNumber", "1010000000"},
              {"nationalAddress",
               {{"street", "King Fahd Road"}, {"buildingNumber", "1234"}, {"postalCode", "12211"},
                {"district", "Al Olaya"}, {"city", "Riyadh"}, {"additionalNumber", "5678"}}}}},
            {"branch", {{"id", "b-main"}, {"nameAr", "الفرع الرئيسي"}}}};
        clock.setWallMs(QDateTime::currentMSecsSinceEpoch());
        IssueFixture::SetUp();
        unit = std::make_unique<ZatcaDeviceSigner>(*store, vault, clock);
        start(unit.get());
        OnboardRequest request;
        request.bearerToken = controller->session()->token;
        request.deviceCode = controller->device()->code;
        request.deviceId = controller->device()->deviceId;
        request.environment = QStringLiteral("simulation");
        request.otp = QStringLiteral("123456");
        request.serverSettings = controller->posSettings();
        const Clock* c = &clock;
        // Reads the clock when it is called, not when the request is built. The first 19
        // characters, such as 2026-01-01T03:00:00, leave out any fraction and the offset.
        request.signingTime = [c] { return riyadhIso(c->now()).left(19); };
        await(unit->onboard(api, request));
        // A fatal failure in SetUp keeps the test body from running, so no sale is tried with a
        // unit that is not ready.
        ASSERT_EQ(unit->state(), EgsState::ready);
    }

    static QByteArray xmlOf(const Json& doc) { return QByteArray::fromBase64(QByteArray::fromStdString(doc["payload"]["einvoice"]["xml"].get<std::string>())); }

    // Declared before unit, which is built with it, so that unit is destroyed first.
    KeyVault vault{secrets};
    std::unique_ptr<ZatcaDeviceSigner> unit;
};

TEST_F(SignedIssueTest, SalesAndCreditNotePassTheIndependentChain)
{
    // With CI set to "true" a missing tool does not skip the test; it runs on there.
    if (!independentToolsAvailable() && qEnvironmentVariable("CI") != u"true")
        GTEST_SKIP() << "xsltproc, xmllint or openssl is not installed";
    add(QStringLiteral("p1"));
    add(QStringLiteral("p2"), 3);
    controller->cart().setCartDiscount(Dec::parse("5"), std::nullopt, std::nullopt);
    const IssuedDoc first = sell({tender("mada", "50"), tender("cash", "50")});
    add(QStringLiteral("p2"));
    clock.advance(60'000);
    const IssuedDoc second = sell({tender("cash", "2.50")});
    const OriginalDoc original = await(controller->lookupOriginal(first.doc.localNumber));
    const RefundLine line{original.lines[1], Dec::parse("2"), false};
    // The original carries a cart discount of 5, so the amount for two of the three p2 comes from
    // refundTotals and is not written here as a number.
    const Tender back{QStringLiteral("cash"), Dec::parse(refundTotals(original, {line}).payable)};
    const IssuedDoc refund = await(controller->issueRefund(
        original, {line}, QStringLiteral("تالف"), {back},
        await(controller->approveRefund(member(QStringLiteral("u-super")), QStringLiteral("2222"), QStringLiteral("تالف")))));

    const Json& a = first.doc.json["payload"]["einvoice"];
    const Json& b = second.doc.json["payload"]["einvoice"];
    const Json& r = refund.doc.json["payload"]["einvoice"];
    // Sales and refund form one chain: pih repeats the invoiceHash of the document before, the
    // first starts from kInitialPih, and the counter runs from 1 to 3 across the refund.
    EXPECT_EQ(a["pih"], ZatcaDeviceSigner::kInitialPih);
    EXPECT_EQ(b["pih"], a["invoiceHash"]);
    EXPECT_EQ(r["pih"], b["invoiceHash"]);
    EXPECT_EQ(a["icv"], 1);
    EXPECT_EQ(r["icv"], 3);
    for (const IssuedDoc* doc : {&first, &second, &refund}) {
        SCOPED_TRACE(doc->doc.localNumber.toStdString());
        const Json& e = doc->doc.json["payload"]["einvoice"];
        EXPECT_TRUE(passesIndependentChain(xmlOf(doc->doc.json), {.invoiceHash = qstr(e["invoiceHash"].get<std::string>()),
                                                                  .qr = qstr(e["qr"].get<std::string>())}));
        EXPECT_EQ(doc->doc.json["qr"], e["qr"]);
    }
}

} // namespace
