// The shift close page driven by its keys: the blind count, closing with and
// without a printer, the closed view and its variance, the X report, the
// refusals, the narrow layout, and the page as a screen reader meets it.
#include "screens/close_shift_screen.h"

#include "fit_check.h"
#include "screen_fixture.h"
#include "screen_walk.h"

#include "core/shift_math.h"
#include "pos_controller/controller_print_host.h"
#include "ui/common/pos_card.h"
#include "ui/printing/paper_text.h"
#include "ui/printing/print_service.h"
#include "ui/top_bar/pos_top_bar.h"

#include "t1_ui/components/t1_inline_alert.h"
#include "t1_ui/overlay/t1_dialog.h"
#include "t1_ui/states/t1_empty_state.h"
#include "t1_ui/t1_context.h"
#include "t1_ui/t1_keys.h"
#include "t1_ui/foundation/t1_palette.h"

#include <QApplication>
#include <QDialog>

using namespace pos;
using namespace pos::test;

namespace {

// Runs the page on a paired till in English, with nobody signed in by this set-up and no shift
// opened by it. A test usually calls openShift(), arranges printer or network, then open(),
// count() and closeAndWait(). Widgets are looked up by key among the visible ones, so a control
// that exists but is hidden counts as absent.
class CloseShiftScreenTest : public ScreenFixture {
protected:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        pairDemo();
        // Made before any page, because open() passes the service to the page by reference.
        host = std::make_unique<ControllerPrintHost>(*controller);
        service = std::make_unique<PrintService>(*host);
        setLanguage(QStringLiteral("en"));
    }

    void TearDown() override
    {
        // The page goes before the service it refers to and before the base tears down; settle()
        // then carries out the deletions still pending. Deleting null is harmless when a test
        // never opened a page or deleted it itself.
        delete page;
        page = nullptr;
        settle();
        ScreenFixture::TearDown();
    }

    void signIn(const QString& id = QStringLiteral("u-super"))
    {
        static const QMap<QString, QString> pins{{QStringLiteral("u-owner"), QStringLiteral("1234")},
                                                 {QStringLiteral("u-cashier"), QStringLiteral("1111")},
                                                 {QStringLiteral("u-super"), QStringLiteral("2222")}};
        // An id missing from the table yields an empty PIN, so a new staff member needs an entry
        // above.
        await(controller->pinLogin(member(id), pins.value(id)));
        await(controller->settle());
    }

    // A shift opened with a float of `float500` notes of 500, by the supervisor.
    void openShift(qint64 float500 = 1)
    {
        signIn();
        // The default of one note gives a float of 500.00, which is the expected cash in the tests
        // that make no drawer movement. The supervisor stays signed in afterwards.
        await(controller->openShift(CashCount{{QStringLiteral("500"), float500}}));
        await(controller->settle());
    }

    void usePrinter()
    {
        // Starts from the current settings and changes just the kind and the address, so the rest
        // of the configuration is kept.
        PrinterConfig config = controller->printer();
        config.kind = PrinterKind::network;
        config.address = QStringLiteral("10.0.0.9");
        await(controller->setPrinter(config));
    }

    void goOffline()
    {
        offline();
        controller->networkDown();
    }

    CloseShiftScreen* open(int width = 1280)
    {
        // Removes the page of an earlier call first; otherwise two pages would carry the same keys
        // under one root. This is also how tests start over with an empty count.
        delete page;
        root->resize(width, 820);
        page = new CloseShiftScreen(*service, root.get());
        page->setGeometry(root->rect());
        root->show();
        page->show();
        settle();
        return page;
    }

