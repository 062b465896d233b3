/*
 * Feeds keystrokes to a real window and checks which of them the barcode wedge reports as a
 * scanned code. Keys go through the window handle, so they take Qt's normal way to the widget that
 * has the focus. Time is a counter that the tests move forward before each key, so gaps are exact
 * and no test has to sleep.
 */
#include "ui/barcode_wedge.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

namespace pos {
namespace {

// A screen with a wedge and a search field, a fake clock in microseconds,
// and a record of what reached the screen itself.
class WedgeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        screen = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(screen.get());
        field = new QLineEdit(screen.get());
        layout->addWidget(field);
        screen->setFocusPolicy(Qt::StrongFocus);
        screen->resize(300, 200);
        screen->show();
        // The window must be on screen before keys are sent, because they go to its native handle.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(screen.get()));
        screen->activateWindow();
        // The screen itself takes the focus, not the search field, whose keys would stay in the
        // field.
        screen->setFocus();
        wedge = std::make_unique<BarcodeWedge>(screen.get(), [this](const QString& code) { scans.append(code); });
        wedge->setClock([this] { return nowUs; });
    }

    // Types keys into the window, the given microseconds apart.
    void type(const QString& keys, qint64 gapUs)
    {
        // The gap is added before each key, the first one included, so it also separates this
        // burst from the previous one.
        for (QChar c : keys) {
            nowUs += gapUs;
            QTest::keyClick(screen->windowHandle(), c.toLatin1());
        }
    }
    void enter(qint64 gapUs = 20000, Qt::Key key = Qt::Key_Return)
    {
        nowUs += gapUs;
        QTest::keyClick(screen->windowHandle(), key);
    }

    // Members are destroyed in reverse order, so the wedge goes before the screen it was given.
    // The field belongs to the screen through its Qt parent.
    std::unique_ptr<QWidget> screen;
    QLineEdit* field = nullptr;
    std::unique_ptr<BarcodeWedge> wedge;
    QStringList scans;
    qint64 nowUs = 1'000'000;
};

TEST_F(WedgeTest, ScannerBurstBecomesOneCode)
{
    type("12345678", 20000);
    enter();
    EXPECT_EQ(scans, QStringList{"12345678"});
    // The keypad's Enter ends a code too.
    type("4006381", 20000);
    enter(20000, Qt::Key_Enter);
    EXPECT_EQ(scans.last(), "4006381");
}

TEST_F(WedgeTest, GapsAndShortCodes)
{
    struct Case {
        const char* name;
        std::vector<std::pair<QString, qint64>> bursts;  // keys and the gap before each
        qint64 enterGap;
        QStringList expected;
    };
    // Times are in microseconds. A gap of 60000 still joins two keys, while 61000 before Enter
    // drops the code. In the first case the 100000 before "5" discards "1234", and "5" with "678"
    // gives "5678". Four characters are reported, three are not.
    const Case cases[] = {
        {"pause_restarts_code", {{"1234", 20000}, {"5", 100000}, {"678", 20000}}, 20000, {"5678"}},
        {"short_code_ignored", {{"123", 20000}}, 20000, {}},
        {"late_enter_empties_first", {{"12345678", 20000}}, 61000, {}},
        {"exactly_sixty_ms_still_one_code", {{"1234", 60000}}, 60000, {"1234"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        scans.clear();
        // One second of silence, so that keys left over from the previous case are too old to join
        // this one.
        nowUs += 1'000'000;
        for (const auto& [keys, gap] : c.bursts)
            type(keys, gap);
        enter(c.enterGap);
        EXPECT_EQ(scans, c.expected);
    }
}

TEST_F(WedgeTest, TextFieldKeepsItsKeysAndModifiersAddNothing)
{
    field->setFocus();
    ASSERT_TRUE(field->hasFocus());
    // Eight digits 5 ms apart would pass as a scan if the screen had the focus.
    type("98765432", 5000);
    enter(5000);
    EXPECT_TRUE(scans.isEmpty());
    EXPECT_EQ(field->text(), "98765432");

    screen->setFocus();
    nowUs += 1'000'000;
    for (Qt::Key key : {Qt::Key_Shift, Qt::Key_Control, Qt::Key_F5, Qt::Key_Left, Qt::Key_Tab}) {
        nowUs += 10000;
        QTest::keyClick(screen->windowHandle(), key);
    }
    type("123", 10000);
    enter(10000);
    EXPECT_TRUE(scans.isEmpty());
}

TEST_F(WedgeTest, RepeatsAreIgnoredAndAModalDialogBlocksScans)
{
    nowUs += 10000;
    QTest::keyPress(screen->windowHandle(), Qt::Key_1);
    for (int i = 0; i < 5; ++i) {
        nowUs += 10000;
        // The key is still held down, and the last argument marks the event as an auto-repeat. If
        // the five repeats counted, the code would be "111111234" instead of "1234".
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_1, Qt::NoModifier, QStringLiteral("1"), true);
        QCoreApplication::sendEvent(screen->windowHandle(), &repeat);
    }
    type("234", 10000);
    enter(10000);
    EXPECT_EQ(scans, QStringList{"1234"});

    QDialog dialog(screen.get());
    dialog.setModal(true);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    scans.clear();
    nowUs += 1'000'000;
    // Long and fast enough to be a code, and ended by Return, so only the open dialog keeps it
    // from being reported.
    for (QChar c : QStringLiteral("55556666")) {
        nowUs += 10000;
        QTest::keyClick(dialog.windowHandle(), c.toLatin1());
    }
    nowUs += 10000;
    QTest::keyClick(dialog.windowHandle(), Qt::Key_Return);
    EXPECT_TRUE(scans.isEmpty());
}

} // namespace
} // namespace pos
