// The refund page: its three states, the line choices, reasons and methods,
// and issuing a credit note through the supervisor's refund approval.
#include "refund_fixture.h"

#include "screen_walk.h"

#include "core/spawn.h"
#include "ui/common/money.h"

#include "t1_ui/foundation/t1_text.h"
#include "t1_ui/t1_keys.h"

#include <QApplication>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>

using namespace pos;
using namespace pos::test;

namespace {

// This text is both the reason the tests expect back from the page and the tail of its chip's
// object name, "reason-" plus the text. It has to match a reason the page offers letter for
// letter, or the taps find no chip.
const QString kWrongOrder = QStringLiteral("طلب خاطئ");

// Adds the steps that several tests share. The void helpers use ASSERT macros, which on failure
// leave the helper but not the test that called it, so the first message in a failing run is the
// one to read.
class RefundScreenTest : public RefundFixture {
protected:
    // A remote sale of one line per case: (name, sold, returned, price).
    void loadLines(const QList<RemoteLine>& lines, const QStringList& methods = {QStringLiteral("cash")})
    {
        // The sale is put in place under its number before the page opens and looks it up. The
        // number is fixed, so a test that needs two receipts calls remoteSale itself with numbers
        // of its own.
        remoteSale(QStringLiteral("T09-000001"), lines, methods);
        open();
        ASSERT_TRUE(lookUp(QStringLiteral("T09-000001")));
    }

    // The chosen quantity of a line as text. The page's lines() holds the chosen lines only, so a
    // line that is absent from it counts as "0"; that is how the tests see that a line was
    // cleared.
    QString chosen(int lineNo)
    {
        for (const RefundLine& line : page->lines()) {
            if (line.line.lineNo == lineNo)
                return line.quantity.toString();
        }
        return QStringLiteral("0");
    }

    // Builds the object name of a control that belongs to one line: "refund-check-" and 1 give
    // "refund-check-1". Line numbers start at 1.
    QString key(const char* prefix, int lineNo) { return QString::fromLatin1(prefix) + QString::number(lineNo); }

    // Chooses line 1 whole and a fixed reason: ready to issue.
    void chooseOneLine()
    {
        // On a line sold more than once the tick chooses one unit, not all that was sold: with 3
        // waters at 2.50 the refund total after it is 2.50.
        ASSERT_TRUE(tap(key("refund-check-", 1)));
        ASSERT_TRUE(tap(QStringLiteral("reason-") + kWrongOrder));
    }

    // Picks the supervisor and types the PIN, but does not wait for what the approval leads to.
    // The callers follow it with a wait of their own for the next dialog, the preview or an error.
    void approveAsSupervisor()
    {
        ASSERT_TRUE(opened(QStringLiteral("supervisor-dialog")));
        ASSERT_TRUE(tap(QStringLiteral("sup-u-super")));
        pressPin(QStringLiteral("2222"));
    }

    // Waits for the credit note's preview and closes it.
    ::testing::AssertionResult closePreview()
    {
        // Declared outside the lambda so that the dialog found by the last poll is still at hand
        // for reject(). Both its presence and its visibility are awaited, since a dialog object
        // can exist before it is shown.
        QDialog* preview = nullptr;
        if (!waitFor([&] {
                preview = root->findChild<QDialog*>(QStringLiteral("receipt-preview-dialog"));
                return preview && preview->isVisible();
            }))
            return ::testing::AssertionFailure() << "no preview";
        preview->reject();
        flush();
        return ::testing::AssertionSuccess();
    }
};

} // namespace

TEST_F(RefundScreenTest, WithoutTheRefundRightThePageIsForbiddenAndLeadsBackToSale)
{
    // The loop takes each member by reference, because the right has to go from the fake office's
    // own record; removing it from a copy would change nothing.
    for (FakeStaff& member : office.state().staff) {
        if (member.userId == QLatin1String("u-cashier"))
            member.permissions.removeAll(QStringLiteral("pos.refund"));
    }
    // The cashier signs in again after the right is taken away, so the session under test begins
    // with the reduced permissions.
    controller->lock();
    signIn();
    open();
    EXPECT_TRUE(find(QStringLiteral("refund-forbidden")));
    // The number field may be missing or merely hidden; either passes. The first find() also
    // guards the second against a null pointer.
    EXPECT_FALSE(find(QStringLiteral("refund-number")) && find(QStringLiteral("refund-number"))->isVisible());
    ASSERT_TRUE(tap(QString::fromLatin1(t1ui::keys::ErrorBack)));
    // With no navigation recorded the index is -1, for which value() gives an empty string, so the
    // test fails on the comparison instead of reading outside the list.
    EXPECT_EQ(navigations.value(navigations.size() - 1), QStringLiteral("go /sell"));
}