    void settle()
    {
        // Qt leaves deleteLater() objects alone when processEvents() is called outside a running
        // event loop, so deferred deletions are sent explicitly. Several rounds are made because
        // handling one event can post another.
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    // The visible widget with the key, or null.
    template <typename T = QWidget>
    T* shown(const QString& key)
    {
        // More than one widget can carry a key, for instance one on its way out, so the search
        // goes on past hidden ones instead of stopping at the first match.
        for (T* w : root->findChildren<T*>(key)) {
            if (w->isVisible())
                return w;
        }
        return nullptr;
    }

    QString textOf(const QString& key)
    {
        if (auto* text = shown<t1ui::T1Text>(key))
            return text->text();
        // Stands in for a missing widget, so a comparison fails with a readable value instead of
        // following a null pointer.
        return QStringLiteral("<none>");
    }

    QString amountOf(const QString& key)
    {
        if (auto* amount = shown<t1ui::T1Amount>(key))
            return amount->amount();
        return QStringLiteral("<none>");
    }

    // Enters a count on the counter with its More buttons.
    void count(const QString& denomination, int pieces)
    {
        // A failed ASSERT leaves this helper but not the calling test, which goes on with a count
        // that is too small. The same holds for closeWith() and closeAndWait().
        for (int i = 0; i < pieces; ++i)
            ASSERT_TRUE(tap(QStringLiteral("count-plus-") + denomination));
    }

    // Presses "Close & print Z" and answers the confirmation.
    void closeWith(bool confirm)
    {
        ASSERT_TRUE(tap(QStringLiteral("close-shift")));
        // The tap may return before the dialog is up, so its buttons are not touched until it is
        // visible.
        ASSERT_TRUE(waitFor([&] { return shown<QDialog>(QStringLiteral("close-confirm-dialog")) != nullptr; }));
        ASSERT_TRUE(tap(confirm ? QStringLiteral("close-confirm") : QStringLiteral("close-back")));
        settle();
    }

    void closeAndWait()
    {
        closeWith(true);
        // Waits for a result and for the page to be idle. Tests read the closed view and the
        // number of print jobs straight after this, so the result alone would be too early a
        // moment.
        ASSERT_TRUE(waitFor([&] { return page->result().has_value() && !page->busy(); }));
        settle();
    }

    // The service is built on the host and declared after it, so it is destroyed first.
    std::unique_ptr<ControllerPrintHost> host;
    std::unique_ptr<PrintService> service;
    CloseShiftScreen* page = nullptr;
};

TEST_F(CloseShiftScreenTest, BlindCountAddsUpAndNeverShowsTheExpectedCash)
{
    openShift();
    open();
    EXPECT_EQ(page->view(), CloseShiftScreen::View::counting);
    EXPECT_EQ(amountOf(QStringLiteral("counted-total")), QStringLiteral("0.00"));
    // 2 x 500 and 3 x 0.25 make 1000.75; typing 4 for the denomination 1 further down adds 4.00
    // and gives 1004.75.
    count(QStringLiteral("500"), 2);
    count(QStringLiteral("0.25"), 3);
    EXPECT_EQ(amountOf(QStringLiteral("counted-total")), QStringLiteral("1000.75"));
    // The page's own count and the total on screen are checked apart, so a label that drifts from
    // the data is caught.
    EXPECT_EQ(countTotal(page->count()), Dec::parse("1000.75"));
    // Typing a count works the same way.
    type(QStringLiteral("count-1"), QStringLiteral("4"));
    EXPECT_EQ(amountOf(QStringLiteral("counted-total")), QStringLiteral("1004.75"));
    // Blind: nothing of the expected cash before closing.
    EXPECT_EQ(shown(QStringLiteral("expected-cash")), nullptr);
    EXPECT_EQ(shown(QStringLiteral("variance-card")), nullptr);
    // The float in this line comes from the one 500 note of openShift(). It is shown during the
    // blind count, while the expected cash is not.
    EXPECT_EQ(textOf(QStringLiteral("close-shift-line")), QStringLiteral("سارة القحطاني · Float 500.00"));
    EXPECT_EQ(shown(QStringLiteral("close-offline")), nullptr);
}

// The X report of this page, before the count is done, leaves the expected
// cash out (the Z report after the close has it).
TEST_F(CloseShiftScreenTest, TheXReportOfTheBlindCountHasNoExpectedCash)
{
    openShift();
    open();
    count(QStringLiteral("500"), 1);
    ASSERT_TRUE(tap(QStringLiteral("print-x")));
    QDialog* x = nullptr;
    ASSERT_TRUE(waitFor([&] { return (x = shown<QDialog>(QStringLiteral("x-report"))) != nullptr; }));
    QStringList texts;
    for (const PaperText* t : x->findChildren<PaperText*>())
        texts << t->text();
    // Finding the float row first shows that the report was really filled in; without it, the
    // missing row checked next would prove little.
    EXPECT_TRUE(texts.contains(QStringLiteral("العهدة")));
    EXPECT_FALSE(texts.contains(QStringLiteral("المتوقع في الدرج")));
    x->reject();
    settle();

    closeAndWait();
    texts.clear();
    for (const PaperText* t : shown(QStringLiteral("z-report"))->findChildren<PaperText*>())
        texts << t->text();
    // The same words must be found in the Z report, which also shows that the search text above
    // was the right one to miss.
    EXPECT_TRUE(texts.contains(QStringLiteral("المتوقع في الدرج")));
}

TEST_F(CloseShiftScreenTest, BackOnTheConfirmationChangesNothing)
{
    openShift();
    open();
    count(QStringLiteral("500"), 2);
    ASSERT_TRUE(tap(QStringLiteral("close-shift")));
    auto* dialog = shown<t1ui::T1Dialog>(QStringLiteral("close-confirm-dialog"));
    // The lambda assigns and tests in one step, so the pointer refers to the visible dialog once
    // the wait succeeds.
    ASSERT_TRUE(waitFor([&] { return (dialog = shown<t1ui::T1Dialog>(QStringLiteral("close-confirm-dialog"))); }));
    EXPECT_EQ(dialog->title(), QStringLiteral("Close the shift?"));
    const QList<t1ui::T1Text*> description = dialog->findChildren<t1ui::T1Text*>();
    const bool saysCounted = std::any_of(description.begin(), description.end(), [](const t1ui::T1Text* t) {
        // Two 500 notes: the sentence groups the thousands as 1,000.00, while the amount widget
        // checked further down holds the plain 1000.00.
        return t->text() == QStringLiteral("Counted 1,000.00. No more sales on this shift after closing.");
    });
    EXPECT_TRUE(saysCounted);
    pictureOf(dialog, QStringLiteral("close_confirm_en"));
    {
        // Names of people, the device and the branch are data and may stay Arabic in an English
        // interface. They are passed along so that the search reports untranslated interface texts
        // instead. The first word of the name is listed separately because a part of a name would
        // not match the whole.
        const QStringList data{controller->session()->name, PosTopBar::firstWord(controller->session()->name),
                               controller->device()->name, controller->device()->branchNameAr};
        const QStringList arabic = arabicTextsShown(data);
        EXPECT_TRUE(arabic.isEmpty()) << arabic.join(u'\n').toStdString();
        const QStringList faults = accessibilityFaultsShown();
        EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
    }
    ASSERT_TRUE(tap(QStringLiteral("close-back")));
    settle();
    EXPECT_TRUE(controller->shift().has_value());
    EXPECT_EQ(page->view(), CloseShiftScreen::View::counting);
    EXPECT_EQ(amountOf(QStringLiteral("counted-total")), QStringLiteral("1000.00"));

    // Escape answers no as well.
    ASSERT_TRUE(tap(QStringLiteral("close-shift")));
    ASSERT_TRUE(waitFor([&] { return (dialog = shown<t1ui::T1Dialog>(QStringLiteral("close-confirm-dialog"))); }));
    // Asks the dialog to close without choosing a button, which must count as a refusal: the shift
    // stays open and no result appears.
    dialog->requestClose();
    settle();
    EXPECT_TRUE(controller->shift().has_value());
    EXPECT_FALSE(page->result().has_value());
}

// The verdict of the count against the expected cash (float 500, no sales).
TEST_F(CloseShiftScreenTest, VarianceVerdictAndTone)
{
    struct Case {
        const char* name;
        qint64 notes500;
        qint64 notes100;
        const char* verdict;
        const char* variance;
        bool negative;
        // Points to a palette member instead of holding a colour, so the expected value is taken
        // from the card's own palette at the moment of the check.
        QColor t1ui::T1Palette::*tone;
        bool postsLine;
    };
    // The expected cash is 500.00 in every case. No notes give 0 - 500 = -500.00, one 500 note
    // gives 0.00, and 500 plus 100 gives 600 - 500 = +100.00.
    const Case cases[] = {
        {"empty_count_short_by_all", 0, 0, "Short", "500.00", true, &t1ui::T1Palette::badSoft, true},
        {"equal_balanced", 1, 0, "Balanced", "0.00", false, &t1ui::T1Palette::okSoft, false},
        {"more_over", 1, 1, "Over", "100.00", false, &t1ui::T1Palette::warnSoft, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous pass closed its shift, so each case opens a fresh one and then a fresh
        // page.
        openShift();
        open();
        count(QStringLiteral("500"), int(c.notes500));
        count(QStringLiteral("100"), int(c.notes100));
        closeAndWait();
        ASSERT_EQ(page->view(), CloseShiftScreen::View::closed);
        EXPECT_EQ(amountOf(QStringLiteral("expected-cash")), QStringLiteral("500.00"));
        EXPECT_EQ(textOf(QStringLiteral("variance-verdict")), QString::fromLatin1(c.verdict));
        auto* variance = shown<t1ui::T1Amount>(QStringLiteral("variance"));
        ASSERT_NE(variance, nullptr);
        // The table holds the size of the difference without a sign; the minus is added here for
        // the short case.
        EXPECT_EQ(variance->amount(), (c.negative ? QStringLiteral("-") : QString()) + QString::fromLatin1(c.variance));
        auto* card = shown<PosCard>(QStringLiteral("variance-card"));
        ASSERT_NE(card, nullptr);
        // Reads the tone from the painted card: one pixel at half its width, six above the bottom
        // edge. Content drawn at that spot would break the check.
        EXPECT_EQ(card->grab().toImage().pixelColor(card->width() / 2, card->height() - 6), t1ui::t1c(card).*c.tone);
        // The line about posting belongs to a difference; a balanced count must not show it.
        EXPECT_EQ(shown(QStringLiteral("variance-posts")) != nullptr, c.postsLine);
        if (c.postsLine) {
            EXPECT_EQ(textOf(QStringLiteral("variance-posts")),
                      c.negative ? QStringLiteral("The difference posts automatically to cash short.")
                                 : QStringLiteral("The difference posts automatically to cash over."));
        }
        // Online: the back office's Z report, so no device note.
        EXPECT_TRUE(page->result()->server);
        EXPECT_EQ(shown(QStringLiteral("variance-device-note")), nullptr);
        if (QString::fromLatin1(c.name) == u"empty_count_short_by_all")
            picture(QStringLiteral("close_closed_short_en"));
        signIn();
    }
}

TEST_F(CloseShiftScreenTest, ClosedViewOutlivesTheShiftAndDoneLocksBeforeThePinScreen)
{
    openShift();
    open();
    count(QStringLiteral("500"), 1);
    closeAndWait();
    // The till dropped the shift; the page keeps what the close gave.
    EXPECT_FALSE(controller->shift().has_value());
    EXPECT_EQ(page->result()->counted, Dec::of(500));
    // Makes the page look at the controller again now that the shift is gone. It must hold on to
    // its result and not fall back to the view for no open shift.
    emit controller->changed();
    settle();
    EXPECT_EQ(page->view(), CloseShiftScreen::View::closed);
    ASSERT_NE(shown(QStringLiteral("z-report")), nullptr);
    ASSERT_TRUE(page->result()->shift.number.has_value());
    EXPECT_EQ(page->result()->shift.status, QStringLiteral("closed"));

    // The counter holds the count as it was closed.
    EXPECT_FALSE(enabled(QStringLiteral("count-plus-500")));
    // Sends the click straight to the disabled button, so the test covers a press and not just the
    // disabled look. The total must stay at 500.00.
    if (auto* plus = find<QAbstractButton>(QStringLiteral("count-plus-500")))
        QTest::mouseClick(plus, Qt::LeftButton);
    settle();
    EXPECT_EQ(countTotal(page->count()), Dec::of(500));
    EXPECT_EQ(amountOf(QStringLiteral("counted-total")), QStringLiteral("500.00"));

    std::optional<PosPhase> phaseAtNavigation;
    // Records the phase at the instant navigation is requested. Looking afterwards would not tell
    // whether the till was locked before or after the page asked to leave. The page is the context
    // object, so the connection ends with it.
    QObject::connect(&AppScope::of(root.get()), &AppScope::navigationRequested, page,
                     [&](const QString&, bool) { phaseAtNavigation = controller->phase(); });
    // Drops earlier requests, so the list compared below holds what Done caused and nothing else.
    navigations.clear();
    ASSERT_TRUE(tap(QStringLiteral("close-done")));
    EXPECT_EQ(navigations, QStringList{QStringLiteral("go /pin")});
    ASSERT_TRUE(phaseAtNavigation.has_value());
    EXPECT_EQ(*phaseAtNavigation, PosPhase::locked);
    EXPECT_FALSE(controller->session().has_value());
}

TEST_F(CloseShiftScreenTest, NoShiftAndNoResultSaysSoAndGoesBack)
{
    // Signs in without opening a shift, and the page has closed none either; both are needed to
    // reach this view.
    signIn();
    open();
    EXPECT_EQ(page->view(), CloseShiftScreen::View::noShift);
    auto* empty = shown<t1ui::T1EmptyState>(QStringLiteral("close-no-shift"));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->args().title, QStringLiteral("No open shift"));
    EXPECT_EQ(shown(QStringLiteral("close-shift")), nullptr);
    ASSERT_TRUE(tap(QString::fromLatin1(t1ui::keys::EmptyAction)));
    EXPECT_EQ(navigations, QStringList{QStringLiteral("go /pin")});
}

TEST_F(CloseShiftScreenTest, TitleCarriesTheShiftNumber)
{
    openShift();
    // The title is built from the number, so an absent one stops the test here and not at the
    // dereference below.
    ASSERT_TRUE(controller->shift()->number.has_value());
    open();
    const QString number = *controller->shift()->number;
    auto* bar = root->findChild<PosTopBar*>();
    ASSERT_NE(bar, nullptr);
    const auto texts = bar->findChildren<t1ui::T1Text*>();
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(),
                            [&](const t1ui::T1Text* t) { return t->text() == QStringLiteral("Close shift ") + number; }));
}

