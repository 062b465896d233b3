/*
 * Runs discountFlow from the opened dialog to the finished task and compares the cart with what
 * was entered. Each test starts the flow over the controller's cart, holds the returned task while
 * it answers the discount dialog and, where one comes up, the supervisor dialog, and only then
 * awaits the result. Two suites walk tables of cases: one for who must approve and what is set,
 * one for what remains of a discount after the cart shrinks. The last suite works the dialog
 * itself: which entries it accepts, removing, cancelling and the amount/percent switch.
 * Permissions and settings go into the fake office ahead of start().
 */
#include "sale/discount_flow.h"

#include "choice_roles.h"
#include "prompts_fixture.h"

#include "t1_ui/foundation/t1_text.h"
#include "t1_ui/pos/t1_numpad.h"

using namespace pos;
using namespace pos::test;

namespace {

// Who approved, when anybody had to.
enum class Ask { nobody, overLimit, everyDiscount };

// One discount given on a one-line cart. The entry is what is typed, the expected value is always
// an amount of money: "25" as a percentage of 200 expects "50".
struct Case {
    const char* name;
    QStringList permissions; // the cashier's besides "pos.sell"
    const char* limit; // "discountLimitPct"; none: unset
    const char* price; // one line of this price...
    int quantity; // ...and this quantity
    bool onLine; // a line discount, else the order's
    bool percent;
    const char* entry;
    Ask ask;
    const char* reason; // the supervisor sees (English)
    const char* expected; // the discount set
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Case.
// It makes a failure show the row's name instead of the raw bytes of the struct.
void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

// The tables below copy these strings while the program's static objects are set up, which runs
// from top to bottom. Moved below the tables, they would be copied before they exist.
const QString kApply = QStringLiteral("pos.discount.apply");
const QString kApprove = QStringLiteral("pos.discount.approve");

// Without a limit in the row, 10 % applies: 20 of 200 passes, 20.01 does not. Percentages become
// amounts rounded to two places: 10 % of 33.33 is 3.333, so 3.33; 50 % of 3 x 9.99 = 29.97 is
// 14.985, so 14.99. The percentage named to the supervisor is rounded too, so 14.99 of 29.97 still
// reads 50%.
const Case kCases[] = {
    {"ten_percent_needs_nobody", {kApply}, nullptr, "200", 1, false, false, "20", Ask::nobody, "", "20"},
    // 10.005 % is above the limit, and shown rounded to one place.
    {"just_over_the_limit_names_ten_percent", {kApply}, nullptr, "200", 1, false, false, "20.01", Ask::overLimit,
     "A 10% discount is above the 10% limit. A supervisor PIN is needed.", "20.01"},
    {"percent_of_a_base_rounds_to_halalas", {kApprove}, nullptr, "33.33", 1, false, true, "10", Ask::nobody, "",
     "3.33"},
    {"line_base_is_quantity_times_price", {kApprove}, nullptr, "9.99", 3, true, false, "29.97", Ask::nobody, "",
     "29.97"},
    {"approver_is_never_asked", {kApprove}, nullptr, "200", 1, false, false, "150", Ask::nobody, "", "150"},
    {"limit_of_25_lets_25_pass", {kApply}, "25", "200", 1, false, true, "25", Ask::nobody, "", "50"},
    {"limit_of_25_asks_at_25_1", {kApply}, "25", "200", 1, true, true, "25.1", Ask::overLimit,
     "A 25.1% discount is above the 25% limit. A supervisor PIN is needed.", "50.2"},
    // A damaged setting lets nothing pass without a supervisor.
    {"damaged_limit_allows_nothing", {kApply}, "ten", "200", 1, false, false, "2", Ask::overLimit,
     "A 1% discount is above the 0% limit. A supervisor PIN is needed.", "2"},
    // Without either discount permission every discount is approved once its
    // amount is known, and only once, even above the limit.
    {"no_permission_names_the_amount", {}, nullptr, "200", 1, false, false, "5", Ask::everyDiscount,
     "A discount of 5.00 (2.5%) needs supervisor approval.", "5"},
    {"no_permission_asks_once_above_the_limit", {}, nullptr, "9.99", 3, true, true, "50", Ask::everyDiscount,
     "A discount of 14.99 (50%) needs supervisor approval.", "14.99"},
};

class DiscountFlowTest : public PromptsFixture, public ::testing::WithParamInterface<Case> {};

} // namespace

TEST_P(DiscountFlowTest, SetsTheDiscountWithTheApprovalItNeeds)
{
    const Case& c = GetParam();
    staffOf(QStringLiteral("u-cashier")).permissions << c.permissions;
    // A row without a limit writes no setting at all, which is a different case from the damaged
    // value "ten": the first falls back to 10 %, the second to 0 %.
    if (c.limit)
        office.state().extraSettings = Json{{"device", {{"settings", {{"discountLimitPct", c.limit}}}}}};
    setLanguage(QStringLiteral("en"));
    start();
    Cart& cart = controller->cart();
    CartLine line = cart.addCustom(QStringLiteral("Item"), Dec::parse(c.price));
    cart.setQuantity(line.key, Dec::fromInt(c.quantity));
    // The copy from addCustom predates the new quantity. Reading the line again gives the flow one
    // that carries it, so that the base is 3 x 9.99 and not a single piece.
    line = *cart.line(line.key);

    // A line asks for a discount on that line, an empty optional for one on the order. The task is
    // kept and not awaited yet, because it can finish only after the steps below have answered its
    // dialogs.
    auto task = discountFlow(screen, c.onLine ? std::optional<CartLine>(line) : std::nullopt);
    ASSERT_TRUE(opened(QStringLiteral("discount-dialog")));
    // Only an order discount can carry a label, so the field must be missing for a line.
    EXPECT_EQ(find(QStringLiteral("discount-label")) != nullptr, !c.onLine);
    // The dialog opens on the amount; segment 1 is the percentage.
    if (c.percent) {
        ASSERT_TRUE(tap(QStringLiteral("t1-segment-1")));
    }
    auto* pad = find<t1ui::T1Numpad>(QStringLiteral("discount-pad"));
    for (const QChar key : QString::fromLatin1(c.entry))
        pad->press(QString(key));
    ASSERT_TRUE(tap(QStringLiteral("discount-apply")));

    if (c.ask != Ask::nobody) {
        ASSERT_TRUE(opened(QStringLiteral("supervisor-dialog")));
        // Both kinds of approval go through the same dialog and PIN, so this text is what tells a
        // discount above the limit from one that needs approval whatever its size.
        EXPECT_EQ(find<t1ui::T1Text>(QStringLiteral("sup-reason"))->text(), QString::fromUtf8(c.reason));
        ASSERT_TRUE(tap(QStringLiteral("sup-u-super")));
        pressPin(QStringLiteral("2222"));
    }
    EXPECT_TRUE(await(std::move(task)));

    const QList<FakeRequest> approvals = office.requestsTo(QStringLiteral("/v1/pos/approve"));
    // One request at most, also for the row that lacks the permission and is above the limit as
    // well.
    ASSERT_EQ(approvals.size(), c.ask == Ask::nobody ? 0 : 1);
    const Dec expected = Dec::parse(c.expected);
    if (c.onLine) {
        EXPECT_EQ(cart.line(line.key)->discount, std::optional<Dec>(expected));
        // A line discount must not show up on the order too, or it would be counted twice.
        EXPECT_FALSE(cart.cartDiscount().has_value());
    } else {
        EXPECT_EQ(cart.cartDiscount(), std::optional<Dec>(expected));
    }
    if (c.ask == Ask::nobody) {
        // With nobody asked, the cart must name no approver. The early return is needed as well:
        // the list of approvals is empty here, and first() below requires an element.
        EXPECT_FALSE(cart.discountApprovedBy().has_value());
        EXPECT_FALSE(cart.discountApproval().has_value());
        return;
    }
    // The back office's record of the approval names what it allowed.
    EXPECT_EQ(approvals.first().json().value("reason", ""), c.reason);
    // The cart keeps who approved, under which permission and the id of the approval, so the
    // discount can be traced to the office's record.
    EXPECT_EQ(cart.discountApprovedBy(), std::optional<QString>(QStringLiteral("u-super")));
    ASSERT_TRUE(cart.discountApproval().has_value());
    EXPECT_EQ(cart.discountApproval()->value("permission", ""), "pos.discount.approve");
    EXPECT_EQ(cart.discountApproval()->value("approvalId", ""), "apr-1");
}

// The row's name becomes part of the test's name. GoogleTest accepts only letters, digits and
// underscores there, and each name must be unique within the suite.
INSTANTIATE_TEST_SUITE_P(Cases, DiscountFlowTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

namespace {

// What the cart does with the discount once the cashier changes it: one
// given within the cashier's limit stays within it, an approved one stays.
struct LaterCase {
    // Here `approved` means that a supervisor has to give a PIN first, and `after` is the amount
    // left once the cart has shrunk.
    const char* name;
    QStringList permissions;
    bool onLine;
    const char* entry;
    bool approved;
    const char* after;
};

void PrintTo(const LaterCase& c, std::ostream* os)
{
    *os << c.name;
}

// The order falls from 400 to 100 and the line from 200 to 100. An order discount of 40 was
// exactly 10 % of 400 and is cut to 10 % of 100, which is 10; a line discount of 20 goes from 10 %
// of 200 to 10 likewise. The 100 that stays was 25 % of the order or 50 % of the line, and ends up
// equal to the whole remaining base.
const LaterCase kLaterCases[] = {
    {"order_within_the_limit_is_cut_back", {kApply}, false, "40", false, "10"},
    {"line_within_the_limit_is_cut_back", {kApply}, true, "20", false, "10"},
    {"order_approved_above_the_limit_stays", {kApply}, false, "100", true, "100"},
    {"order_of_an_approver_stays", {kApprove}, false, "100", false, "100"},
    {"line_of_an_approver_stays", {kApprove}, true, "100", false, "100"},
};

class DiscountLaterTest : public PromptsFixture, public ::testing::WithParamInterface<LaterCase> {};

} // namespace

TEST_P(DiscountLaterTest, TheLimitHoldsWhenTheCartChanges)
{
    const LaterCase& c = GetParam();
    staffOf(QStringLiteral("u-cashier")).permissions << c.permissions;
    setLanguage(QStringLiteral("en"));
    start();
    Cart& cart = controller->cart();
    // Two pieces of 100 and one of 200: 400, of which the cashier then takes
    // one piece off the first line and the second line away.
    CartLine line = cart.addCustom(QStringLiteral("Item"), Dec::parse("100"));
    cart.setQuantity(line.key, Dec::fromInt(2));
    line = *cart.line(line.key);
    const CartLine other = cart.addCustom(QStringLiteral("Other"), Dec::parse("200"));

    auto task = discountFlow(screen, c.onLine ? std::optional<CartLine>(line) : std::nullopt);
    ASSERT_TRUE(opened(QStringLiteral("discount-dialog")));
    auto* pad = find<t1ui::T1Numpad>(QStringLiteral("discount-pad"));
    for (const QChar key : QString::fromLatin1(c.entry))
        pad->press(QString(key));
    ASSERT_TRUE(tap(QStringLiteral("discount-apply")));
    if (c.approved) {
        ASSERT_TRUE(opened(QStringLiteral("supervisor-dialog")));
        ASSERT_TRUE(tap(QStringLiteral("sup-u-super")));
        pressPin(QStringLiteral("2222"));
    }
    ASSERT_TRUE(await(std::move(task)));

    // The order goes from 400 to 300 and then to 100. For a line discount this first change alone
    // halves the base; removing the other line must leave it as it is.
    cart.setQuantity(line.key, Dec::one());
    cart.remove(other.key);
    std::optional<Dec> now = cart.cartDiscount();
    if (c.onLine) {
        ASSERT_TRUE(cart.line(line.key).has_value());
        now = cart.line(line.key)->discount;
    }
    EXPECT_EQ(now, std::optional<Dec>(Dec::parse(c.after)));
}

INSTANTIATE_TEST_SUITE_P(Cases, DiscountLaterTest, ::testing::ValuesIn(kLaterCases),
                         [](const ::testing::TestParamInfo<LaterCase>& info) { return std::string(info.param.name); });

namespace {

// Helpers for tests that work one dialog step by step. The caller must keep the task from openOver
// and await it after closing the dialog.
class DiscountDialogTest : public PromptsFixture {
protected:
    // Opens the order discount over a cart of one line at that price.
    QCoro::Task<bool> openOver(const char* price, bool onLine = false)
    {
        // The quantity is left as added, one piece, so the price is also the base of the discount.
        CartLine line = controller->cart().addCustom(QStringLiteral("Item"), Dec::parse(price));
        return discountFlow(screen, onLine ? std::optional<CartLine>(line) : std::nullopt);
    }
    void enter(const QString& entry)
    {
        // "C" empties the pad first, so each entry replaces the last one instead of being appended
        // to its digits.
        auto* pad = find<t1ui::T1Numpad>(QStringLiteral("discount-pad"));
        pad->press(QStringLiteral("C"));
        for (const QChar key : entry)
            pad->press(QString(key));
    }
    // The notice is looked up and used without a null check, so call this only while the discount
    // dialog is open.
    bool over() { return find(QStringLiteral("discount-over"))->isVisible(); }
};

} // namespace

TEST_F(DiscountDialogTest, AnAmountAboveTheBaseCannotBeApplied)
{
    // An approver meets neither the limit nor a supervisor dialog, so the base is the only bound
    // left, and a discount of the full 20 can go through.
    staffOf(QStringLiteral("u-cashier")).permissions << kApprove;
    start();
    auto task = openOver("20");
    ASSERT_TRUE(opened(QStringLiteral("discount-dialog")));
    // Nothing entered yet: no amount, and nothing to complain about.
    EXPECT_FALSE(enabled(QStringLiteral("discount-apply")));
    EXPECT_FALSE(over());
    struct Step {
        const char* name;
        bool percent;
        const char* entry;
        bool accepted;
    };
    // The rounded amount is what is compared with the base of 20: 150 % gives 30 and is refused,
    // while 100.01 % gives 20.002, rounds to 20.00 and is accepted. As an amount, 100.01 is far
    // above 20.
    const Step steps[] = {
        {"amount_above", false, "20.01", false},
        {"amount_equal", false, "20", true},
        {"zero", false, "0", false},
        {"percent_150_of_20", true, "150", false},
        {"percent_100_01_rounds_to_the_base", true, "100.01", true},
        // Switching back reads the same entry as an amount again.
        {"same_entry_as_amount", false, "100.01", false},
    };
    // Follows the mode the dialog is in, starting with the amount, so that a segment is tapped
    // only when the mode changes.
    bool percent = false;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        if (s.percent != percent) {
            ASSERT_TRUE(tap(s.percent ? QStringLiteral("t1-segment-1") : QStringLiteral("t1-segment-0")));
        }
        percent = s.percent;
        enter(QString::fromLatin1(s.entry));
        EXPECT_EQ(enabled(QStringLiteral("discount-apply")), s.accepted);
        // Zero cannot be applied either, but it is not above the base, so the notice stays hidden
        // for it.
        EXPECT_EQ(over(), !s.accepted && QString::fromLatin1(s.entry) != QLatin1String("0"));
    }
    // Nothing is typed again here: the 100.01 left on the pad is read as a percentage once more,
    // and the 20 it rounds to is what the cart must hold.
    ASSERT_TRUE(tap(QStringLiteral("t1-segment-1")));
    ASSERT_TRUE(tap(QStringLiteral("discount-apply")));
    EXPECT_TRUE(await(std::move(task)));
    EXPECT_EQ(controller->cart().cartDiscount(), std::optional<Dec>(Dec::parse("20")));
}

TEST_F(DiscountDialogTest, OrderLabelIsTrimmedAndRemoveClearsTheDiscount)
{
    start(); // the demo cashier may give no discount himself
    setLanguage(QStringLiteral("en"));
    auto task = openOver("80");
    ASSERT_TRUE(opened(QStringLiteral("discount-dialog")));
    // 8 of 80 is 10 %, within the limit, yet the supervisor is asked because this cashier has
    // neither discount permission.
    enter(QStringLiteral("8"));
    type(QStringLiteral("discount-label"), QStringLiteral("  VIP10  "));
    pictureOf(dialog(QStringLiteral("discount-dialog")), QStringLiteral("discount_order_en"));
    ASSERT_TRUE(tap(QStringLiteral("discount-apply")));
    ASSERT_TRUE(opened(QStringLiteral("supervisor-dialog")));
    pictureOf(dialog(QStringLiteral("supervisor-dialog")), QStringLiteral("supervisor_discount_en"));
    ASSERT_TRUE(tap(QStringLiteral("sup-u-super")));
    pressPin(QStringLiteral("2222"));
    EXPECT_TRUE(await(std::move(task)));
    Cart& cart = controller->cart();
    EXPECT_EQ(cart.cartDiscountLabel(), std::optional<QString>(QStringLiteral("VIP10")));

    // Taking a discount back costs the shop nothing: no approval for it.
    auto removal = discountFlow(screen);
    ASSERT_TRUE(opened(QStringLiteral("discount-dialog")));
    ASSERT_TRUE(tap(QStringLiteral("discount-remove")));
    EXPECT_TRUE(await(std::move(removal)));
    EXPECT_FALSE(cart.cartDiscount().has_value());
    EXPECT_FALSE(cart.cartDiscountLabel().has_value());
    // Still the one request made when the discount was set; the removal added none.
    EXPECT_EQ(office.requestsTo(QStringLiteral("/v1/pos/approve")).size(), 1);
}

TEST_F(DiscountDialogTest, CancellingEitherStepSetsNothing)
{
    start();
    auto closed = openOver("50", true);
    ASSERT_TRUE(opened(QStringLiteral("discount-dialog")));
    setLanguage(QStringLiteral("ar"));
    enter(QStringLiteral("7.5"));
    pictureOf(dialog(QStringLiteral("discount-dialog")), QStringLiteral("discount_line_ar"));
    // A valid 7.5 is on the pad at this point, so the test shows that closing the dialog drops an
    // entry that could have been applied.
    dialog(QStringLiteral("discount-dialog"))->reject();
    EXPECT_FALSE(await(std::move(closed)));

    // Uses the line the first flow left in the cart, again with a base of 50, so 5 is the 10%
    // named in the reason below.
    auto refused = discountFlow(screen, controller->cart().lines().first());
    ASSERT_TRUE(opened(QStringLiteral("discount-dialog")));
    enter(QStringLiteral("5"));
    ASSERT_TRUE(tap(QStringLiteral("discount-apply")));
    ASSERT_TRUE(opened(QStringLiteral("supervisor-dialog")));
    EXPECT_EQ(find<t1ui::T1Text>(QStringLiteral("sup-reason"))->text(),
              QStringLiteral("خصم 5.00 (10%) يحتاج موافقة المشرف."));
    // The discount was already applied in the first dialog. Refusing the approval must still end
    // the flow with false and leave the line, and the approver, unset.
    ASSERT_TRUE(tap(QStringLiteral("sup-cancel")));
    EXPECT_FALSE(await(std::move(refused)));
    for (const CartLine& line : controller->cart().lines())
        EXPECT_FALSE(line.discount.has_value());
    EXPECT_FALSE(controller->cart().discountApprovedBy().has_value());
}

TEST_F(DiscountDialogTest, AmountOrPercentIsOneChoiceReadAsRadioButtons)
{
    start();
    auto closed = openOver("20");
    ASSERT_TRUE(opened(QStringLiteral("discount-dialog")));
    // The check receives a lookup, not a pointer, so the control can be found afresh whenever it
    // is needed. The faults are joined into one text, so a failure prints them all.
    EXPECT_EQ(singleChoiceFaultsAsTapped([&] { return find<t1ui::T1Segmented>(QStringLiteral("discount-mode")); })
                  .join(QLatin1Char('\n'))
                  .toStdString(),
              "");
    // The flow is still waiting on its dialog; rejecting it lets the task end with false before
    // the test does.
    dialog(QStringLiteral("discount-dialog"))->reject();
    EXPECT_FALSE(await(std::move(closed)));
}
