// Drawer movements: the checks, the queued record, the supervisor's approval
// and the drawer kick.
#include "pin_search.h"
#include "till_ops_fixture.h"

#include "print/esc_pos.h"

using namespace pos;
using namespace pos::test;

namespace {

// Movements are judged by what lands in the outbox: a recorded one adds a single drawer_op item, a
// refused one adds nothing and is told by its error code.
class DrawerTest : public TillOpsFixture {
protected:
    // A cashier without the drawer permission.
    void signInPlainCashier()
    {
        // The list is replaced, not extended, so nothing but selling is left. This is done before
        // the sign-in so that the session starts from the reduced rights.
        office.state().staffMember(QStringLiteral("u-cashier"))->permissions = {QStringLiteral("pos.sell")};
        signIn(QStringLiteral("u-cashier"));
        await(controller->openShift({}));
        // The helper leaves the till offline. A test that wants the office afterwards calls
        // online() and then tick().
        goOffline();
    }
};

struct CheckCase {
    const char* name;
    QString kind;
    DrawerOpOptions options;
    QString code; // empty: recorded
};

// The cases run in one shift as a cashier without the drawer permission. Cash in and drops go
// through for such a cashier, while cash out and pay out need a supervisor.
TEST_F(DrawerTest, ChecksInOrder)
{
    // Notes are measured without their outer blanks: "  ab  " counts two characters and is
    // refused, " abc " counts three and passes. The pay out without an account also lacks a
    // supervisor, yet the account is what gets reported, so that check comes first. In the last
    // case a supervisor and PIN are named but approve() was never called, and naming them is not
    // enough.
    const CheckCase cases[] = {
        {"no_sale_with_reason", QStringLiteral("no_sale"), {.reasonId = QStringLiteral("r1")}, {}},
        {"no_sale_without_reason", QStringLiteral("no_sale"), {}, QStringLiteral("pos.reason_required")},
        {"short_note_in_blanks", QStringLiteral("no_sale"), {.note = QStringLiteral("  ab  ")}, QStringLiteral("pos.reason_required")},
        {"note_of_three", QStringLiteral("no_sale"), {.note = QStringLiteral(" abc ")}, {}},
        {"zero_cash_in", QStringLiteral("cash_in"), {.amount = Dec::zero(), .reasonId = QStringLiteral("r1")}, QStringLiteral("adjust.qty_positive")},
        {"cash_in_without_permission", QStringLiteral("cash_in"), {.amount = Dec::of("5"), .reasonId = QStringLiteral("r1")}, {}},
        {"drop_without_permission", QStringLiteral("drop"), {.amount = Dec::of("5"), .reasonId = QStringLiteral("r1")}, {}},
        {"pay_out_without_account", QStringLiteral("pay_out"), {.amount = Dec::of("5"), .reasonId = QStringLiteral("r1")},
         QStringLiteral("pos.payout_account_required")},
        {"cash_out_without_supervisor", QStringLiteral("cash_out"), {.amount = Dec::of("5"), .reasonId = QStringLiteral("r1")},
         QStringLiteral("pos.supervisor_required")},
        {"pay_out_without_supervisor", QStringLiteral("pay_out"),
         {.accountId = QStringLiteral("acc-1"), .amount = Dec::of("5"), .reasonId = QStringLiteral("r1")},
         QStringLiteral("pos.supervisor_required")},
        {"supervisor_never_approved", QStringLiteral("cash_out"),
         {.amount = Dec::of("5"), .reasonId = QStringLiteral("r1"), .supervisor = SupervisorApproval{QStringLiteral("2222"), QStringLiteral("u-super")}},
         QStringLiteral("pos.supervisor_required")},
    };
    signInPlainCashier();
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Earlier cases leave their items in the outbox, so the count is taken anew for each one
        // and only the difference is checked.
        const size_t before = outboxOf(QStringLiteral("drawer_op")).size();
        if (c.code.isEmpty()) {
            await(controller->drawerOp(c.kind, c.options));
            EXPECT_EQ(outboxOf(QStringLiteral("drawer_op")).size(), before + 1);
        } else {
            EXPECT_EQ(refusal(controller->drawerOp(c.kind, c.options)).code(), c.code);
            EXPECT_EQ(outboxOf(QStringLiteral("drawer_op")).size(), before);
        }
    }
    // A note that passes is kept as typed.
    bool found = false;
    // Only the length check ignores the blanks; the stored note still has them.
    for (const OutboxItem& item : outboxOf(QStringLiteral("drawer_op")))
        found = found || item.payload.value("note", Json()) == " abc ";
    EXPECT_TRUE(found);
}

