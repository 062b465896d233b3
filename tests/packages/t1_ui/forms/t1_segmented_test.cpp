/*
 * Exercises the segmented control through arrow keys, clicks and the accessibility interface. A
 * choice is only reported through the callback, so each test records what arrives there, while the
 * selected segment stays the one given at construction. The last two tests depend on order: they
 * ask for an accessible interface first and change the role afterwards, as happens when a screen
 * reader is already running.
 */
#include "t1_ui/forms/t1_segmented.h"

#include "support/ui_test_support.h"
#include "t1_ui/foundation/t1_accessible.h"
#include "t1_ui/pos/t1_pos_pressable.h"
#include "t1_ui/t1_keys.h"

#include <QAccessible>
#include <QTest>

using namespace t1ui;
using namespace t1ui::test;

namespace {

// Each value equals its position, so the tests can use the same number for a value, a key suffix
// and segmentAt().
QList<T1Segment> three()
{
    return {{0, QStringLiteral("A")}, {1, QStringLiteral("B")}, {2, QStringLiteral("C")}};
}

TEST(Segmented, ArrowsMoveOnScreen)
{
    struct Case {
        const char* name;
        bool rtl;
        QVariant value;
        int key;
        std::optional<int> chosen;
    };
    // Right means right on the screen: from the middle it reaches value 0 in right-to-left and
    // value 2 in left-to-right. At either end nothing wraps round. The value 9 matches no segment,
    // and Right then starts at the first.
    const Case cases[] = {
        {"rtl_right_from_middle_is_first", true, 1, Qt::Key_Right, 0},
        {"rtl_left_from_middle_is_last", true, 1, Qt::Key_Left, 2},
        {"ltr_right_from_middle_is_last", false, 1, Qt::Key_Right, 2},
        {"ltr_left_on_first_does_nothing", false, 0, Qt::Key_Left, std::nullopt},
        {"ltr_right_on_last_does_nothing", false, 2, Qt::Key_Right, std::nullopt},
        {"none_selected_right_is_first", false, 9, Qt::Key_Right, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Host host(T1Mode::light, c.rtl);
        // An empty optional tells "no callback" apart from a choice of value 0.
        std::optional<int> chosen;
        auto* seg = host.add(new T1Segmented(c.value, three(), [&](const QVariant& v) { chosen = v.toInt(); }));
        EXPECT_TRUE(keyAccepted(seg, c.key)); // handled even when nothing moves
        EXPECT_EQ(chosen, c.chosen);
    }
}

TEST(Segmented, TapsChooseOnlyAnotherSegment)
{
    Host host(T1Mode::light, false);
    QList<int> chosen;
    auto* seg = host.add(new T1Segmented(1, three(), [&](const QVariant& v) { chosen << v.toInt(); }));
    QTest::mouseClick(find<T1PosPressable>(seg, QLatin1String(keys::SegmentPrefix) + QLatin1Char('1')), Qt::LeftButton);
    QTest::mouseClick(find<T1PosPressable>(seg, QLatin1String(keys::SegmentPrefix) + QLatin1Char('2')), Qt::LeftButton);
    // The click on segment 1, which is already chosen, reports nothing; only the click on segment
    // 2 does.
    EXPECT_EQ(chosen, QList<int>{2});
    EXPECT_TRUE(state(seg->segmentAt(1)).selected);
    // The chosen segment ignores the tap yet is not a disabled one.
    EXPECT_TRUE(seg->segmentAt(1)->isEnabled());
    EXPECT_FALSE(state(seg->segmentAt(2)).selected);
    // Up is left unhandled so that a parent can still use it.
    EXPECT_FALSE(keyAccepted(seg, Qt::Key_Up));
    EXPECT_EQ(seg->focusPolicy(), Qt::StrongFocus);
    EXPECT_EQ(seg->segmentAt(2)->cursor().shape(), Qt::PointingHandCursor);
}

TEST(Segmented, ExpandSharesTheWidth)
{
    Host host(T1Mode::light, false);
    auto* seg = new T1Segmented(0, three(), [](const QVariant&) {}, 48, true);
    host.place(seg, QSize(400, 100));
    const int w0 = seg->segmentAt(0)->width();
    // A width of 400 doesn't divide evenly by three, so the segments may differ by a pixel.
    EXPECT_NEAR(seg->segmentAt(1)->width(), w0, 1);
    EXPECT_NEAR(seg->segmentAt(2)->width(), w0, 1);
    EXPECT_EQ(seg->segmentAt(0)->height(), 40);
    EXPECT_GT(w0, 100);
}

// A reader may have asked for the segments before the control became one
// choice (a screen reader running while it was made): it hears radio
// buttons, checked when chosen, all the same.
TEST(Segmented, ASingleChoiceIsHeardAsRadioButtonsByAReaderThatAskedBefore)
{
    Host host(T1Mode::light, false);
    auto* seg = host.add(new T1Segmented(1, three(), [](const QVariant&) {}));
    // This query is the point of the test: Qt creates the interface on the first request and keeps
    // it for the object, so the role change below meets one that already exists.
    for (int i = 0; i < 3; ++i)
        ASSERT_NE(QAccessible::queryAccessibleInterface(seg->segmentAt(i)), nullptr);
    seg->setSingleChoice(true);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(seg->segmentAt(i));
        EXPECT_EQ(iface->role(), QAccessible::RadioButton);
        EXPECT_EQ(iface->text(QAccessible::Name), three()[i].label);
        EXPECT_TRUE(iface->state().checkable);
        EXPECT_EQ(bool(iface->state().checked), i == 1);
    }
    EXPECT_EQ(QAccessible::queryAccessibleInterface(seg)->role(), QAccessible::Grouping);
    // Leaving single choice has to give the plain button role back to the same segments.
    seg->setSingleChoice(false);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(seg->segmentAt(0))->role(), QAccessible::Button);
}

// A pressable given another role once a reader knew it (a menu's row made
// a menu item) is still pressed through the reader.
TEST(Segmented, APressableGivenAnotherRoleLaterIsStillPressedByAReader)
{
    Host host(T1Mode::light, false);
    // No segment has the value -1, so it can't pass for a choice.
    int chosen = -1;
    auto* seg = host.add(new T1Segmented(0, three(), [&](const QVariant& v) { chosen = v.toInt(); }));
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(seg->segmentAt(2));
    ASSERT_NE(iface, nullptr);
    T1A11y::set(seg->segmentAt(2), QAccessible::MenuItem, QStringLiteral("C"));
    // The pointer fetched before the role change is used on purpose, as a reader would hold on to
    // it.
    ASSERT_NE(iface->actionInterface(), nullptr);
    EXPECT_TRUE(iface->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    // The press has to take the same path as a click and reach the callback with value 2.
    iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(chosen, 2);
}

} // namespace
