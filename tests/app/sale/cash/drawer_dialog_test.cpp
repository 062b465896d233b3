#include "sale/drawer_dialog.h"

#include "cash_fixture.h"

#include "pos_controller/pos_controller.h"

#include "t1_ui/components/t1_button.h"
#include "t1_ui/pos/t1_numpad.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

using namespace pos;
using namespace pos::test;

namespace {

class DrawerDialogTest : public CashFixture {
protected:
    void TearDown() override
    {
        // A dialog still open goes with its page; the task then ends.
        if (QDialog* d = dialog(QStringLiteral("drawer-dialog")))
            delete d;
        if (running) {
            await(std::move(*running));
            running.reset();
        }
        CashFixture::TearDown();
    }

    DrawerDialog* open()
    {
        running.emplace(drawerDialog(page));
        if (!opened(QStringLiteral("drawer-dialog")))
            return nullptr;
        return static_cast<DrawerDialog*>(dialog(QStringLiteral("drawer-dialog")));
    }

    void note(const QString& text) { type(QStringLiteral("drawer-note"), text); }

    void chooseAccount(const QString& id)
    {
        auto* box = find<QComboBox>(QStringLiteral("drawer-account"));
        ASSERT_NE(box, nullptr);
        const int at = box->findData(id);
        ASSERT_GE(at, 0) << id.toStdString();
        box->setCurrentIndex(at);
        emit box->activated(at);
    }

    // Records and waits until the dialog has gone.
    void record()
    {
        ASSERT_TRUE(tap(QStringLiteral("drawer-submit")));
        ASSERT_TRUE(closed(QStringLiteral("drawer-dialog")));
        await(std::move(*running));
        running.reset();
    }

    std::optional<QCoro::Task<void>> running;
};

// "No sale" never sends an amount, even one the keypad still shows from
// another kind; without drawer reasons its note is the required reason, and
// two letters padded with spaces are not one.
TEST_F(DrawerDialogTest, NoSaleSendsNoAmountAndNeedsANoteWithoutReasons)
{
    start();
    DrawerDialog* shown = open();
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(find<t1ui::T1Button>(QStringLiteral("drawer-drop"))->isSelected());
    key(QStringLiteral("25"));
    ASSERT_TRUE(tap(QStringLiteral("drawer-no_sale")));
    EXPECT_EQ(textOf(QStringLiteral("drawer-no-sale-text")), QStringLiteral("يفتح الدرج ويُسجّل في سجل التدقيق بدون قيد."));
    EXPECT_FALSE(find(QStringLiteral("drawer-pad"))->isVisibleTo(shown));
    EXPECT_FALSE(enabled(QStringLiteral("drawer-submit")));

    note(QStringLiteral("ab  "));
    EXPECT_FALSE(enabled(QStringLiteral("drawer-submit"))) << "two letters and spaces are no reason";
    find<QLineEdit>(QStringLiteral("drawer-note"))->setText(QStringLiteral("  ab"));
    EXPECT_FALSE(enabled(QStringLiteral("drawer-submit")));
    find<QLineEdit>(QStringLiteral("drawer-note"))->setText(QStringLiteral("  فتح للفكة "));
    ASSERT_TRUE(enabled(QStringLiteral("drawer-submit")));
    record();

    const std::vector<OutboxItem> items = outboxOf(QStringLiteral("drawer_op"));
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].payload.value("kind", ""), "no_sale");
    EXPECT_FALSE(items[0].payload.contains("amount"));
    EXPECT_FALSE(items[0].payload.contains("accountId"));
    EXPECT_EQ(items[0].payload.value("note", ""), "فتح للفكة");
    EXPECT_EQ(noticeText(), QStringLiteral("تم تسجيل العملية."));
}