// The whole payload is compared, so an extra key fails the test just as a missing one does. The
// movement is tied to its shift by the shift's local id.
TEST_F(DrawerTest, PayloadInOrderWithTheAmountRounded)
{
    signIn();
    await(controller->openShift({}));
    goOffline();
    DrawerOpOptions options{.accountId = QStringLiteral("acc-9"), .amount = Dec::of("12.345"), .note = QStringLiteral("cleaner"),
                            .reasonId = QStringLiteral("r-exp")};
    await(controller->drawerOp(QStringLiteral("pay_out"), options));
    const OutboxItem item = outboxOf(QStringLiteral("drawer_op")).back();
    // The amount is rounded to two places with the half going up: 12.345 is queued as "12.35".
    EXPECT_EQ(item.payload, (Json{{"shiftLocalId", utf8(controller->shift()->localId)}, {"kind", "pay_out"}, {"amount", "12.35"},
                                  {"note", "cleaner"}, {"reasonId", "r-exp"}, {"accountId", "acc-9"}}));
    EXPECT_EQ(item.label, QStringLiteral("صرف من الدرج"));
    EXPECT_EQ(item.userId, QStringLiteral("u-owner"));
}

// The approval is given first with approve() and spent by the next drawerOp() that names the
// supervisor.
TEST_F(DrawerTest, SupervisorApprovalIsUsedOnceAndItsPinNeverQueued)
{
    signInPlainCashier();
    // signInPlainCashier() ended offline, so the connection is brought back and tick() run before
    // the approval is asked for.
    online();
    await(controller->tick());
    await(controller->approve(member(QStringLiteral("u-super")), QStringLiteral("2222"), QStringLiteral("pos.drawer"),
                              QStringLiteral("cash out")));
    // The PIN is put into the options on purpose. Without it the search for it in the queued
    // payload would prove nothing.
    const SupervisorApproval approval{QStringLiteral("2222"), QStringLiteral("u-super")};
    DrawerOpOptions options{.amount = Dec::of("40"), .reasonId = QStringLiteral("r1"), .supervisor = approval};
    await(controller->drawerOp(QStringLiteral("cash_out"), options));
    const OutboxItem item = outboxOf(QStringLiteral("drawer_op")).back();
    ASSERT_TRUE(item.payload.contains("supervisor"));
    EXPECT_EQ(item.payload["supervisor"]["userId"], "u-super");
    // pinPlaces() returns the places where the PIN was found, and the failure message lists them.
    const QStringList pins = pinPlaces(item.payload, QStringLiteral("2222"));
    EXPECT_TRUE(pins.isEmpty()) << pins.join(QStringLiteral(", ")).toStdString();

    // The very same options are refused the second time, PIN included: the first movement used the
    // approval up, and a correct PIN in the options does not replace it.
    EXPECT_EQ(refusal(controller->drawerOp(QStringLiteral("cash_out"), options)).code(), QStringLiteral("pos.supervisor_required"));
}

// Counterpart of the plain cashier's refusals: with "pos.drawer" granted, both kinds are recorded
// under the cashier's own id and the payload has no supervisor key.
TEST_F(DrawerTest, TheDrawerPermissionNeedsNoSupervisor)
{
    // Not the owner: a cashier granted the drawer and nothing like "*".
    office.state().staffMember(QStringLiteral("u-cashier"))->permissions = {QStringLiteral("pos.sell"),
                                                                             QStringLiteral("pos.drawer")};
    signIn(QStringLiteral("u-cashier"));
    await(controller->openShift({}));
    goOffline();
    for (const QString& kind : {QStringLiteral("pay_out"), QStringLiteral("cash_out")}) {
        SCOPED_TRACE(kind.toStdString());
        // The account is there for the pay out, which would otherwise be refused before the
        // question of a supervisor came up.
        DrawerOpOptions options{.accountId = QStringLiteral("acc-1"), .amount = Dec::of("5"), .reasonId = QStringLiteral("r1")};
        await(controller->drawerOp(kind, options));
        const OutboxItem item = outboxOf(QStringLiteral("drawer_op")).back();
        EXPECT_EQ(item.payload["kind"], utf8(kind));
        EXPECT_EQ(item.userId, QStringLiteral("u-cashier"));
        EXPECT_FALSE(item.payload.contains("supervisor"));
    }
}