TEST_F(CloseShiftScreenTest, WithoutAPrinterNothingPrintsAndTheXReportShowsOnScreen)
{
    openShift();
    ASSERT_EQ(controller->printer().kind, PrinterKind::none);
    open();
    ASSERT_TRUE(tap(QStringLiteral("print-x")));
    QDialog* x = nullptr;
    ASSERT_TRUE(waitFor([&] { return (x = shown<QDialog>(QStringLiteral("x-report"))) != nullptr; }));
    EXPECT_NE(x->findChild<QWidget*>(QStringLiteral("x-report-view")), nullptr);
    pictureOf(x, QStringLiteral("close_x_report_en"));
    x->reject();
    settle();

    count(QStringLiteral("500"), 1);
    closeAndWait();
    // Checked after both the X report and the close, so neither may have sent a job.
    EXPECT_TRUE(printer.jobs().isEmpty());
    // Print Z is disabled without a printer, but Done must stay enabled or the cashier could not
    // leave the page.
    EXPECT_FALSE(enabled(QStringLiteral("print-z")));
    EXPECT_TRUE(enabled(QStringLiteral("close-done")));
}

// At the till's own window sizes the closed view's Print Z and Done are in
// view without scrolling the report.
TEST_F(CloseShiftScreenTest, TheZActionsAndTheXReportFitTheTillsWindows)
{
    for (const QSize size : tillWindowSizes()) {
        SCOPED_TRACE(size.width());
        openShift();
        usePrinter();
        // A full report: drawer operations and, offline, the note that the
        // figures wait for the server.
        goOffline();
        // Three kinds of movement with the same 10.00 each, so the report is longer than one with
        // just a float and the fit is tested against more rows.
        for (const char* kind : {"pay_out", "cash_in", "drop"}) {
            DrawerOpOptions options{.accountId = QStringLiteral("acc-9"), .amount = Dec::of("10"), .note = QStringLiteral("float"),
                                    .reasonId = QStringLiteral("r-exp")};
            await(controller->drawerOp(QString::fromLatin1(kind), options));
        }
        open(size.width());
        // open() uses a fixed height of 820, so the real window size is applied afterwards and the
        // page is stretched to it by hand.
        root->resize(size);
        page->setGeometry(root->rect());
        settle();
        count(QStringLiteral("500"), 1);
        closeAndWait();
        settle();
        EXPECT_TRUE(allWhollyShown(root.get(), {QStringLiteral("print-z"), QStringLiteral("close-done")}));
        // Each figure of the report is read with what it is.
        QStringList figures;
        QWidget* report = find(QStringLiteral("z-report"));
        ASSERT_NE(report, nullptr);
        // Figures are collected by accessible name, which joins the label and the amount. One 500
        // note reads as a float of 500.00, and the pay-out entered as 10 must read as -10.00.
        for (QWidget* w : report->findChildren<QWidget*>())
            figures << w->accessibleName();
        EXPECT_TRUE(figures.contains(QStringLiteral("العهدة: 500.00"))) << figures.join(u'|').toStdString();
        EXPECT_TRUE(figures.contains(QStringLiteral("مصروفات من الدرج: -10.00"))) << figures.join(u'|').toStdString();
        picture(QStringLiteral("close_z_fit_%1").arg(size.width()));
        ASSERT_TRUE(tap(QStringLiteral("close-done")));
        settle();
        // Restores the connection before the next pass opens another shift. Done has locked the
        // till by then, and openShift() signs in again.
        online();
        await(controller->tick());
    }
}