TEST_F(RefundScreenTest, LatestReceiptsListTheDevicesSalesAndOpenOne)
{
    open();
    // No local sale yet: no heading.
    EXPECT_FALSE(find(QStringLiteral("refund-recent-heading")));
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("refund-number"))->placeholderText(), QStringLiteral("T01-000123"));

    const QString first = sellHere({{QStringLiteral("p-water"), QStringLiteral("3")}});
    const QString second = sellHere({{QStringLiteral("p-coffee"), QStringLiteral("1")}});
    // Opened again so that the page is built with both sales already made; the first opening above
    // covered the empty case.
    open();
    EXPECT_TRUE(find(QStringLiteral("refund-recent-heading")));
    // 3 waters at 2.50 each make 7.50.
    EXPECT_EQ(amountOf(QStringLiteral("recent-") + first), Money::textFor(Dec::parse("7.50"), false));
    ASSERT_TRUE(find(QStringLiteral("recent-") + second));
    // The older of the two receipts is tapped, so a page that simply opened the newest sale would
    // fail here.
    ASSERT_TRUE(tap(QStringLiteral("recent-") + first));
    // The lookup runs asynchronously. The form is read only when the original has arrived and the
    // page is no longer busy.
    ASSERT_TRUE(waitFor([&] { return page->original() && !page->busy(); }));
    flush();
    EXPECT_EQ(page->original()->number, first);
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("refund-number"))->text(), first);
    EXPECT_TRUE(find(QStringLiteral("refund-form")));
    EXPECT_EQ(labelOf(key("refund-check-", 1)), QStringLiteral("ماء ×3"));
}

TEST_F(RefundScreenTest, ALookupRefusalStandsOnTheErrorLineAndAnotherNumberClearsIt)
{
    open();
    auto* input = find<QLineEdit>(QStringLiteral("refund-number"));
    input->setFocus();
    // Two spaces count as no number at all. This case goes through the Return key, the next one
    // through the lookup button, so both ways in are covered.
    input->setText(QStringLiteral("  "));
    QTest::keyClick(input, Qt::Key_Return);
    flush();
    EXPECT_FALSE(page->busy()) << "an empty number looks nothing up";

    // No sale was set up under this number, so the lookup ends in an error and leaves the page
    // without an original.
    input->setText(QStringLiteral("T09-404404"));
    ASSERT_TRUE(tap(QStringLiteral("refund-lookup")));
    ASSERT_TRUE(waitFor([&] { return !page->busy() && !errorText().isEmpty(); }));
    EXPECT_FALSE(page->original());

    remoteSale(QStringLiteral("T09-000002"), {{"شاي", "1", "0", "5.00"}}, {QStringLiteral("cash")});
    ASSERT_TRUE(lookUp(QStringLiteral("T09-000002")));
    EXPECT_TRUE(errorText().isEmpty());
}

TEST_F(RefundScreenTest, QuantitiesFollowWhatIsLeftOfEachLine)
{
    // What is left to refund, sold less returned, is 0.75, 2.5, 3 and 0. Each line stands for one
    // of the cases that follow.
    loadLines({{"لحم", "0.75", "0", "40.00"},
               {"رز", "2.5", "0", "10.00"},
               {"ماء", "5", "2", "2.50"},
               {"عصير", "2", "2", "6.00"}});

    // Sold once or less: no stepper, the whole remainder at once.
    ASSERT_TRUE(tap(key("refund-check-", 1)));
    EXPECT_EQ(chosen(1), QStringLiteral("0.75"));
    EXPECT_FALSE(find(key("refund-more-", 1)));

    // 2.5 kg: 1, then 2, then no more (3 > 2.5); back down to 0 clears it.
    ASSERT_TRUE(tap(key("refund-check-", 2)));
    EXPECT_EQ(chosen(2), QStringLiteral("1"));
    ASSERT_TRUE(tap(key("refund-more-", 2)));
    EXPECT_EQ(chosen(2), QStringLiteral("2"));
    EXPECT_FALSE(enabled(key("refund-more-", 2)));
    ASSERT_TRUE(tap(key("refund-less-", 2)));
    ASSERT_TRUE(tap(key("refund-less-", 2)));
    EXPECT_EQ(chosen(2), QStringLiteral("0"));
    // At 0 the line is no longer chosen, so its stepper and its damaged toggle go away with it.
    EXPECT_FALSE(find(key("refund-less-", 2)));
    EXPECT_FALSE(find(key("refund-damaged-", 2)));

    // 5 with 2 returned: Left 3, and "More" stops there.
    EXPECT_EQ(find<t1ui::T1Checkbox>(key("refund-check-", 3))->description(), QStringLiteral("المتبقي 3"));
    ASSERT_TRUE(tap(key("refund-check-", 3)));
    ASSERT_TRUE(tap(key("refund-more-", 3)));
    ASSERT_TRUE(tap(key("refund-more-", 3)));
    EXPECT_EQ(chosen(3), QStringLiteral("3"));
    EXPECT_FALSE(enabled(key("refund-more-", 3)));

    // Returned in full: said so, and it cannot be ticked.
    EXPECT_EQ(find<t1ui::T1Checkbox>(key("refund-check-", 4))->description(), QStringLiteral("أُرجع بالكامل سابقًا"));
    EXPECT_FALSE(enabled(key("refund-check-", 4)));

    // Damaged marks only the line it is on; clearing a line drops its mark.
    EXPECT_EQ(labelOf(key("refund-damaged-", 3)), QStringLiteral("قابل لإعادة البيع"));
    ASSERT_TRUE(tap(key("refund-damaged-", 3)));
    EXPECT_EQ(labelOf(key("refund-damaged-", 3)), QStringLiteral("تالف — يُسجّل هدر"));
    EXPECT_TRUE(selected(key("refund-damaged-", 3)));
    QList<bool> damaged;
    for (const RefundLine& line : page->lines())
        damaged.append(line.damaged);
    EXPECT_EQ(damaged, (QList<bool>{false, true}));

    // The line's amount and the refund total (0.75 x 40 + 3 x 2.50).
    EXPECT_EQ(amountOf(key("refund-amount-", 1)), Money::textFor(Dec::parse("30.00"), false));
    EXPECT_EQ(amountOf(QStringLiteral("refund-total")), Money::textFor(Dec::parse("37.50"), false));
}