// What may stand between an approval and the movement it was given for.
enum class Between { nothing, lock, otherCashierSignsIn, otherSupervisorNamed, otherPermission };

// One row of the approval table: whether the approval is given online, what happens before it is
// spent, and whether the cash out is then expected to be recorded.
struct ApprovalCase {
    const char* name;
    bool online;
    Between between;
    bool recorded;
};

// Builds on DrawerTest for its plain cashier, and runs the one test body below for every row of
// kApprovalCases.
class DrawerApprovalTest : public DrawerTest, public ::testing::WithParamInterface<ApprovalCase> {};

// An approval is bound to the cashier's session, the supervisor and the permission it was given
// for. Each row disturbs at most one of these between approve() and drawerOp(), so a refusal
// points to the binding that caused it.
TEST_P(DrawerApprovalTest, OnlyTheAskingCashierSpendsItForTheSupervisorWhoseCodeWasChecked)
{
    // The other cashier is a copy of the first with a new id, PIN and rights, so changing it
    // leaves the original record alone.
    const ApprovalCase& c = GetParam();
    // A second cashier who may not move cash either.
    FakeStaff other = *office.state().staffMember(QStringLiteral("u-cashier"));
    other.userId = QStringLiteral("u-cashier-2");
    other.pin = QStringLiteral("3333");
    other.permissions = {QStringLiteral("pos.sell")};
    office.state().staff.append(other);
    // Both signed in online once, so the till knows them offline too.
    await(controller->pinLogin(member(QStringLiteral("u-super")), QStringLiteral("2222")));
    // These logins must come before signInPlainCashier(), which takes the till offline. It also
    // comes last so that the plain cashier is the one asking for the approval.
    await(controller->pinLogin(member(QStringLiteral("u-cashier-2")), QStringLiteral("3333")));
    signInPlainCashier();
    if (c.online) {
        online();
        await(controller->tick());
    }
    // For this row the same supervisor approves something else, a refund, and the cash out must
    // not be able to use it.
    const QString permission = c.between == Between::otherPermission ? QStringLiteral("pos.refund.approve")
                                                                     : QStringLiteral("pos.drawer");
    await(controller->approve(member(QStringLiteral("u-super")), QStringLiteral("2222"), permission,
                              QStringLiteral("cash out")));
    ASSERT_TRUE(controller->lastApproval());
    // The approval carries an "offline" key exactly when it was given without the office. This
    // confirms that the row really took the path it is named for.
    EXPECT_EQ(controller->lastApproval()->contains("offline"), !c.online);
    // Two rows disturb the session here. After a lock even the same cashier, signed in again,
    // finds the approval gone. The other cashier signs in without a lock, and must not inherit it
    // either. The remaining rows change the request, not the session.
    switch (c.between) {
    case Between::lock:
        controller->lock();
        signIn(QStringLiteral("u-cashier"));
        break;
    case Between::otherCashierSignsIn:
        await(controller->pinLogin(member(QStringLiteral("u-cashier-2")), QStringLiteral("3333")));
        break;
    default:
        break;
    }
    // The approval came from u-super. Naming the owner instead must fail, although the owner is a
    // real member of staff.
    const QString named = c.between == Between::otherSupervisorNamed ? QStringLiteral("u-owner") : QStringLiteral("u-super");
    DrawerOpOptions options{.amount = Dec::of("40"), .reasonId = QStringLiteral("r1"),
                            .supervisor = SupervisorApproval{QString(), named}};
    const size_t before = outboxOf(QStringLiteral("drawer_op")).size();
    // A row that expects success also tries a second time, so single use is checked for online and
    // offline approvals alike.
    if (c.recorded) {
        await(controller->drawerOp(QStringLiteral("cash_out"), options));
        EXPECT_EQ(outboxOf(QStringLiteral("drawer_op")).back().payload["supervisor"]["userId"], "u-super");
        // Once.
        EXPECT_EQ(refusal(controller->drawerOp(QStringLiteral("cash_out"), options)).code(),
                  QStringLiteral("pos.supervisor_required"));
    } else {
        EXPECT_EQ(refusal(controller->drawerOp(QStringLiteral("cash_out"), options)).code(),
                  QStringLiteral("pos.supervisor_required"));
    }
    // Counted after the second try, so a successful row must have added exactly one item and not
    // two.
    EXPECT_EQ(outboxOf(QStringLiteral("drawer_op")).size(), before + (c.recorded ? 1 : 0));
}

