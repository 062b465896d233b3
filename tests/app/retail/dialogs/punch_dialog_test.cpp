/*
 * Drives the clock in and out dialog through its real controls and checks what reaches the fake
 * back office, what waits on the device and what the notice says. A test opens the dialog with
 * openPunch, may change the kind, then ends it with record or the cancel button. The running
 * coroutine is held in punching from opening to end, and has to be awaited and reset before the
 * next opening. The till's clock moves only when a test advances it, so the times in the messages
 * are exact.
 */
#include "retail/punch_dialog.h"

#include "choice_roles.h"
#include "payment_fixture.h"

#include "t1_ui/forms/t1_segmented.h"
#include "t1_ui/overlay/t1_dialog.h"
#include "t1_ui/t1_keys.h"

using namespace pos;
using namespace pos::test;

namespace {

// The demo cashier signed in on a selling till; the clock stands at
// 2026-01-01 00:00 UTC, 3:00 AM in Riyadh.
class PunchDialogTest : public PaymentFixture {
protected:
    // A failed assertion can leave the dialog open and its task unfinished. The dialog is rejected
    // first so that the await can end, and both happen before the fixture takes down the page and
    // controller they use.
    void TearDown() override
    {
        if (QDialog* d = find<QDialog>(QStringLiteral("punch-dialog")))
            d->reject();
        if (punching) {
            await(std::move(*punching));
            punching.reset();
        }
        PaymentFixture::TearDown();
    }

    // Creating the task already runs it up to its first wait, so the dialog only has to be waited
    // for, not started.
    bool openPunch()
    {
        punching.emplace(punchSelfDialog(page));
        return waitFor([&] {
            auto* d = find<QDialog>(QStringLiteral("punch-dialog"));
            return d && d->isVisible();
        });
    }

    // Reads the segment selected at the moment of the call, so it gives the preset only before
    // chooseKind.
    QString preset() { return find<t1ui::T1Segmented>(QStringLiteral("punch-kind"))->value().toString(); }

    // Index 0 is "in" and 1 is "out". The segment is found by its key prefix plus the index and
    // clicked at its centre, so the choice takes the path a person's tap takes.
    void chooseKind(int index)
    {
        auto* kinds = find<t1ui::T1Segmented>(QStringLiteral("punch-kind"));
        ASSERT_NE(kinds, nullptr);
        auto* segment = kinds->findChild<QAbstractButton*>(QString::fromLatin1(t1ui::keys::SegmentPrefix) + QString::number(index));
        ASSERT_NE(segment, nullptr);
        QTest::mouseClick(segment, Qt::LeftButton, {}, segment->rect().center());
    }

    // Records the dialog's kind and waits for the punch to end.
    void record()
    {
        ASSERT_TRUE(tap(QStringLiteral("punch-go")));
        await(std::move(*punching));
        punching.reset();
        flush();
    }

    // Has a value only while a punch dialog's task is unfinished, which is how TearDown knows
    // whether anything is left to await.
    std::optional<QCoro::Task<void>> punching;
};

} // namespace