TEST_F(RefundScreenTest, IssueWaitsForLinesAndAReasonOfThreeCharacters)
{
    office.state().sync.putRow(QStringLiteral("reasons"),
                               Json{{"id", "r1"}, {"kind", "refund"}, {"name_ar", "تلف"}, {"name_en", "Spoilt goods"}});
    // This reason has no English name, so the English page is expected to show the Arabic one.
    office.state().sync.putRow(QStringLiteral("reasons"),
                               Json{{"id", "r2"}, {"kind", "return"}, {"name_ar", "كسر"}});
    office.state().sync.putRow(QStringLiteral("reasons"),
                               Json{{"id", "r3"}, {"kind", "drawer"}, {"name_ar", "فكة"}});
    // The two names differ in length on purpose: "Short" has five characters, the Arabic name two.
    // Only a check on the Arabic name keeps the issue button disabled.
    office.state().sync.putRow(QStringLiteral("reasons"),
                               Json{{"id", "r4"}, {"kind", "refund"}, {"name_ar", "قد"}, {"name_en", "Short"}});
    // The rows exist only at the fake office until the catalog is pulled. The pull has to finish
    // before loadLines opens the page, or the chips would be missing.
    await(controller->pullCatalog(true));
    await(controller->settle());
    setLanguage(QStringLiteral("en"));
    loadLines({{"Tea", "2", "0", "5.00"}});
    EXPECT_FALSE(enabled(QStringLiteral("refund-issue")));
    ASSERT_TRUE(tap(key("refund-check-", 1)));
    EXPECT_FALSE(enabled(QStringLiteral("refund-issue"))) << "no reason yet";

    // The catalog's refund and return reasons, by their English name where
    // they have one; a drawer reason is not offered.
    QStringList offered;
    for (auto* chip : find(QStringLiteral("refund-form"))->findChildren<t1ui::T1Button*>()) {
        // The chips for catalog reasons carry no object name, which sets them apart from the other
        // buttons of the form. They are recognised by their label alone.
        if (chip->objectName().isEmpty() && chip->isVisible())
            offered.append(chip->label());
    }
    EXPECT_TRUE(offered.contains(QStringLiteral("Spoilt goods")));
    EXPECT_TRUE(offered.contains(QStringLiteral("كسر")));
    EXPECT_TRUE(offered.contains(QStringLiteral("Short")));
    EXPECT_FALSE(offered.contains(QStringLiteral("فكة")));

    // A catalog reason whose Arabic name is too short keeps it disabled.
    for (auto* chip : find(QStringLiteral("refund-form"))->findChildren<t1ui::T1Button*>()) {
        if (chip->label() == QLatin1String("Short"))
            QTest::mouseClick(chip, Qt::LeftButton, {}, chip->rect().center());
    }
    flush();
    // The page is in English and the chip reads "Short", yet the reason text is the Arabic name.
    EXPECT_EQ(page->reasonText(), QStringLiteral("قد"));
    EXPECT_FALSE(enabled(QStringLiteral("refund-issue")));

    // "Other": what is typed, trimmed, counts.
    ASSERT_TRUE(tap(QStringLiteral("reason-other")));
    EXPECT_FALSE(enabled(QStringLiteral("refund-issue")));
    // Six characters are typed but only two are left after trimming, one short of the three that
    // are needed.
    type(QStringLiteral("refund-other-reason"), QStringLiteral("  ab  "));
    EXPECT_EQ(page->reasonText(), QStringLiteral("ab"));
    EXPECT_FALSE(enabled(QStringLiteral("refund-issue")));
    // The letter is added to what the field already holds. On its own it would be a single
    // character and the button would stay disabled.
    type(QStringLiteral("refund-other-reason"), QStringLiteral("c"));
    EXPECT_TRUE(enabled(QStringLiteral("refund-issue")));
    EXPECT_TRUE(find(QStringLiteral("refund-other-reason"))->hasFocus()) << "typing keeps the field";

    // A fixed reason replaces the typed one at once, although "Other" was filled in just before.
    ASSERT_TRUE(tap(QStringLiteral("reason-") + kWrongOrder));
    EXPECT_EQ(page->reasonText(), kWrongOrder);
    EXPECT_TRUE(selected(QStringLiteral("reason-") + kWrongOrder));
    EXPECT_TRUE(enabled(QStringLiteral("refund-issue")));
}