// What "Record" needs, kind by kind: a reason or a note of 3 characters, an
// amount above 0 except for "no_sale", and for a pay-out an account.
TEST_F(DrawerDialogTest, RecordFollowsTheEntry)
{
    addReasons();
    addAccounts();
    start();
    struct Case {
        const char* name;
        const char* kind;
        const char* amount;
        const char* account;
        const char* reason;
        const char* note;
        bool enabled;
    };
    const Case cases[] = {
        {"drop_amount_and_reason", "drop", "10", "", "r-change", "", true},
        {"drop_without_amount", "drop", "", "", "r-change", "", false},
        {"cash_in_zero", "cash_in", "0", "", "r-change", "", false},
        {"cash_in_point_zero", "cash_in", "0.00", "", "", "deposit", false},
        {"cash_in_note_only", "cash_in", "5.5", "", "", "deposit", true},
        {"cash_out_neither_reason_nor_note", "cash_out", "5", "", "", "", false},
        {"pay_out_without_account", "pay_out", "30", "", "r-safe", "", false},
        {"pay_out_with_account", "pay_out", "30", "acc-2", "r-safe", "", true},
        {"no_sale_reason_only", "no_sale", "", "", "r-safe", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(open(), nullptr);
        ASSERT_TRUE(tap(QStringLiteral("drawer-") + QLatin1String(c.kind)));
        if (*c.amount)
            key(QLatin1String(c.amount));
        if (*c.account)
            chooseAccount(QLatin1String(c.account));
        if (*c.reason) {
            ASSERT_TRUE(tap(QStringLiteral("drawer-reason-") + QLatin1String(c.reason)));
        }
        if (*c.note)
            note(QLatin1String(c.note));
        EXPECT_EQ(enabled(QStringLiteral("drawer-submit")), c.enabled);
        ASSERT_TRUE(tap(QStringLiteral("drawer-cancel")));
        ASSERT_TRUE(closed(QStringLiteral("drawer-dialog")));
        await(std::move(*running));
        running.reset();
        flush();
    }
    EXPECT_TRUE(outboxOf(QStringLiteral("drawer_op")).empty());
}

// The lists the dialog offers: the catalog's drawer reasons only, with the
// note as a plain note beside them; the accounts labelled by code and name;
// a reason tapped again is taken back; changing the kind keeps everything.
TEST_F(DrawerDialogTest, PayOutRecordsTheAccountAndTheReason)
{
    addReasons();
    addAccounts();
    start();
    setLanguage(QStringLiteral("en"));
    DrawerDialog* shown = open();
    ASSERT_NE(shown, nullptr);
    EXPECT_NE(find(QStringLiteral("drawer-reason-r-change")), nullptr);
    EXPECT_NE(find(QStringLiteral("drawer-reason-r-safe")), nullptr);
    EXPECT_EQ(find(QStringLiteral("drawer-reason-r-damaged")), nullptr);
    EXPECT_EQ(find<t1ui::T1Button>(QStringLiteral("drawer-reason-r-change"))->label(), QStringLiteral("Change float"));
    EXPECT_EQ(find<t1ui::T1Button>(QStringLiteral("drawer-reason-r-safe"))->label(), QStringLiteral("إيداع الخزنة"));

    ASSERT_TRUE(tap(QStringLiteral("drawer-pay_out")));
    auto* box = find<QComboBox>(QStringLiteral("drawer-account"));
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(box->count(), 2);
    EXPECT_EQ(box->itemText(0), QStringLiteral("5101 · Cleaning"));
    EXPECT_EQ(box->itemText(1), QStringLiteral("5102 · ضيافة"));
    EXPECT_TRUE(textOf(QStringLiteral("drawer-no-accounts")).isEmpty());

    key(QStringLiteral("12.5"));
    chooseAccount(QStringLiteral("acc-1"));
    ASSERT_TRUE(tap(QStringLiteral("drawer-reason-r-change")));
    ASSERT_TRUE(tap(QStringLiteral("drawer-reason-r-change")));
    EXPECT_FALSE(find<t1ui::T1Button>(QStringLiteral("drawer-reason-r-change"))->isSelected());
    ASSERT_TRUE(tap(QStringLiteral("drawer-reason-r-safe")));
    note(QStringLiteral("mop"));
    // Another kind and back: nothing entered is lost.
    ASSERT_TRUE(tap(QStringLiteral("drawer-no_sale")));
    ASSERT_TRUE(tap(QStringLiteral("drawer-pay_out")));
    EXPECT_EQ(find<t1ui::T1Numpad>(QStringLiteral("drawer-pad"))->args().value, QStringLiteral("12.5"));
    record();

    const std::vector<OutboxItem> items = outboxOf(QStringLiteral("drawer_op"));
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].payload.value("kind", ""), "pay_out");
    EXPECT_EQ(items[0].payload.value("amount", ""), "12.50");
    EXPECT_EQ(items[0].payload.value("accountId", ""), "acc-1");
    EXPECT_EQ(items[0].payload.value("reasonId", ""), "r-safe");
    EXPECT_EQ(items[0].payload.value("note", ""), "mop");
    EXPECT_EQ(noticeText(), QStringLiteral("Recorded."));
}

