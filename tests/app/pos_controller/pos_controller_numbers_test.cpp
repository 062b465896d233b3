// Numbers from the back office and from stored preferences that become the
// till's integers: a value no integer of the till holds is refused with a
// clear error and changes nothing, never cast.
#include "till_ops_fixture.h"

#include "t1_api/t1_api_exception.h"

using namespace pos;
using namespace pos::test;

namespace {

// The controller is initialised but not yet paired when a test body starts, so the test can script
// a bad reply before the call that reads it.
class PairingNumbersTest : public ControllerFixture {
protected:
    void SetUp() override
    {
        ControllerFixture::SetUp();
        await(controller->init());
    }
};

TEST_F(PairingNumbersTest, AClockOffsetNoClockHasRefusesThePairing)
{
    // The reply is complete apart from the offset, so a refusal below can be put down to
    // clockOffsetMs alone.
    const Json complete{{"deviceToken", "dtk-1"}, {"deviceId", "d-1"}, {"tenantId", "t-demo"}, {"code", "T01"},
                        {"name", "Till"}, {"mode", "cashier"}};
    // Four ways to miss: 1e300 is far past 64 bits, 2.5 has a fraction and "soon" is text.
    // 9'000'000'000'000'000'000 does fit a signed 64-bit integer (the largest is about 9.22e18),
    // so a check that merely asked whether the number fits would let it through.
    for (const Json& offset : {Json(1e300), Json(2.5), Json(9'000'000'000'000'000'000LL), Json("soon")}) {
        SCOPED_TRACE(offset.dump());
        Json reply = complete;
        reply["clockOffsetMs"] = offset;
        office.script(QStringLiteral("/v1/devices/pair"), FakeReply::json(reply));
        const PosError e = refusal(controller->pair(QStringLiteral("DEMO-1234")));
        EXPECT_EQ(e.code(), QStringLiteral("response.invalid"));
        // Phase, stored device and secrets are checked together: a pairing that failed after
        // keeping some of them would leave a token without a device, or a device without its
        // token.
        EXPECT_EQ(controller->phase(), PosPhase::unpaired);
        EXPECT_FALSE(store->kv(QStringLiteral("device")).has_value());
        EXPECT_TRUE(secrets.values().isEmpty());
    }
}

TEST_F(PairingNumbersTest, AClockCheckWithAnOffsetNoClockHasRecordsNothing)
{
    pairDemo();
    // A good offset is recorded first. Had the offset still been 0, a failed check that reset it
    // could not be told from one that left it alone.
    office.script(QStringLiteral("/v1/pos/clock"), FakeReply::json(Json{{"offsetMs", 1500}}));
    await(controller->checkClock());
    EXPECT_EQ(controller->serverOffsetMs(), 1500);

    office.script(QStringLiteral("/v1/pos/clock"), FakeReply::json(Json{{"offsetMs", -1e300}}));
    try {
        // This call fails with a T1ApiException, while refusal() hands back a PosError, so the
        // test catches by hand. ADD_FAILURE records the missing error without ending the test, and
        // the offset is still compared afterwards.
        await(controller->checkClock());
        ADD_FAILURE() << "the check did not fail";
    } catch (const t1api::T1ApiException& e) {
        EXPECT_EQ(e.code(), QStringLiteral("response.invalid"));
    }
    EXPECT_EQ(controller->serverOffsetMs(), 1500);
}

// Settings whose numbers the till cannot hold are refused whole when they
// arrive (the error is reported), so what is stored always reads.
struct SettingsCase {
    // Becomes the last part of the test's name, so it must be unique in the list and made of
    // letters, digits and underscores.
    const char* name;
    Json settings;
};

class SettingsNumbersTest : public PairingNumbersTest, public ::testing::WithParamInterface<SettingsCase> {};

TEST_P(SettingsNumbersTest, AreRefusedWholeAndReported)
{
    // Scripted before pairDemo(), because the settings are fetched in the course of pairing. The
    // bad settings do not undo the pairing: the till still ends up locked, which is paired with
    // nobody signed in.
    office.script(QStringLiteral("/v1/pos/settings"), FakeReply::json(GetParam().settings));
    pairDemo();
    EXPECT_EQ(controller->phase(), PosPhase::locked);
    EXPECT_FALSE(store->kvJson(QStringLiteral("posSettings")).has_value());
    EXPECT_TRUE(reports.contains(QStringLiteral("POS settings refused")));
    // Refused whole means that good values beside the bad one are dropped too: with a sale
    // sequence of 5 and a refund sequence of -1, the sale sequence stays at 0.
    EXPECT_EQ(store->currentSeq(QStringLiteral("sale")), 0);
    EXPECT_EQ(controller->screenLockMinutes(), 0);
}

// The values fail for different reasons. 1e10 is whole but above 2147483647, the largest 32-bit
// int; 12.5 and 2.5 would become 12 and 2 in a cast; -1 fits an int but is no sequence; "soon" is
// not a number. Two cases carry a valid sale sequence of 5 as well, to show that nothing is taken
// in part.
INSTANTIATE_TEST_SUITE_P(
    OutOfRange, SettingsNumbersTest,
    ::testing::Values(SettingsCase{"sale_sequence_past_any_integer", Json{{"sequences", {{"sale", 1e300}}}}},
                      SettingsCase{"negative_refund_sequence", Json{{"sequences", {{"sale", 5}, {"refund", -1}}}}},
                      SettingsCase{"sequence_with_a_fraction", Json{{"sequences", {{"sale", 12.5}}}}},
                      SettingsCase{"lock_minutes_past_an_int",
                                   Json{{"sequences", {{"sale", 5}}}, {"device", {{"settings", {{"screenLockMinutes", 1e10}}}}}}},
                      SettingsCase{"pin_attempts_with_a_fraction", Json{{"config", {{"pinMaxAttempts", 2.5}}}}},
                      SettingsCase{"pin_lock_minutes_not_a_number", Json{{"config", {{"pinLockMinutes", "soon"}}}}}),
    [](const ::testing::TestParamInfo<SettingsCase>& info) { return std::string(info.param.name); });

TEST_F(PairingNumbersTest, SettingsWithWholeNumbersAreTaken)
{
    // What counts is the value, not how JSON spells it: the text "41" and the floating 3.0 are
    // both whole numbers and arrive as 41 and 3.
    office.script(QStringLiteral("/v1/pos/settings"),
                  FakeReply::json(Json{{"sequences", {{"sale", "41"}, {"refund", 3.0}}},
                                       {"device", {{"settings", {{"screenLockMinutes", 2}}}}},
                                       {"config", {{"pinMaxAttempts", 3}}}}));
    pairDemo();
    EXPECT_TRUE(store->kvJson(QStringLiteral("posSettings")).has_value());
    EXPECT_EQ(store->currentSeq(QStringLiteral("sale")), 41);
    EXPECT_EQ(store->currentSeq(QStringLiteral("refund")), 3);
    EXPECT_EQ(controller->screenLockMinutes(), 2);
    EXPECT_FALSE(reports.contains(QStringLiteral("POS settings refused")));
}

TEST_F(PairingNumbersTest, AStoredPrinterSpeedNoPortRunsAtKeepsThePrinter)
{
    // The preferences are written before make() builds a new controller, since init() is where
    // they are read.
    store->setKvJson(QStringLiteral("prefs"),
                     Json{{"printer", {{"kind", "network"}, {"address", "10.0.0.9:9100"}, {"baud", 1e300}}}});
    make();
    await(controller->init());
    EXPECT_EQ(controller->printer().kind, PrinterKind::network);
    EXPECT_EQ(controller->printer().address, QStringLiteral("10.0.0.9:9100"));
    // Unlike the settings from the back office, stored preferences are not refused whole: the
    // speed alone falls back to 9600, and the kind and address survive, so the till can still
    // print.
    EXPECT_EQ(controller->printer().baud, 9600);
    EXPECT_TRUE(reports.contains(QStringLiteral("stored printer speed")));
}

class TillNumbersTest : public TillOpsFixture {};

TEST_F(TillNumbersTest, AnOpenShiftWithACountPastAnIntIsNotTakenOver)
{
    // The shift is placed in the back office before signIn(), because signing in is when the till
    // looks for an open shift to take over. Its count of 1e300 must keep it out of both the
    // controller and the store.
    office.state().tillOps.openShifts = Json::array({{{"id", "srv-7"}, {"userId", "u-cashier"},
                                                      {"openedAt", "2026-01-01T08:00:00+03:00"},
                                                      {"openingCount", {{"100", 1e300}}}}});
    signIn();
    EXPECT_FALSE(controller->shift().has_value());
    EXPECT_FALSE(store->shift(QStringLiteral("srv-7")).has_value());
    EXPECT_TRUE(reports.contains(QStringLiteral("open shift not taken over")));
}

TEST_F(TillNumbersTest, ALoyaltyCountPastAnIntIsAnUnreadableReply)
{
    signIn();
    // Filed under the same phone as the customer below. The status and the value are readable,
    // which leaves "available" as the one reason to refuse the reply.
    office.state().tillOps.loyalty.insert(QStringLiteral("0501"),
                                          Json{{"status", "active"}, {"value", "12.50"}, {"available", 1e300}});
    Customer customer;
    customer.id = QStringLiteral("c1");
    customer.kind = QStringLiteral("person");
    customer.phone = QStringLiteral("0501");
    EXPECT_EQ(refusal(controller->pointsBalance(customer)).code(), QStringLiteral("response.invalid"));
}

// A refund look-up whose line number wraps to another line's as an int
// (2^32 + 1 is 1) would take back the wrong line: the reply is refused.
TEST_F(TillNumbersTest, ARefundLookUpWithALineNumberPastAnIntIsRefused)
{
    signIn();
    for (const Json& lineNo : {Json(4294967297LL), Json(1e300), Json(0), Json(1.5), Json()}) {
        SCOPED_TRACE(lineNo.dump());
        Json line{{"id", "L-9"}, {"description", "شاي"}, {"quantity", "3"}, {"unitPrice", "5"}, {"net", "13.04"},
                  {"taxCategory", "S"}, {"taxRate", "15"}};
        // Json() stands for a reply with no line number at all, so the key is left out instead of
        // being sent as null.
        if (!lineNo.is_null())
            line["lineNo"] = lineNo;
        office.state().sync.documents[QStringLiteral("B-9")] =
            Json{{"id", "sale-9"}, {"number", "B-9"}, {"issueDate", "2026-02-01"}, {"lines", Json::array({line})}};
        EXPECT_EQ(refusal(controller->lookupOriginal(QStringLiteral("B-9"))).code(), QStringLiteral("response.invalid"));
    }
}

} // namespace