// One original and the chips it should lead to. The methods in paid may repeat; chips lists what
// is shown, in order.
struct MethodCase {
    const char* name;
    QStringList paid;
    QStringList chips;
    const char* chosen; // "" when no chip is selected
};

TEST_F(RefundScreenTest, MethodChipsAreCashThenTheOriginalsMethods)
{
    // Cash comes first even if it was not used, then each method paid with, once, in order of
    // first use: mada, credit, mada, cash gives cash, mada, credit. Cash is chosen if the sale was
    // paid with it or has no payments; otherwise the first method paid with is chosen.
    const MethodCase cases[] = {
        {"cash_and_mada", {"cash", "mada"}, {"cash", "mada"}, "cash"},
        {"card_only", {"card"}, {"cash", "card"}, "card"},
        {"no_payments", {}, {"cash"}, "cash"},
        {"each_once", {"mada", "credit", "mada", "cash"}, {"cash", "mada", "credit"}, "cash"},
        // Paid on account: the account is the chosen method, and it shows.
        {"on_account_only", {"credit"}, {"cash", "credit"}, "credit"},
        {"credit_and_mada", {"credit", "mada"}, {"cash", "credit", "mada"}, "credit"},
    };
    setLanguage(QStringLiteral("en"));
    int n = 0;
    for (const MethodCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own receipt, T09-000101 to T09-000106. The counter fills one digit,
        // so a tenth case would make the number a digit longer.
        const QString number = QStringLiteral("T09-00010%1").arg(++n);
        remoteSale(number, {{"Tea", "1", "0", "5.00"}}, c.paid);
        open();
        ASSERT_TRUE(lookUp(number));
        QStringList shown;
        QString selectedMethod;
        // The buttons come back in the order of the object tree, and the comparison below is of
        // whole lists, so a chip out of order fails as well as a missing one.
        for (auto* chip : find(QStringLiteral("refund-form"))->findChildren<t1ui::T1Button*>()) {
            if (!chip->objectName().startsWith(QLatin1String("refund-method-")))
                continue;
            // 14 is the length of "refund-method-"; what follows it is the method's code.
            const QString method = chip->objectName().mid(14);
            shown.append(method);
            if (chip->isSelected())
                selectedMethod = method;
        }
        EXPECT_EQ(shown, c.chips);
        EXPECT_EQ(selectedMethod, QString::fromLatin1(c.chosen));
    }
    // The page still shows the last case, credit_and_mada, so credit is the method chosen from
    // here on.
    EXPECT_EQ(labelOf(QStringLiteral("refund-method-cash")), QStringLiteral("Cash"));
    EXPECT_EQ(labelOf(QStringLiteral("refund-method-credit")), QStringLiteral("On account"));
    // The cashier sees where the money goes and may hand it over in cash.
    EXPECT_EQ(page->method(), QStringLiteral("credit"));
    ASSERT_TRUE(tap(QStringLiteral("refund-method-cash")));
    EXPECT_EQ(page->method(), QStringLiteral("cash"));
    EXPECT_TRUE(selected(QStringLiteral("refund-method-cash")));
    EXPECT_FALSE(selected(QStringLiteral("refund-method-credit")));
}