TEST_F(PunchDialogTest, TheKindFollowsTheLastPunchAndMayBeChanged)
{
    setLanguage(QStringLiteral("en"));
    struct Case {
        const char* name;
        QString expectedPreset;
        int chosen; // -1: keep the preset
        QString recorded;
    };
    // The rows depend on their order, as each preset is the opposite of the kind recorded by the
    // row before. Row three is preset to "in" after an "out" but records "out" again, so row four
    // is still preset to "in".
    const Case cases[] = {
        {"first_punch_on_this_device", QStringLiteral("in"), -1, QStringLiteral("in")},
        {"after_clocking_in", QStringLiteral("out"), -1, QStringLiteral("out")},
        {"after_clocking_out_changed_to_out", QStringLiteral("in"), 1, QStringLiteral("out")},
        {"after_out_again", QStringLiteral("in"), 0, QStringLiteral("in")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One minute per row, so no two punches share a time.
        clock.advance(60'000);
        ASSERT_TRUE(openPunch());
        auto* dialog = static_cast<t1ui::T1Dialog*>(find<QDialog>(QStringLiteral("punch-dialog")));
        EXPECT_EQ(dialog->title(), QStringLiteral("Clock in / out"));
        EXPECT_EQ(preset(), c.expectedPreset);
        if (c.chosen >= 0)
            chooseKind(c.chosen);
        record();
        ASSERT_FALSE(office.state().tillOps.punches.isEmpty());
        const Json last = office.state().tillOps.punches.last();
        EXPECT_EQ(last["kind"], utf8(c.recorded));
        EXPECT_EQ(last["userId"], "u-cashier");
    }
}

TEST_F(PunchDialogTest, TheMessageSaysWhatWasRecordedAndWhen)
{
    setLanguage(QStringLiteral("en"));
    const QString name = controller->session()->name;
    struct Case {
        const char* name;
        bool offline;
        int chosen;
        QString message;
    };
    const Case cases[] = {
        {"clocked_in", false, 0, name + QStringLiteral(" clocked in at 3:01 AM")},
        {"clocked_out", false, 1, name + QStringLiteral(" clocked out at 3:01 AM")},
        {"kept_on_the_device", true, 0,
         name + QStringLiteral("’s punch at 3:01 AM is saved on the device and is sent when the connection returns.")},
    };
    // Advanced once, before the loop, so that all three rows expect 3:01 AM.
    clock.advance(60'000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.offline) {
            offline();
            // The tick lets the controller notice the lost connection before the dialog opens.
            await(controller->tick());
        }
        // Counted afresh in each row: an online punch adds one at the back office, the offline one
        // adds none and is found among the pending punches after the loop.
        const qsizetype before = office.state().tillOps.punches.size();
        ASSERT_TRUE(openPunch());
        chooseKind(c.chosen);
        record();
        EXPECT_EQ(noticeText(), c.message);
        EXPECT_EQ(office.state().tillOps.punches.size(), before + (c.offline ? 0 : 1));
    }
    EXPECT_EQ(controller->pendingPunches().size(), 1u);
}

TEST_F(PunchDialogTest, ArabicMessageAndTheRecordedTimeOfTheBackOffice)
{
    // The back office logs the punch at its own time.
    office.route("POST", QStringLiteral("/v1/attendance/punch"), [](FakeRequest&) {
        // 05:30 UTC is 8:30 AM in Riyadh, while the till's own clock still stands at 3:00 AM. The
        // expected message can therefore only come from the time in this reply.
        return FakeReply::json(Json{{"log", {{"kind", "in"}, {"at", "2026-01-01T05:30:00.000Z"}}}});
    });
    ASSERT_TRUE(openPunch());
    pictureOf(find<QDialog>(QStringLiteral("punch-dialog")), QStringLiteral("punch-dialog-ar"));
    record();
    EXPECT_EQ(noticeText(), QStringLiteral("تم تسجيل حضور ") + controller->session()->name + QStringLiteral(" الساعة 8:30 ص"));
}

TEST_F(PunchDialogTest, CancellingOrNoCashierRecordsNothing)
{
    ASSERT_TRUE(openPunch());
    ASSERT_TRUE(tap(QStringLiteral("retail-cancel")));
    await(std::move(*punching));
    punching.reset();
    EXPECT_TRUE(office.state().tillOps.punches.isEmpty());
    EXPECT_TRUE(controller->pendingPunches().empty());

    controller->lock();
    ASSERT_FALSE(controller->session());
    // Awaited directly, with nobody to close a dialog: without a session the task has to end by
    // itself.
    await(punchSelfDialog(page));
    EXPECT_EQ(find<QDialog>(QStringLiteral("punch-dialog")), nullptr);
}

TEST_F(PunchDialogTest, TheKindsAreOneChoiceReadAsRadioButtons)
{
    for (const char* language : {"ar", "en"}) {
        SCOPED_TRACE(language);
        setLanguage(QString::fromLatin1(language));
        ASSERT_TRUE(openPunch());
        // The faults are joined into one text and compared with an empty one, so a failure prints
        // them instead of a bare false.
        EXPECT_EQ(singleChoiceFaultsAsTapped([&] { return find<t1ui::T1Segmented>(QStringLiteral("punch-kind")); })
                      .join(QLatin1Char('\n'))
                      .toStdString(),
                  "");
        // Cancelled in each language, so the next round opens a new dialog built after its own
        // setLanguage.
        ASSERT_TRUE(tap(QStringLiteral("retail-cancel")));
        await(std::move(*punching));
        punching.reset();
    }
}