TEST_F(CloseShiftScreenTest, WithAPrinterTheZPrintsAndPrintsAgain)
{
    openShift();
    usePrinter();
    open();
    // X report: printed, not shown.
    ASSERT_TRUE(tap(QStringLiteral("print-x")));
    // Jobs are counted over the whole test: the X report is the first, the Z of the close the
    // second, and the repeat from the button the third.
    ASSERT_TRUE(waitFor([&] { return printer.jobs().size() == 1; }));
    settle();
    EXPECT_EQ(shown(QStringLiteral("x-report")), nullptr);

    count(QStringLiteral("500"), 1);
    closeAndWait();
    EXPECT_EQ(printer.jobs().size(), 2);
    ASSERT_TRUE(tap(QStringLiteral("print-z")));
    ASSERT_TRUE(waitFor([&] { return printer.jobs().size() == 3; }));
    settle();
    EXPECT_TRUE(enabled(QStringLiteral("print-z")));
}

TEST_F(CloseShiftScreenTest, PrinterFailuresNeverUndoTheCloseAndTheXReportShowsInstead)
{
    openShift();
    usePrinter();
    open();
    // The printer notice showing now ("" when none); clearNotice takes it away.
    const auto printerNotice = [&] {
        // Notices are looked up among the direct children of the root, and hidden ones are passed
        // over.
        for (QLabel* label : root->findChildren<QLabel*>(QStringLiteral("printer-error"), Qt::FindDirectChildrenOnly)) {
            if (label->isVisible())
                return label->text();
        }
        return QString();
    };
    const auto clearNotice = [&] {
        // Called between the steps so that a notice left from one failure cannot satisfy the check
        // for the next.
        qDeleteAll(root->findChildren<QLabel*>(QStringLiteral("printer-error"), Qt::FindDirectChildrenOnly));
    };
    const QString failure = QStringLiteral("The printer does not answer");
    // Set once and left in place: the X report, the Z of the close and the repeated Z all meet the
    // same failure. The English text is expected because the interface is in English.
    printer.setFailure(PrinterException(QStringLiteral("الطابعة لا ترد"), failure));
    ASSERT_TRUE(tap(QStringLiteral("print-x")));
    ASSERT_TRUE(waitFor([&] { return shown<QDialog>(QStringLiteral("x-report")) != nullptr; }));
    EXPECT_EQ(printerNotice(), failure);
    shown<QDialog>(QStringLiteral("x-report"))->reject();
    settle();
    clearNotice();

    // Nothing was counted here, so this also closes with an empty count; a failing printer must
    // not keep the shift open.
    closeAndWait();
    EXPECT_EQ(page->view(), CloseShiftScreen::View::closed);
    EXPECT_FALSE(controller->shift().has_value());
    EXPECT_EQ(printerNotice(), failure);

    clearNotice();
    ASSERT_TRUE(tap(QStringLiteral("print-z")));
    ASSERT_TRUE(waitFor([&] { return printerNotice() == failure; }));
    EXPECT_EQ(page->view(), CloseShiftScreen::View::closed);
    EXPECT_TRUE(enabled(QStringLiteral("print-z")));
}

