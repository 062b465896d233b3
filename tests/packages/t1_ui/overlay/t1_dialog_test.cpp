/*
 * Opens dialogs over a host window and checks their tone, the ways they close, and how their
 * height follows the body. The dialogs are marked as not shown on screen before show(), yet still
 * go through layout, so visibility and sizes can be read once events have been processed.
 * TallDialog holds the setup shared by the two height tests.
 */
#include "t1_ui/overlay/t1_dialog.h"

#include "support/ui_test_support.h"
#include "t1_ui/components/t1_button.h"
#include "t1_ui/t1_keys.h"

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <memory>

using namespace t1ui;
using namespace t1ui::test;

namespace {

TEST(Dialog, ToneFromToneThenDestructive)
{
    struct Case {
        std::optional<T1ToneName> tone;
        bool destructive;
        T1ToneName expected;
    };
    // A tone that was set wins even over destructive, as the last case shows; destructive only
    // decides between bad and info when there is none.
    const Case cases[] = {{std::nullopt, false, T1ToneName::info},
                          {std::nullopt, true, T1ToneName::bad},
                          {T1ToneName::ok, true, T1ToneName::ok}};
    for (const Case& c : cases) {
        T1Dialog d(QStringLiteral("t"));
        d.setTone(c.tone);
        d.setDestructive(c.destructive);
        EXPECT_EQ(d.tone(), c.expected);
    }
    EXPECT_EQ(T1Dialog::maxWidth(T1DialogSize::sm), 420);
    EXPECT_EQ(T1Dialog::maxWidth(T1DialogSize::md), 560);
    EXPECT_EQ(T1Dialog::maxWidth(T1DialogSize::lg), 760);
}

TEST(Dialog, EscapeAndCloseButtonCloseUnlessTheGuardRefuses)
{
    Host host(T1Mode::light, false);
    host.place(new QWidget, QSize(600, 400));
    // Declared after host, the dialog on the stack is destroyed before the window it was given as
    // parent.
    T1Dialog d(QStringLiteral("Delete?"), host.window());
    d.setAttribute(Qt::WA_DontShowOnScreen);
    d.setShowClose(true);
    bool allow = false;
    // The guard reads allow by reference, so changing the variable later changes its answer
    // without installing it again.
    d.setCloseGuard([&] { return allow; });
    d.show();
    QApplication::processEvents();
    key(&d, Qt::Key_Escape);
    EXPECT_TRUE(d.isVisible()); // refused
    allow = true;
    auto* close = find<T1Button>(&d, QLatin1String(keys::DialogClose));
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->accessibleName(), QStringLiteral("Close"));
    EXPECT_EQ(close->toolTip(), QStringLiteral("Close"));
    QTest::mouseClick(close, Qt::LeftButton);
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.result(), QDialog::Rejected);

    // Closing only hid the dialog, so the same object can be shown again; the guard is still in
    // place and now agrees.
    d.show();
    key(&d, Qt::Key_Escape);
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(role(&d), QAccessible::Dialog);
    EXPECT_EQ(d.accessibleName(), QStringLiteral("Delete?"));
}

TEST(Dialog, WithoutBodyOrActionsShowsTheHeaderAndASpace)
{
    Host host;
    host.place(new QWidget, QSize(600, 400));
    T1Dialog d(QStringLiteral("عنوان"), host.window());
    d.setAttribute(Qt::WA_DontShowOnScreen);
    d.setShowClose(false);
    d.show();
    QApplication::processEvents();
    // Asked only after show(), because the children of a hidden window count as invisible whatever
    // their own setting.
    EXPECT_EQ(d.closeButton()->isVisible(), false);
    EXPECT_EQ(d.body(), nullptr);
    const auto buttons = d.findChildren<T1Button*>();
    // findChildren() also returns hidden widgets, so the close button is counted although it isn't
    // shown.
    EXPECT_EQ(buttons.size(), 1); // only the hidden close button
    auto* ok = new T1Button(QStringLiteral("موافق"), [&] { d.accept(); });
    ok->setObjectName(QStringLiteral("ok"));
    d.setActions({ok});
    QTest::mouseClick(find<T1Button>(&d, QStringLiteral("ok")), Qt::LeftButton);
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_LE(d.frame()->width(), 560);
}

QScrollArea* scrollOf(const T1Dialog& d)
{
    // Searching direct children only keeps a scroll area inside the body from being taken for the
    // dialog's own.
    return d.frame()->findChild<QScrollArea*>(QString(), Qt::FindDirectChildrenOnly);
}

// A dialog with a body of the given height and one action, shown over a
// window of the given height.
struct TallDialog {
    TallDialog(int bodyHeight, int windowHeight)
    {
        host.place(new QWidget, QSize(600, windowHeight));
        dialog = std::make_unique<T1Dialog>(QStringLiteral("Approve"), host.window());
        dialog->setAttribute(Qt::WA_DontShowOnScreen);
        body = new QWidget;
        // The minimum height makes the dialog either find the room or scroll.
        body->setMinimumSize(200, bodyHeight);
        dialog->setBody(body);
        dialog->setActions({new T1Button(QStringLiteral("OK"), [] {})});
        dialog->show();
        QApplication::processEvents();
    }
    // A scroll bar has a range above 0 only when the content is taller than the view.
    bool scrolls() const { return scrollOf(*dialog)->verticalScrollBar()->maximum() > 0; }

    // Members are destroyed in reverse order, so host has to stay above dialog: the dialog then
    // goes before the window it opened over.
    Host host{T1Mode::light, false};
    std::unique_ptr<T1Dialog> dialog;
    QWidget* body = nullptr;
};

TEST(Dialog, ContentScrollsOnlyWhenTheWindowHasNoRoomForIt)
{
    struct Case {
        const char* name;
        int body;
        int window;
        bool scrolls;
    };
    // A body of 520 fits a window of 900 with the header and the action; 1400 can't fit into 700.
    const Case cases[] = {{"short", 40, 900, false},
                          {"a keypad's height", 520, 900, false},
                          {"taller than the window", 1400, 700, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TallDialog d(c.body, c.window);
        EXPECT_EQ(d.scrolls(), c.scrolls);
        EXPECT_LE(d.dialog->height(), c.window) << "the dialog stays inside the window it opens over";
        EXPECT_TRUE(d.body->isVisible());
        if (!c.scrolls) {
            EXPECT_GE(d.body->height(), c.body);
        }
    }
}

TEST(Dialog, GrowsWithItsBodyAfterShowing)
{
    TallDialog d(200, 900);
    ASSERT_FALSE(d.scrolls());
    // The body's minimum then rises from 200 to 560, which is where the expected growth of 360
    // comes from. The window of 900 leaves room for it, so no scrolling may start.
    const int before = d.dialog->height();
    // What shows later (an error line under a keypad) makes the body taller.
    d.body->setMinimumHeight(560);
    // The layouts pass the change up over a few turns of the loop.
    EXPECT_TRUE(QTest::qWaitFor([&] { return d.dialog->height() >= before + 360; }, 10000));
    EXPECT_FALSE(d.scrolls());
    EXPECT_GE(d.body->height(), 560);
}

} // namespace
