/*
 * Drives two pressable controls with mouse, keyboard, hover and accessibility actions, and checks
 * what they run and what state they show. For the first control the tap handler is the master
 * switch: without one it is disabled, offers no long press and drops its press and hover state.
 * Focusability is a second switch that opens it to keys and hover. The last test covers the other
 * control, whose state is seen through the paint callback it is built with.
 */
#include "t1_ui/pos/t1_pos_pressable.h"

#include "support/ui_test_support.h"
#include "t1_ui/navigation/t1_pressable.h"

#include <QSignalSpy>
#include <QAccessibleInterface>
#include <QApplication>
#include <QKeyEvent>
#include <QTest>

using namespace t1ui;
using namespace t1ui::test;

namespace {

TEST(PosPressable, TapAndLongPress)
{
    Host host;
    int taps = 0, holds = 0;
    auto* p = host.add(new T1PosPressable);
    p->setFixedSize(80, 48);
    p->setOnTap([&] { ++taps; });
    p->setOnLongPress([&] { ++holds; });
    QTest::mouseClick(p, Qt::LeftButton);
    EXPECT_EQ(taps, 1);
    EXPECT_TRUE(longPress(p));
    EXPECT_EQ(holds, 1);
    EXPECT_EQ(taps, 1); // the release after a long press runs no tap
    // The release that longPress sends must still end the press, even though it runs no tap.
    EXPECT_FALSE(p->pressState().pressed);
}

TEST(PosPressable, AssistiveToolsPressAndLongPress)
{
    Host host;
    int taps = 0, holds = 0;
    auto* p = host.add(new T1PosPressable);
    p->setOnTap([&] { ++taps; });
    p->setOnLongPress([&] { ++holds; });
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(p);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(a->actionInterface(), nullptr);
    // The order of the names matters here, since the two lists are compared element by element.
    EXPECT_EQ(a->actionInterface()->actionNames(),
              (QStringList{QAccessibleActionInterface::pressAction(), QStringLiteral("longPress")}));
    a->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    a->actionInterface()->doAction(QStringLiteral("longPress"));
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(holds, 1);
    // The long press handler is still set, yet both actions must go: neither is offered without a
    // tap.
    p->setOnTap({});
    EXPECT_TRUE(a->actionInterface()->actionNames().isEmpty());
}

TEST(PosPressable, DisabledWithoutTapIgnoresEverything)
{
    Host host;
    int holds = 0;
    auto* p = host.add(new T1PosPressable);
    p->setFixedSize(80, 48);
    p->setFocusable(true);
    p->setOnLongPress([&] { ++holds; }); // only offered with a tap
    // No handler for a tap was ever set, so the control is disabled, and that outweighs
    // setFocusable(true) for both focus and cursor.
    EXPECT_FALSE(p->isEnabled());
    EXPECT_EQ(p->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(p->cursor().shape(), Qt::ArrowCursor);
    QTest::mousePress(p, Qt::LeftButton);
    // Checked between press and release, because after the release an unpressed state would prove
    // nothing.
    EXPECT_EQ(p->pressState(), T1PressState{});
    QTest::mouseRelease(p, Qt::LeftButton);
    EXPECT_TRUE(state(p).disabled);
    EXPECT_EQ(holds, 0);
}

TEST(PosPressable, RemovingTheTapWhilePressedDrawsItUnpressed)
{
    Host host;
    auto* p = host.add(new T1PosPressable);
    p->setFixedSize(80, 48);
    p->setFocusable(true);
    p->setOnTap([] {});
    hover(p, true);
    QTest::mousePress(p, Qt::LeftButton);
    EXPECT_TRUE(p->pressState().pressed);
    EXPECT_TRUE(p->pressState().hovered);
    // The handler goes while the button is still down and the pointer still inside, so no release
    // or leave event is there to clear the state.
    p->setOnTap({});
    EXPECT_EQ(p->pressState(), T1PressState{});
    p->setOnTap([] {});
    // No new enter event was sent since the tap came back. A hover flag that was only masked while
    // disabled would show up again here.
    EXPECT_FALSE(p->pressState().hovered); // cleared, not merely hidden
}

TEST(PosPressable, KeysActivateAFocusableControl)
{
    Host host;
    int taps = 0;
    auto* p = host.add(new T1PosPressable);
    p->setFixedSize(80, 48);
    p->setFocusable(true);
    p->setOnTap([&] { ++taps; });
    EXPECT_EQ(p->focusPolicy(), Qt::TabFocus);
    key(p, Qt::Key_Return);
    // Enter on the keypad is a different key from Return and carries a modifier, so a check for
    // bare keys alone would miss it.
    key(p, Qt::Key_Enter, QString(), Qt::KeypadModifier);
    key(p, Qt::Key_Space);
    // The last argument marks the event as auto-repeat. It counts as a tap like the three presses
    // before it, which gives 4.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(p, &repeat);
    EXPECT_EQ(taps, 4);
    // A key the control has no use for must stay unaccepted, so that Qt can offer it to the parent
    // widgets.
    EXPECT_FALSE(keyAccepted(p, Qt::Key_A, QStringLiteral("a")));
}

TEST(PosPressable, NonFocusableShowsNoHoverOrFocus)
{
    Host host;
    auto* p = host.add(new T1PosPressable);
    p->setFixedSize(80, 48);
    p->setOnTap([] {});
    hover(p, true);
    EXPECT_FALSE(p->pressState().hovered);
    EXPECT_EQ(p->focusPolicy(), Qt::NoFocus);
    // Being out of the focus chain does not make it inert: a tap is set, so the pointing hand
    // stays.
    EXPECT_EQ(p->cursor().shape(), Qt::PointingHandCursor);
}

TEST(PosPressable, ReportsButtonLabelSelectedAndTooltip)
{
    Host host;
    auto* p = host.add(new T1PosPressable);
    p->setOnTap([] {});
    p->setLabel(QStringLiteral("Cash"));
    p->setSelected(true);
    p->setTip(QStringLiteral("Pay in cash"));
    EXPECT_EQ(role(p), QAccessible::Button);
    EXPECT_EQ(p->accessibleName(), QStringLiteral("Cash"));
    EXPECT_TRUE(state(p).selected);
    EXPECT_EQ(p->toolTip(), QStringLiteral("Pay in cash"));
}

TEST(Pressable, BuildsFromTapStateAndTakesFocus)
{
    Host host;
    int taps = 0;
    T1TapState seen;
    // The painter callback copies the state it is handed, so seen changes only when the control
    // paints. That is why the test calls repaint(), which paints at once, before it reads seen.
    auto* p = host.add(new T1Pressable([&](QPainter&, const T1Pressable&, const T1TapState& s) { seen = s; },
                                       [&] { ++taps; }));
    p->setPreferredSize(QSize(60, 24));
    EXPECT_EQ(p->focusPolicy(), Qt::TabFocus);
    hover(p, true);
    p->setFocus(Qt::TabFocusReason);
    p->repaint();
    EXPECT_TRUE(seen.hovered);
    EXPECT_TRUE(seen.focused);
    key(p, Qt::Key_Enter, QString(), Qt::KeypadModifier);
    EXPECT_EQ(taps, 1);
    p->setOnPressed({});
    p->repaint();
    // The pointer never left and nothing cleared the focus by hand, so taking the handler away
    // must be enough to paint both flags off.
    EXPECT_FALSE(seen.hovered);
    EXPECT_FALSE(seen.focused);
}

} // namespace