TEST_F(CloseShiftScreenTest, LeavingThePageWhileItClosesStillClosesAndPrintsTheZ)
{
    openShift();
    usePrinter();
    open();
    count(QStringLiteral("500"), 1);
    // The push after the close takes a while (and then fails).
    office.scriptOnce(QStringLiteral("/v1/sync/push"), FakeReply::dropped().withDelay(400));
    // closeWith() is used because closeAndWait() would return after the work is done, and this
    // test has to step in while it is running.
    closeWith(true);
    // Proves that the page is deleted in the middle of the close. The delayed reply above is what
    // keeps it busy this long.
    ASSERT_TRUE(page->busy());
    delete page;
    page = nullptr;
    // The page is gone, so the job that arrives must come from work that does not depend on it.
    ASSERT_TRUE(waitFor([&] { return printer.jobs().size() == 1; }));
    EXPECT_FALSE(controller->shift().has_value());
    await(controller->settle());
}

TEST_F(CloseShiftScreenTest, RefusalsStayOnTheErrorLineWithTheCountKept)
{
    struct Case {
        const char* name;
        // Runs after the count is entered, so the person at the till changes under an open page.
        // The refusal must then come on confirming, with the count still there.
        std::function<void()> arrange;
        const char* message;
    };
    const Case cases[] = {
        {"no_close_permission", [&] { signIn(QStringLiteral("u-cashier")); },
         "You don't have permission for this action. Ask your administrator."},
        {"no_cashier", [&] { controller->lock(); }, "Session expired. Sign in again."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A refused close leaves the shift open, so the second case works on the shift of the
        // first.
        if (!controller->shift())
            openShift();
        open();
        count(QStringLiteral("200"), 3);
        c.arrange();
        settle();
        closeWith(true);
        ASSERT_TRUE(waitFor([&] { return shown<t1ui::T1InlineAlert>(QStringLiteral("close-error")) != nullptr; }));
        EXPECT_EQ(shown<t1ui::T1InlineAlert>(QStringLiteral("close-error"))->message(), QString::fromUtf8(c.message));
        EXPECT_FALSE(page->busy());
        EXPECT_EQ(page->view(), CloseShiftScreen::View::counting);
        // Three notes of 200: the count typed before the refusal is still there, and the counter
        // can be used again.
        EXPECT_EQ(amountOf(QStringLiteral("counted-total")), QStringLiteral("600.00"));
        EXPECT_TRUE(controller->shift().has_value());
        EXPECT_TRUE(enabled(QStringLiteral("close-shift")));
        EXPECT_TRUE(enabled(QStringLiteral("count-plus-200")));
    }

    // A successful retry clears the line.
    signIn();
    closeAndWait();
    EXPECT_EQ(shown(QStringLiteral("close-error")), nullptr);
    EXPECT_EQ(page->view(), CloseShiftScreen::View::closed);
}

TEST_F(CloseShiftScreenTest, OfflineCloseIsStoredAndWaitsForTheServer)
{
    openShift();
    goOffline();
    open();
    ASSERT_NE(shown(QStringLiteral("close-offline")), nullptr);
    count(QStringLiteral("500"), 1);
    closeAndWait();
    // The result is marked as worked out on the device; the online cases of the variance test
    // expect the opposite.
    EXPECT_FALSE(page->result()->server);
    EXPECT_EQ(textOf(QStringLiteral("variance-verdict")), QStringLiteral("Balanced"));
    EXPECT_EQ(textOf(QStringLiteral("variance-device-note")), QStringLiteral("Computed on the device — waiting for the server."));
    bool queued = false;
    // Other entries may be waiting too, so the loop looks for the close among them and does not
    // rely on its place or on the number of items.
    for (const OutboxItem& item : store->outbox())
        queued = queued || item.kind == QLatin1String("shift_close");
    EXPECT_TRUE(queued);
}

TEST_F(CloseShiftScreenTest, NarrowPageStacksAndTheRightPartGrowsOnceClosed)
{
    openShift();
    open(1280);
    EXPECT_TRUE(page->sideBySide());
    // The page must lay out side by side at 1280 and stacked at 700, so the switch lies somewhere
    // between the two widths.
    open(700);
    EXPECT_FALSE(page->sideBySide());
    auto* right = shown(QStringLiteral("close-right"));
    auto* card = shown(QStringLiteral("close-count-card"));
    ASSERT_NE(right, nullptr);
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(right->height(), CloseShiftScreen::kRightHeightCounting);
    // geometry() is relative to a widget's parent, so this comparison needs both parts to sit in
    // the same parent.
    EXPECT_LT(card->geometry().bottom(), right->geometry().top());
    picture(QStringLiteral("close_counting_narrow_en"));
    count(QStringLiteral("500"), 1);
    closeAndWait();
    // Looked up again because the pointer from before the close may refer to a part that has since
    // been replaced.
    right = shown(QStringLiteral("close-right"));
    ASSERT_NE(right, nullptr);
    EXPECT_EQ(right->height(), CloseShiftScreen::kRightHeightClosed);
    picture(QStringLiteral("close_closed_narrow_en"));

    // Widening puts them side by side again.
    root->resize(1280, 820);
    page->setGeometry(root->rect());
    settle();
    EXPECT_TRUE(page->sideBySide());
}

// What a person reads and a screen reader reaches, in both views and both
// languages.
TEST_F(CloseShiftScreenTest, ReadsInTheInterfaceLanguageAndNamesEveryControl)
{
    openShift();
    // Going offline brings the offline notes onto the page, so their texts and names are covered
    // as well.
    goOffline();
    for (const char* language : {"en", "ar"}) {
        SCOPED_TRACE(language);
        setLanguage(QString::fromLatin1(language));
        open();
        picture(QStringLiteral("close_counting_%1").arg(QString::fromLatin1(language)));
        // Arabic texts are a fault in the English interface alone; the accessibility check below
        // runs for both languages.
        if (QString::fromLatin1(language) == u"en") {
            const QStringList data{controller->session()->name, PosTopBar::firstWord(controller->session()->name),
                                   controller->device()->name, controller->device()->branchNameAr};
            const QStringList arabic = arabicTextsShown(data);
            EXPECT_TRUE(arabic.isEmpty()) << arabic.join(u'\n').toStdString();
        }
        const QStringList faults = accessibilityFaultsShown();
        EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
    }
    // The loop ended on the Arabic page, so the count goes in there. 500 + 3 x 0.25 = 500.75
    // against an expected 500.00 is 0.75 over.
    count(QStringLiteral("500"), 1);
    count(QStringLiteral("0.25"), 3);
    closeAndWait();
    picture(QStringLiteral("close_closed_ar"));
    // Switches the language while the closed view is up. The page is not opened again, so its
    // texts must change in place.
    setLanguage(QStringLiteral("en"));
    settle();
    EXPECT_EQ(textOf(QStringLiteral("variance-verdict")), QStringLiteral("Over"));
    picture(QStringLiteral("close_closed_en"));
    const QStringList data{controller->device()->name, controller->device()->branchNameAr, QStringLiteral("سارة القحطاني"),
                           QStringLiteral("سارة")};
    QStringList arabic = arabicTextsShown(data);
    // The Z report shows the page as it prints: reports are Arabic documents.
    arabic.removeIf([](const QString& text) { return text.contains(QLatin1String("/z-report/")); });
    EXPECT_TRUE(arabic.isEmpty()) << arabic.join(u'\n').toStdString();
    const QStringList faults = accessibilityFaultsShown();
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
}

} // namespace