TEST_F(RefundScreenTest, OfflineGiftCardChipIsDisabledAndIssuingFails)
{
    setLanguage(QStringLiteral("en"));
    remoteSale(QStringLiteral("T09-000777"), {{"Tea", "1", "0", "5.00"}}, {QStringLiteral("gift_card")});
    open();
    ASSERT_TRUE(lookUp(QStringLiteral("T09-000777")));
    EXPECT_TRUE(enabled(QStringLiteral("refund-method-gift_card")));
    // The supervisor signed in here once, so the till can check the PIN
    // offline; the stored value it cannot reach.
    await(controller->pinLogin(member(QStringLiteral("u-super")), QStringLiteral("2222")));
    // The cashier takes the till back. A supervisor left signed in could approve the refund
    // without the prompt that this test goes on to answer.
    controller->lock();
    signIn();
    offline();
    controller->networkDown();
    // Cutting the connection and telling the controller are two steps, and the chips are read only
    // once the controller itself counts as offline.
    ASSERT_TRUE(waitFor([&] { return !controller->online(); }));
    flush();
    EXPECT_EQ(page->method(), QStringLiteral("gift_card"));
    // Going offline does not move the choice to another method: the gift card chip is disabled but
    // still selected, and it is left to the cashier to change to cash.
    EXPECT_TRUE(selected(QStringLiteral("refund-method-gift_card")));
    EXPECT_FALSE(enabled(QStringLiteral("refund-method-gift_card")));
    EXPECT_TRUE(labelOf(QStringLiteral("refund-method-gift_card")).endsWith(QStringLiteral(" · needs a connection")));
    EXPECT_TRUE(enabled(QStringLiteral("refund-method-cash")));

    chooseOneLine();
    // The issue button still works with the unavailable method chosen. The failure comes only
    // after the approval and the gift card code, and no refund may be recorded by then.
    ASSERT_TRUE(tap(QStringLiteral("refund-issue")));
    approveAsSupervisor();
    ASSERT_TRUE(opened(QStringLiteral("gift-code-dialog")));
    type(QStringLiteral("gift-code"), QStringLiteral("GC12345678"));
    ASSERT_TRUE(tap(QStringLiteral("gift-code-ok")));
    ASSERT_TRUE(waitFor([&] { return !page->issuing() && !errorText().isEmpty(); }));
    EXPECT_EQ(refundsHere(), 0);
    EXPECT_EQ(page->lines().size(), 1) << "the choices stay for a retry";
}

TEST_F(RefundScreenTest, SupervisorApprovedRefundIsIssuedOncePreviewedAndLeaves)
{
    const QString number = sellHere({{QStringLiteral("p-water"), QStringLiteral("3")}});
    open();
    ASSERT_TRUE(lookUp(number));
    chooseOneLine();
    ASSERT_TRUE(tap(QStringLiteral("refund-damaged-1")));
    // One water of the three, at 2.50. Marking it as damaged does not change the amount.
    EXPECT_EQ(amountOf(QStringLiteral("refund-total")), Money::textFor(Dec::parse("2.50"), false));

    // A second press while the supervisor prompt is up does nothing: one
    // prompt, one refund.
    ASSERT_TRUE(tap(QStringLiteral("refund-issue")));
    ASSERT_TRUE(opened(QStringLiteral("supervisor-dialog")));
    EXPECT_FALSE(enabled(QStringLiteral("refund-issue")));
    // The button is disabled by now, so issue() is called directly to reach the page's own guard.
    // It is spawned, not awaited, because a wrongly opened second prompt would leave the test
    // waiting for an answer.
    spawn(page->issue(), QStringLiteral("second press"));
    flush();
    EXPECT_EQ(root->findChildren<QDialog*>(QStringLiteral("supervisor-dialog")).size(), 1);
    EXPECT_EQ(find<t1ui::T1Text>(QStringLiteral("sup-reason"))->text(),
              QStringLiteral("المرتجع 2.50 يحتاج رمز مشرف."));
    approveAsSupervisor();
    ASSERT_TRUE(closePreview());
    ASSERT_TRUE(waitFor([&] { return navigations.contains(QStringLiteral("go /sell")); }))
        << "the page leaves once the preview closes";
    EXPECT_EQ(refundsHere(), 1);
    // The refund is counted on the till first and at the office second; it gets there by a push
    // that runs on its own, hence the wait.
    await(controller->settle());
    ASSERT_TRUE(waitFor([&] { return refundsAtOffice() == 1; }));
    const FakePushedItem* refund = nullptr;
    // The pointer leads into the office's own list and not to a copy, so it is read before
    // anything further is issued.
    for (const FakePushedItem& item : office.state().sync.applied) {
        if (item.kind == QLatin1String("refund"))
            refund = &item;
    }
    ASSERT_NE(refund, nullptr);
    // The fallback values differ from the expected ones, so a missing field fails the comparison
    // here and for damaged below instead of passing unnoticed.
    EXPECT_EQ(refund->payload.value("reason", std::string()), utf8(kWrongOrder));
    EXPECT_EQ(refund->payload["supervisor"].value("userId", std::string()), "u-super");
    EXPECT_EQ(refund->payload["lines"][0].value("damaged", false), true);

    // Pressing again after the refund never makes a second one.
    EXPECT_FALSE(enabled(QStringLiteral("refund-issue")));
    // Awaited this time: with the refund done, the call has to return by itself without opening a
    // prompt.
    await(page->issue());
    EXPECT_EQ(refundsHere(), 1);
}