// Nothing, a lock, another cashier and another supervisor are each tried online and offline,
// because both kinds of approval have to obey the same rules. The wrong permission is tried online
// only.
const ApprovalCase kApprovalCases[] = {
    {"online_taken", true, Between::nothing, true},
    {"offline_taken", false, Between::nothing, true},
    {"online_gone_after_a_lock", true, Between::lock, false},
    {"offline_gone_after_a_lock", false, Between::lock, false},
    {"online_not_for_another_cashier", true, Between::otherCashierSignsIn, false},
    {"offline_not_for_another_cashier", false, Between::otherCashierSignsIn, false},
    {"online_not_for_another_supervisor", true, Between::otherSupervisorNamed, false},
    {"offline_not_for_another_supervisor", false, Between::otherSupervisorNamed, false},
    {"not_an_approval_of_something_else", true, Between::otherPermission, false},
};

// The row's name becomes part of the test's name, so names must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Approval, DrawerApprovalTest, ::testing::ValuesIn(kApprovalCases),
                         [](const ::testing::TestParamInfo<ApprovalCase>& info) { return std::string(info.param.name); });

// Signed in without a shift, the refusal is about the shift. After lock() there is still no shift,
// but the missing session is reported instead, so the session is checked first.
TEST_F(DrawerTest, WithoutAShiftNothingIsRecorded)
{
    signIn();
    DrawerOpOptions options{.reasonId = QStringLiteral("r1")};
    EXPECT_EQ(refusal(controller->drawerOp(QStringLiteral("no_sale"), options)).code(), QStringLiteral("shift.not_found"));
    controller->lock();
    EXPECT_EQ(refusal(controller->drawerOp(QStringLiteral("no_sale"), options)).code(), QStringLiteral("auth.session_expired"));
}

// The movement and the kick are separate: the record is made whether or not a printer can open the
// drawer.
TEST_F(DrawerTest, KickGoesThroughThePrinterOnlyWhenThereIsOne)
{
    signIn();
    await(controller->openShift({}));
    DrawerOpOptions options{.reasonId = QStringLiteral("r1")};
    await(controller->drawerOp(QStringLiteral("no_sale"), options));
    // settle() lets work still under way finish. Without it an empty job list could merely mean
    // that the kick had not happened yet.
    await(controller->settle());
    EXPECT_TRUE(printer.jobs().isEmpty());

    PrinterConfig network;
    network.kind = PrinterKind::network;
    network.address = QStringLiteral("127.0.0.1:9100");
    await(controller->setPrinter(network));
    await(controller->drawerOp(QStringLiteral("no_sale"), options));
    await(controller->settle());
    // Asserted rather than expected, because last() on an empty list is not allowed.
    ASSERT_FALSE(printer.jobs().isEmpty());
    EXPECT_EQ(printer.jobs().last(), drawerJob());

    // A printer that is off leaves the movement recorded and shows offline.
    printer.setFailure(PrinterException(QStringLiteral("الطابعة مطفأة"), QStringLiteral("Printer is off")));
    const size_t before = outboxOf(QStringLiteral("drawer_op")).size();
    // The failure must not surface here: drawerOp() completes normally, and the trouble is seen
    // only in printerHealth() afterwards.
    await(controller->drawerOp(QStringLiteral("no_sale"), options));
    await(controller->settle());
    EXPECT_EQ(outboxOf(QStringLiteral("drawer_op")).size(), before + 1);
    EXPECT_EQ(controller->printerHealth(), PrinterHealth::offline);
}

} // namespace
