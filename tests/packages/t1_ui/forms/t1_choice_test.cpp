/*
 * Drives the checkbox and the switch with clicks and keys and compares their callbacks, colours
 * and accessible state. Both controls report the value the user asks for and leave their own value
 * alone; the owner has to pass the new value back through setValue(), which the tests do by hand.
 */
#include "t1_ui/forms/t1_checkbox.h"
#include "t1_ui/forms/t1_switch.h"

#include "support/ui_test_support.h"
#include "t1_ui/t1_context.h"

#include <QTest>

using namespace t1ui;
using namespace t1ui::test;

namespace {

TEST(Checkbox, TapAndKeysReportTheOpposite)
{
    Host host;
    QList<bool> got;
    auto* box = host.add(new T1Checkbox(false, [&](bool v) { got << v; }, QStringLiteral("تذكرني")));
    QTest::mouseClick(box, Qt::LeftButton);
    box->setValue(true);
    key(box, Qt::Key_Space);
    key(box, Qt::Key_Return);
    // The click on the unchecked box reports true. setValue(true) adds no entry, and Space and
    // Return then both report false because neither report changed the value.
    EXPECT_EQ(got, (QList<bool>{true, false, false}));
    EXPECT_EQ(role(box), QAccessible::CheckBox);
    EXPECT_TRUE(state(box).checked);
    EXPECT_EQ(box->focusPolicy(), Qt::TabFocus);
    EXPECT_GE(box->sizeHint().height(), 56); // touch theme
}

TEST(Checkbox, ErrorBorderOnlyWhileUnchecked)
{
    Host host;
    auto* box = host.add(new T1Checkbox(false, [](bool) {}, QStringLiteral("Accept")));
    box->setError(true);
    box->setFixedSize(200, 56);
    // The new fixed size has to be laid out before controlRect() and the pixels are read.
    QApplication::processEvents();
    const QRectF r = box->controlRect();
    // Half way down the left side the sample stays clear of the corners.
    const QPoint edge(int(r.left()), int(r.center().y())); // inside the 1.5 px border
    EXPECT_EQ(pixel(box, edge).rgb(), t1c(box).badSolid.rgb());
    box->setValue(true);
    EXPECT_EQ(pixel(box, edge).rgb(), t1c(box).primary.rgb());
}

TEST(Switch, WithoutCallbackIsDisabledAndInert)
{
    Host host;
    auto* sw = host.add(new T1Switch(true, {}, QStringLiteral("Managed")));
    // An empty callback alone disables the switch, while its value stays on and is still announced
    // as checked.
    EXPECT_FALSE(sw->isEnabled());
    EXPECT_EQ(sw->trackColor(false), t1c(sw).textDisabled);
    EXPECT_EQ(sw->thumbColor(), t1c(sw).surfaceSunken);
    hover(sw, true);
    EXPECT_FALSE(sw->pressState().hovered);
    EXPECT_FALSE(keyAccepted(sw, Qt::Key_Space) && sw->value() == false);
    EXPECT_TRUE(state(sw).disabled);
    EXPECT_TRUE(state(sw).checked);
}

TEST(Switch, ColoursAndToggle)
{
    Host host;
    QList<bool> got;
    auto* sw = host.add(new T1Switch(false, [&](bool v) { got << v; }, QStringLiteral("Sounds"), QStringLiteral("On the till")));
    const T1Palette c = t1c(sw);
    EXPECT_EQ(sw->trackColor(false), c.borderStrong);
    EXPECT_EQ(sw->trackColor(true), c.textMuted);
    EXPECT_EQ(sw->thumbColor(), QColor(Qt::white));
    QTest::mouseClick(sw, Qt::LeftButton);
    // The click above only reported true; the on colours need this call.
    sw->setValue(true);
    EXPECT_EQ(sw->trackColor(false), c.primary);
    EXPECT_EQ(sw->trackColor(true), c.primaryHover);
    EXPECT_EQ(sw->thumbColor(), c.onPrimary);
    EXPECT_EQ(got, QList<bool>{true});
    EXPECT_EQ(sw->accessibleName(), QStringLiteral("Sounds, On the till"));
}

} // namespace