TEST_F(RefundScreenTest, ACancelledPromptLeavesTheFormAsItWas)
{
    const QString number = sellHere({{QStringLiteral("p-water"), QStringLiteral("2")}});
    open();
    ASSERT_TRUE(lookUp(number));
    chooseOneLine();
    ASSERT_TRUE(tap(QStringLiteral("refund-issue")));
    ASSERT_TRUE(opened(QStringLiteral("supervisor-dialog")));
    ASSERT_TRUE(tap(QStringLiteral("sup-cancel")));
    // Closing the prompt does not end the refund at once; issue() first has to resume and finish.
    // Until then the button is still disabled.
    ASSERT_TRUE(waitFor([&] { return !page->issuing(); }));
    EXPECT_FALSE(page->busy());
    EXPECT_EQ(chosen(1), QStringLiteral("1"));
    EXPECT_EQ(page->reasonText(), kWrongOrder);
    EXPECT_TRUE(enabled(QStringLiteral("refund-issue")));
    EXPECT_EQ(refundsHere(), 0);
}

TEST_F(RefundScreenTest, ARefusalIsShownAndTheChoicesStay)
{
    const QString number = sellHere({{QStringLiteral("p-water"), QStringLiteral("1")}});
    open();
    ASSERT_TRUE(lookUp(number));
    chooseOneLine();
    // The same unit is refunded elsewhere after the lookup.
    const OriginalDoc original = await(controller->lookupOriginal(number));
    const RefundApproval approval = await(controller->approveRefund(member(QStringLiteral("u-super")),
                                                                    QStringLiteral("2222"), QStringLiteral("x")));
    const RefundLine line{original.lines[0], Dec::one(), false};
    // The tender has to match the refund, so its amount is taken from the payable total of the
    // very same line.
    await(controller->issueRefund(original, {line}, kWrongOrder,
                                  {Tender{QStringLiteral("cash"), Dec::parse(refundTotals(original, {line}).payable)}},
                                  approval));
    ASSERT_TRUE(tap(QStringLiteral("refund-issue")));
    approveAsSupervisor();
    ASSERT_TRUE(waitFor([&] { return !page->issuing() && !errorText().isEmpty(); }));
    // The one refund is the one issued directly above; the attempt from the page has added none.
    EXPECT_EQ(refundsHere(), 1);
    EXPECT_EQ(chosen(1), QStringLiteral("1"));
    EXPECT_TRUE(navigations.filter(QStringLiteral("/sell")).isEmpty());
}

TEST_F(RefundScreenTest, AScanReplacesTheOriginalOnlyWhenNothingIsOpen)
{
    remoteSale(QStringLiteral("T09-000011"), {{"شاي", "2", "0", "5.00"}}, {QStringLiteral("cash")});
    remoteSale(QStringLiteral("T09-000022"), {{"قهوة", "1", "0", "9.00"}}, {QStringLiteral("cash")});
    open();
    ASSERT_TRUE(lookUp(QStringLiteral("T09-000011")));
    ASSERT_TRUE(tap(key("refund-check-", 1)));
    ASSERT_TRUE(tap(key("refund-damaged-", 1)));
    ASSERT_TRUE(tap(QStringLiteral("reason-") + kWrongOrder));
    // Focus leaves the controls of the form, so the scanned characters are not taken as input to
    // one of them.
    root->setFocus();

    qint64 now = 0;
    // The wedge takes its time from this counter, which moves on by 1000 at every reading. The
    // gaps between keys are therefore the same however slowly the test runs. The lambda refers to
    // now, which has to outlive the scans.
    page->wedge().setClock([&now] { return now += 1000; });
    const auto scan = [&](const QString& code) {
        // The keys go to the window, not to a chosen widget, so they take the same route as those
        // of a real scanner. Return ends the code.
        for (const QChar c : code)
            QTest::keyClick(root->windowHandle(), c.toLatin1());
        QTest::keyClick(root->windowHandle(), Qt::Key_Return);
        flush();
    };

    // Under the supervisor prompt a scan is not taken.
    ASSERT_TRUE(tap(QStringLiteral("refund-issue")));
    ASSERT_TRUE(opened(QStringLiteral("supervisor-dialog")));
    scan(QStringLiteral("T09-000022"));
    EXPECT_EQ(page->original()->number, QStringLiteral("T09-000011"));
    ASSERT_TRUE(tap(QStringLiteral("sup-cancel")));
    ASSERT_TRUE(waitFor([&] { return !page->issuing(); }));
    flush();

    // The prompt had the focus while it was open, so it is put back on the root before the second
    // scan.
    root->setFocus();
    scan(QStringLiteral("T09-000022"));
    ASSERT_TRUE(waitFor([&] { return page->original()->number == QLatin1String("T09-000022") && !page->busy(); }));
    flush();
    EXPECT_TRUE(page->lines().isEmpty());
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("refund-number"))->text(), QStringLiteral("T09-000022"));
    ASSERT_TRUE(tap(key("refund-check-", 1)));
    EXPECT_EQ(page->lines().value(0).damaged, false) << "damaged marks are cleared";
}

