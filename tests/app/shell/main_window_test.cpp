#include "pos_main.h"

#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <string>

namespace pos {
namespace {

std::string text(const QRect& r)
{
    return std::to_string(r.width()) + "x" + std::to_string(r.height()) + "+" + std::to_string(r.x()) + "+"
        + std::to_string(r.y());
}

// The main window opens at 1280 x 720, 10 pixels in from the corner of the
// screen's free area, where that fits; on a smaller screen it takes the
// free area, so nothing of it lies off the screen.
TEST(MainWindow, OpensAtItsSizeWhereItFitsAndOnTheScreenWhereItDoesNot)
{
    struct Case {
        const char* name;
        QRect available;
        QRect expected;
    };
    const Case cases[] = {
        {"large_screen", QRect(0, 0, 1920, 1080), QRect(10, 10, 1280, 720)},
        {"panel_at_the_top", QRect(0, 32, 1920, 1048), QRect(10, 42, 1280, 720)},
        {"second_screen", QRect(1920, 0, 1600, 900), QRect(1930, 10, 1280, 720)},
        {"room_for_the_size_and_the_margin", QRect(0, 0, 1290, 730), QRect(10, 10, 1280, 720)},
        {"room_for_the_size_only", QRect(0, 0, 1280, 720), QRect(0, 0, 1280, 720)},
        {"less_than_the_margin", QRect(0, 0, 1284, 726), QRect(4, 6, 1280, 720)},
        {"narrower", QRect(0, 0, 1024, 768), QRect(0, 0, 1024, 768)},
        {"lower", QRect(0, 0, 1366, 700), QRect(0, 0, 1366, 700)},
        {"small_second_screen", QRect(1920, 24, 1024, 744), QRect(1920, 24, 1024, 744)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(text(mainWindowGeometry(c.available)), text(c.expected));
    }
}

// On the screen the window is really shown on (this test's screen is
// smaller than 1280 x 720), the window with its frame takes the free area.
TEST(MainWindow, StaysOnASmallScreen)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect available = screen->availableGeometry();
    ASSERT_TRUE(available.width() < 1280 || available.height() < 720)
        << "the test screen is " << available.width() << "x" << available.height();
    QMainWindow window;
    placeMainWindow(window);
    window.show();
    // The maximised state reaches the platform window after the show.
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.frameGeometry() == available; }, 10000));
    EXPECT_EQ(text(window.frameGeometry()), text(available));
    EXPECT_TRUE(window.isMaximized());
}

} // namespace
} // namespace pos