// Never synced, the till has no expense accounts: a pay-out says why and
// cannot be recorded.
TEST_F(DrawerDialogTest, PayOutWithoutAccountsSaysWhy)
{
    start();
    setLanguage(QStringLiteral("en"));
    ASSERT_NE(open(), nullptr);
    ASSERT_TRUE(tap(QStringLiteral("drawer-pay_out")));
    EXPECT_EQ(textOf(QStringLiteral("drawer-no-accounts")), QStringLiteral("Accounts load from the server — connect once."));
    EXPECT_FALSE(find(QStringLiteral("drawer-account"))->isVisibleTo(dialog(QStringLiteral("drawer-dialog"))));
    key(QStringLiteral("20"));
    note(QStringLiteral("cleaning"));
    EXPECT_FALSE(enabled(QStringLiteral("drawer-submit")));
    // Other kinds need no account.
    ASSERT_TRUE(tap(QStringLiteral("drawer-cash_out")));
    EXPECT_TRUE(enabled(QStringLiteral("drawer-submit")));
}

// A cashier without "pos.drawer" is asked for a supervisor before a cash-out
// or pay-out, never before a cash-in or drop; the approval reaches the record.
TEST_F(DrawerDialogTest, CashOutWithoutTheRightAsksASupervisorFirst)
{
    addReasons();
    startWithoutDrawerRight();
    for (const char* kind : {"cash_in", "drop"}) {
        SCOPED_TRACE(kind);
        ASSERT_NE(open(), nullptr);
        ASSERT_TRUE(tap(QStringLiteral("drawer-") + QLatin1String(kind)));
        key(QStringLiteral("10"));
        ASSERT_TRUE(tap(QStringLiteral("drawer-reason-r-change")));
        record();
        EXPECT_FALSE(shown(QStringLiteral("supervisor-dialog")));
    }
    ASSERT_EQ(outboxOf(QStringLiteral("drawer_op")).size(), 2u);

    ASSERT_NE(open(), nullptr);
    ASSERT_TRUE(tap(QStringLiteral("drawer-cash_out")));
    key(QStringLiteral("40"));
    ASSERT_TRUE(tap(QStringLiteral("drawer-reason-r-change")));
    ASSERT_TRUE(tap(QStringLiteral("drawer-submit")));
    ASSERT_TRUE(opened(QStringLiteral("supervisor-dialog")));
    // While the supervisor is asked the press holds: no second record.
    EXPECT_FALSE(enabled(QStringLiteral("drawer-submit")));
    approve();
    ASSERT_TRUE(closed(QStringLiteral("drawer-dialog")));
    await(std::move(*running));
    running.reset();

    const std::vector<OutboxItem> items = outboxOf(QStringLiteral("drawer_op"));
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[2].payload.value("kind", ""), "cash_out");
    EXPECT_EQ(items[2].payload["supervisor"].value("userId", ""), "u-super");
    EXPECT_FALSE(items[2].payload["supervisor"].contains("pin"));
    EXPECT_EQ(office.requestsTo(QStringLiteral("/v1/pos/approve")).size(), 1);
}