TEST_F(RefundScreenTest, AnotherReceiptKeepsTheReasonAndTheTitleFollowsTheOriginal)
{
    setLanguage(QStringLiteral("en"));
    remoteSale(QStringLiteral("T09-000033"), {{"Tea", "1", "0", "5.00"}}, {QStringLiteral("cash")});
    open();
    // Collects the text of each visible T1Text, so the title can be looked for as a whole string
    // among them, and hidden ones do not count.
    const auto title = [&] {
        QStringList texts;
        for (auto* text : root->findChildren<t1ui::T1Text*>()) {
            if (text->isVisible())
                texts.append(text->text());
        }
        return texts;
    };
    EXPECT_TRUE(title().contains(QStringLiteral("Refund")));
    ASSERT_TRUE(lookUp(QStringLiteral("T09-000033")));
    EXPECT_TRUE(title().contains(QStringLiteral("Refund · invoice T09-000033")));
    ASSERT_TRUE(tap(QStringLiteral("reason-other")));
    type(QStringLiteral("refund-other-reason"), QStringLiteral("Box was open"));
    ASSERT_TRUE(tap(QStringLiteral("refund-another")));
    EXPECT_FALSE(page->original());
    EXPECT_TRUE(find(QStringLiteral("refund-lookup")));
    // The same receipt is opened afresh. The reason choice and its typed text have outlived the
    // return to the lookup state, although the original did not.
    ASSERT_TRUE(lookUp(QStringLiteral("T09-000033")));
    EXPECT_TRUE(selected(QStringLiteral("reason-other")));
    EXPECT_EQ(page->reasonText(), QStringLiteral("Box was open"));
}

TEST_F(RefundScreenTest, EveryTextIsInTheInterfaceLanguageWithPictures)
{
    const QString number = sellHere({{QStringLiteral("p-water"), QStringLiteral("3")}});
    for (const QString& language : {QStringLiteral("ar"), QStringLiteral("en")}) {
        SCOPED_TRACE(language.toStdString());
        setLanguage(language);
        open();
        picture(QStringLiteral("refund-lookup-") + language);
        // Compared with an empty list rather than tested for emptiness, so that a failure prints
        // the faults themselves.
        EXPECT_EQ(accessibilityFaultsShown(), QStringList());
        if (language == QLatin1String("en")) {
            EXPECT_EQ(arabicTexts(root.get(), {QStringLiteral("recent-"), QStringLiteral("cashier-")}), QStringList());
        }
        ASSERT_TRUE(lookUp(number));
        ASSERT_TRUE(tap(key("refund-check-", 1)));
        // Two of the three are now chosen, so the stepper can go either way in the picture.
        ASSERT_TRUE(tap(key("refund-more-", 1)));
        ASSERT_TRUE(tap(QStringLiteral("reason-other")));
        picture(QStringLiteral("refund-form-") + language);
        EXPECT_EQ(accessibilityFaultsShown(), QStringList());
        if (language == QLatin1String("en")) {
            EXPECT_EQ(arabicTexts(root.get(), {QStringLiteral("refund-line-"), QStringLiteral("reason-"),
                                                QStringLiteral("cashier-")}), QStringList());
        }
    }
}

TEST_F(RefundScreenTest, AnApproverRefundsWithoutPromptAndAPrinterFailureComesBeforeThePreview)
{
    const QString number = sellHere({{QStringLiteral("p-coffee"), QStringLiteral("1")}});
    controller->lock();
    signIn(QStringLiteral("u-super"), QStringLiteral("2222"));
    // Only the kind and address of the printer change. Nothing is sent there, because the print
    // function is replaced in the next step.
    await(controller->setPrinter(controller->printer().copyWith({.kind = PrinterKind::network,
                                                                 .address = QStringLiteral("10.0.0.9")})));
    controller->setPrintReceipt([](LocalDoc, ReceiptPrintOptions) -> QCoro::Task<void> {
        throw PrinterException(QStringLiteral("الطابعة مفصولة"), QStringLiteral("The printer is offline"));
        // Never reached, but it makes the lambda a coroutine. Without it the exception would leave
        // the call itself instead of being held in the task and thrown where the task is awaited.
        co_return;
    });
    open();
    ASSERT_TRUE(lookUp(number));
    chooseOneLine();
    ASSERT_TRUE(tap(QStringLiteral("refund-issue")));
    QDialog* preview = nullptr;
    ASSERT_TRUE(waitFor([&] {
        preview = root->findChild<QDialog*>(QStringLiteral("receipt-preview-dialog"));
        return preview && preview->isVisible();
    }));
    EXPECT_FALSE(dialog(QStringLiteral("supervisor-dialog"))) << "the cashier may approve refunds";
    // Searched for from the top-level window, since the notice need not be a child of the page.
    auto* notice = root->window()->findChild<QLabel*>(QStringLiteral("printer-error"));
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->text(), QStringLiteral("الطابعة مفصولة"));
    EXPECT_EQ(refundsHere(), 1) << "the refund stands";
    EXPECT_TRUE(navigations.filter(QStringLiteral("/sell")).isEmpty()) << "the preview first";
    ASSERT_TRUE(closePreview());
    ASSERT_TRUE(waitFor([&] { return navigations.contains(QStringLiteral("go /sell")); }));
}

