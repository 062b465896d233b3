/*
 * Puts buttons into a Host window, drives them with simulated mouse and key events, and checks the
 * state they report, the taps they count and the size they ask for. One interaction test walks a
 * single button through its states in order, so each step there builds on the hover, focus or
 * callback left by the step before. Colours and metrics are checked as plain tables instead:
 * colorsFor takes the variant and state as arguments, so no button has to be brought into a state
 * to learn its look.
 */
#include "t1_ui/components/t1_button.h"

#include "support/ui_test_support.h"
#include "t1_ui/t1_context.h"

#include <QSignalSpy>
#include <QTest>

using namespace t1ui;
using namespace t1ui::test;

namespace {

TEST(Button, StateFollowsPrecedence)
{
    Host host;
    int taps = 0;
    auto* b = host.add(new T1Button(QStringLiteral("Pay"), [&] { ++taps; }));
    b->clearFocus(); // the window gave its first Tab stop focus
    EXPECT_EQ(b->state(), T1ButtonState::idle);
    hover(b, true);
    EXPECT_EQ(b->state(), T1ButtonState::hover);
    b->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(b->state(), T1ButtonState::focus); // focus wins over hover
    // The button is still hovered and focused here, so this shows that pressed wins over both.
    QTest::mousePress(b, Qt::LeftButton);
    EXPECT_EQ(b->state(), T1ButtonState::pressed);
    QTest::mouseRelease(b, Qt::LeftButton);
    EXPECT_EQ(taps, 1);
    // Loading wins although focus is still set. It is switched off again before the callback is
    // removed, so the disabled check below does not depend on which of the two would win.
    b->setLoading(true);
    EXPECT_EQ(b->state(), T1ButtonState::loading);
    b->setLoading(false);
    // An empty callback is what disables the button: both its own state and the widget's enabled
    // flag follow.
    b->setOnPressed({});
    EXPECT_EQ(b->state(), T1ButtonState::disabled);
    EXPECT_FALSE(b->isEnabled());
}

TEST(Button, ColoursByVariantAndState)
{
    Host host;
    QWidget* ctx = host.window();
    const T1Palette c = t1c(ctx);
    const QColor none = Qt::transparent;
    struct Case {
        T1ButtonVariant variant;
        T1ButtonState state;
        QColor fill, border, content;
        bool underline;
    };
    // Fill, border and content in that order, with transparent meaning that nothing is drawn
    // there. Danger has no hover colour of its own in this table: it is badSolid moved 12% towards
    // black. Disabled drops the variant's own colours, and only secondary and outline keep a
    // border.
    const Case cases[] = {
        {T1ButtonVariant::primary, T1ButtonState::idle, c.primary, none, c.onPrimary, false},
        {T1ButtonVariant::primary, T1ButtonState::hover, c.primaryHover, none, c.onPrimary, false},
        {T1ButtonVariant::primary, T1ButtonState::pressed, c.primaryPressed, none, c.onPrimary, false},
        {T1ButtonVariant::secondary, T1ButtonState::hover, c.surfaceHover, c.borderStrong, c.text, false},
        {T1ButtonVariant::outline, T1ButtonState::focus, none, c.accent, c.accentText, false}, // idle look
        {T1ButtonVariant::ghost, T1ButtonState::pressed, c.border, none, c.text, false},
        {T1ButtonVariant::danger, T1ButtonState::loading, c.badSolid, none, Qt::white, false}, // keeps its fill
        {T1ButtonVariant::danger, T1ButtonState::hover, lerpColor(c.badSolid, Qt::black, 0.12), none, Qt::white, false},
        {T1ButtonVariant::accent, T1ButtonState::pressed, c.accentHover, none, c.onAccent, false},
        {T1ButtonVariant::link, T1ButtonState::pressed, none, none, c.text, true},
        {T1ButtonVariant::link, T1ButtonState::disabled, none, none, c.textDisabled, false},
        {T1ButtonVariant::secondary, T1ButtonState::disabled, c.surfaceSunken, c.border, c.textDisabled, false},
        {T1ButtonVariant::outline, T1ButtonState::disabled, none, c.border, c.textDisabled, false},
        {T1ButtonVariant::primary, T1ButtonState::disabled, c.surfaceSunken, none, c.textDisabled, false},
    };
    for (const Case& k : cases) {
        // Packs the failing pair into one number, variant times ten plus state, so variant 2 with
        // state 3 reads 23. It stays unambiguous while state values are below ten.
        SCOPED_TRACE(int(k.variant) * 10 + int(k.state));
        const T1ButtonColors got = T1Button::colorsFor(ctx, k.variant, k.state);
        EXPECT_EQ(got.fill, k.fill);
        EXPECT_EQ(got.border, k.border);
        EXPECT_EQ(got.content, k.content);
        EXPECT_EQ(got.underline, k.underline);
    }
}

TEST(Button, LoadingDangerIgnoresTapsAndKeys)
{
    Host host;
    int taps = 0;
    auto* b = host.add(new T1Button(QStringLiteral("Delete"), [&] { ++taps; }, T1ButtonVariant::danger));
    b->setIcon(0xE92E);
    // The callback stays set, so it is loading alone that must swallow the click and both keys.
    b->setLoading(true);
    QTest::mouseClick(b, Qt::LeftButton);
    key(b, Qt::Key_Return);
    key(b, Qt::Key_Space);
    EXPECT_EQ(taps, 0);
    // Uses the button's live variant and state, which ties the loading row of the colour table to
    // a real widget.
    EXPECT_EQ(T1Button::colorsFor(b, b->variant(), b->state()).fill, t1c(b).badSolid);
    EXPECT_EQ(b->cursor().shape(), Qt::ArrowCursor);
}

TEST(Button, KeysRunTheActionButNotTheKeypadEnter)
{
    Host host;
    int taps = 0;
    auto* b = host.add(new T1Button(QStringLiteral("OK"), [&] { ++taps; }));
    b->setObjectName(QStringLiteral("dialog-ok"));
    ASSERT_EQ(find<T1Button>(host.window(), QStringLiteral("dialog-ok")), b);
    key(b, Qt::Key_Return);
    key(b, Qt::Key_Space);
    // Qt reports the keypad's Enter as a key code of its own, apart from Return. It must not
    // count, so two taps remain from three key presses.
    key(b, Qt::Key_Enter, QString(), Qt::KeypadModifier);
    EXPECT_EQ(taps, 2);
    // Masked because a focus policy can hold other bits too, such as focus by click.
    EXPECT_EQ(b->focusPolicy() & Qt::TabFocus, Qt::TabFocus);
    EXPECT_EQ(b->cursor().shape(), Qt::PointingHandCursor);
}

TEST(Button, IconOnlyPosIsASquareNamedByItsLabel)
{
    Host host;
    auto* b = host.add(new T1Button(QStringLiteral("إغلاق"), [] {}, T1ButtonVariant::secondary, T1ButtonSize::pos));
    b->setIcon(0xE5CD);
    // With no text to draw, the width falls back to the height, 56 by 56 for the pos size, while
    // the label lives on as the accessible name.
    b->setIconOnly(true);
    EXPECT_EQ(b->sizeHint(), QSize(56, 56));
    EXPECT_EQ(b->cornerRadius(), 12);
    EXPECT_EQ(role(b), QAccessible::Button);
    EXPECT_EQ(b->accessibleName(), QStringLiteral("إغلاق"));
    // Size can change after construction, and radius and height must follow it: 12 becomes 8 and
    // 56 becomes 32.
    b->setSize(T1ButtonSize::sm);
    EXPECT_EQ(b->cornerRadius(), 8);
    EXPECT_EQ(b->sizeHint().height(), 32);
}

TEST(Button, SizesAndWidth)
{
    struct Case {
        T1ButtonSize size;
        T1ButtonMetrics m;
    };
    // The metrics are listed as height, font size, padding and icon size, the order in which they
    // are compared below.
    const Case cases[] = {{T1ButtonSize::sm, {32, 13, 12, 18}},
                          {T1ButtonSize::md, {40, 14, 16, 18}},
                          {T1ButtonSize::lg, {48, 15, 20, 20}},
                          {T1ButtonSize::pos, {56, 17, 24, 24}}};
    for (const Case& c : cases) {
        const T1ButtonMetrics m = T1ButtonMetrics::of(c.size);
        EXPECT_EQ(m.height, c.m.height);
        EXPECT_EQ(m.fontSize, c.m.fontSize);
        EXPECT_EQ(m.padding, c.m.padding);
        EXPECT_EQ(m.iconSize, c.m.iconSize);
    }
    Host host;
    auto* link = host.add(new T1Button(QStringLiteral("Forgot"), [] {}, T1ButtonVariant::link));
    auto* ghost = host.add(new T1Button(QStringLiteral("Forgot"), [] {}, T1ButtonVariant::ghost));
    // Both buttons have the same label, so the text width cancels out and only the padding on two
    // sides differs: 32 - 4 = 28.
    EXPECT_EQ(ghost->sizeHint().width() - link->sizeHint().width(), 2 * 16 - 2 * 2); // link padding is 2
}

TEST(Button, AutofocusTakesFocusWhenShown)
{
    Host host;
    auto* b = new T1Button(QStringLiteral("Go"), [] {});
    // Set before the button enters the host, so that the wish is known by the time it is shown.
    b->setAutofocus(true);
    host.add(b);
    host.window()->activateWindow();
    // Asks the window for its focus child, which Qt keeps even if the platform does not make the
    // window active.
    EXPECT_EQ(host.window()->focusWidget(), b);
}

TEST(Button, TooltipShowsWhenNotEmpty)
{
    Host host;
    auto* b = host.add(new T1Button(QStringLiteral("Close"), [] {}));
    b->setTooltip(QStringLiteral("Close the dialog"));
    EXPECT_EQ(b->toolTip(), QStringLiteral("Close the dialog"));
}

} // namespace