// A cancelled supervisor prompt ends the press with nothing recorded; the
// dialog stays with every entry, ready for another press.
TEST_F(DrawerDialogTest, CancelledApprovalKeepsTheDialog)
{
    startWithoutDrawerRight();
    DrawerDialog* shown = open();
    ASSERT_NE(shown, nullptr);
    ASSERT_TRUE(tap(QStringLiteral("drawer-cash_out")));
    key(QStringLiteral("15"));
    note(QStringLiteral("bank run"));
    ASSERT_TRUE(tap(QStringLiteral("drawer-submit")));
    ASSERT_TRUE(opened(QStringLiteral("supervisor-dialog")));
    ASSERT_TRUE(tap(QStringLiteral("sup-cancel")));
    ASSERT_TRUE(closed(QStringLiteral("supervisor-dialog")));
    ASSERT_TRUE(waitFor([&] { return !shown->running(); }));
    EXPECT_TRUE(shown->isVisible());
    EXPECT_EQ(shown->kind(), QStringLiteral("cash_out"));
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("drawer-note"))->text(), QStringLiteral("bank run"));
    EXPECT_TRUE(enabled(QStringLiteral("drawer-submit")));
    EXPECT_TRUE(outboxOf(QStringLiteral("drawer_op")).empty());
}

// One press, one record: pressing again while the first press runs records
// nothing more.
TEST_F(DrawerDialogTest, ADoublePressRecordsOnce)
{
    start();
    DrawerDialog* shown = open();
    ASSERT_NE(shown, nullptr);
    key(QStringLiteral("50"));
    note(QStringLiteral("to the safe"));
    flush();
    auto* submit = find<t1ui::T1Button>(QStringLiteral("drawer-submit"));
    QPointer<DrawerDialog> alive(shown);
    QTest::mouseClick(submit, Qt::LeftButton, {}, submit->rect().center());
    if (alive && submit->isEnabled())
        QTest::mouseClick(submit, Qt::LeftButton, {}, submit->rect().center());
    ASSERT_TRUE(closed(QStringLiteral("drawer-dialog")));
    await(std::move(*running));
    running.reset();
    EXPECT_EQ(outboxOf(QStringLiteral("drawer_op")).size(), 1u);
}

// A refusal of the till shows on the dialog's error line; the dialog stays
// with every entry.
TEST_F(DrawerDialogTest, RefusalStaysOnTheDialog)
{
    start();
    setLanguage(QStringLiteral("en"));
    DrawerDialog* shown = open();
    ASSERT_NE(shown, nullptr);
    key(QStringLiteral("50"));
    note(QStringLiteral("to the safe"));
    // The cashier's session ends before the press.
    controller->lock();
    ASSERT_TRUE(tap(QStringLiteral("drawer-submit")));
    ASSERT_TRUE(waitFor([&] { return !shown->running(); }));
    EXPECT_TRUE(shown->isVisible());
    EXPECT_FALSE(shown->error().isEmpty());
    EXPECT_EQ(textOf(QStringLiteral("drawer-error")), shown->error());
    EXPECT_EQ(find<t1ui::T1Numpad>(QStringLiteral("drawer-pad"))->args().value, QStringLiteral("50"));
    EXPECT_TRUE(outboxOf(QStringLiteral("drawer_op")).empty());
}

// A tap outside the frame closes the dialog without recording.
TEST_F(DrawerDialogTest, TapOutsideClosesWithoutRecording)
{
    start();
    DrawerDialog* shown = open();
    ASSERT_NE(shown, nullptr);
    key(QStringLiteral("50"));
    note(QStringLiteral("to the safe"));
    const QRect frame = shown->frame()->geometry();
    ASSERT_GT(frame.top(), 4) << "the dialog covers no more than its frame";
    QTest::mouseClick(shown, Qt::LeftButton, {}, QPoint(frame.center().x(), 2));
    ASSERT_TRUE(closed(QStringLiteral("drawer-dialog")));
    await(std::move(*running));
    running.reset();
    EXPECT_TRUE(outboxOf(QStringLiteral("drawer_op")).empty());
    EXPECT_TRUE(noticeText().isEmpty());
}

} // namespace