TEST_F(RefundScreenTest, ThePageClosingUnderThePromptIssuesNothing)
{
    const QString number = sellHere({{QStringLiteral("p-water"), QStringLiteral("2")}});
    open();
    ASSERT_TRUE(lookUp(number));
    chooseOneLine();
    // The task is kept in a variable of the test, so it can still be awaited once the page that
    // started it is gone.
    QCoro::Task<void> running = page->issue();
    ASSERT_TRUE(opened(QStringLiteral("supervisor-dialog")));
    // The page is destroyed while issue() is suspended at the prompt. Both pointers are cleared so
    // that nothing uses the deleted page later.
    delete page;
    page = nullptr;
    screen = nullptr;
    // The suspended call has to come to an end without its page. If closing the page left the
    // prompt unanswered, the test would stop here.
    await(std::move(running));
    flush();
    EXPECT_EQ(refundsHere(), 0);
    EXPECT_FALSE(dialog(QStringLiteral("supervisor-dialog")));
}

// A refund of many lines keeps the cashier's place: a choice near the end
// leaves the form where it stood with the same control in focus, and the
// till's tick lays nothing out again.
TEST_F(RefundScreenTest, ALongFormKeepsItsPlaceAcrossChoicesAndTicks)
{
    setLanguage(QStringLiteral("en"));
    // A fixed size, so that twelve lines are certain to run past the bottom of the page.
    root->resize(1280, 720);
    QList<RemoteLine> many;
    for (int i = 0; i < 12; ++i)
        many.append({"Tea", "3", "0", "5.00"});
    loadLines(many);
    // Qt reports a focus widget only for an active window, and the focus checks below depend on
    // it.
    root->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(root.get()));

    // The scroll area the visible form sits in.
    const auto formArea = [&]() -> QScrollArea* {
        flush();
        for (auto* form : root->findChildren<QWidget*>(QStringLiteral("refund-form"))) {
            for (QWidget* up = form->parentWidget(); up; up = up->parentWidget()) {
                // Visibility is checked because an area that has been replaced may still be in the
                // tree. The search goes on upwards, then to the next form, and ends in null if
                // none fits.
                if (auto* area = qobject_cast<QScrollArea*>(up); area && area->isVisible())
                    return area;
            }
        }
        return nullptr;
    };
    QScrollArea* area = formArea();
    ASSERT_NE(area, nullptr);
    QScrollBar* bar = area->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 200) << "the form is longer than the page";
    bar->setValue(bar->maximum());
    const int place = bar->value();

    // Chosen from the keyboard: the line's checkbox has the focus.
    auto* check = find<t1ui::T1Checkbox>(key("refund-check-", 12));
    ASSERT_NE(check, nullptr);
    check->setFocus(Qt::TabFocusReason);
    // A QPointer turns null when its object is deleted, which tells a form that was rebuilt from
    // one that was updated in place.
    QPointer<QScrollArea> before = area;
    QTest::keyClick(check, Qt::Key_Space);
    ASSERT_EQ(chosen(12), "1");
    area = formArea();
    // Asserted first, because keeping the position would prove nothing if the old scroll area were
    // still there.
    ASSERT_TRUE(before.isNull()) << "the form was laid out again for the new stepper";
    EXPECT_EQ(area->verticalScrollBar()->value(), place);
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), key("refund-check-", 12));

    // A tap on "More" of that line: still in place.
    ASSERT_TRUE(tap(key("refund-more-", 12)));
    EXPECT_EQ(chosen(12), "2");
    EXPECT_EQ(formArea()->verticalScrollBar()->value(), place);

    // The till's 15-second notice changes nothing the form shows.
    before = formArea();
    // The signal is emitted directly, three times, instead of waiting for the timer.
    for (int i = 0; i < 3; ++i)
        emit controller->changed();
    flush();
    ASSERT_FALSE(before.isNull()) << "laid out again at a tick";
    EXPECT_EQ(before->verticalScrollBar()->value(), place);
}
