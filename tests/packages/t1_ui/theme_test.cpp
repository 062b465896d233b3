/*
 * Pins down the values of the design system and the ways a widget gets at them. The first tests
 * read palettes, built themes, tokens, typography and status tones directly and compare them with
 * fixed numbers. The ThemeLookups tests then ask through a widget: one with no theme at all, one
 * below a root that carries a theme, and one under an application theme. An application theme is
 * shared by the whole process, so the test that installs it must also remove it, or the test of
 * the defaults could see it.
 */
#include "t1_ui/foundation/t1_theme.h"

#include "t1_ui/t1_context.h"

#include <QApplication>
#include <QSignalSpy>
#include <QWidget>

#include <gtest/gtest.h>

using namespace t1ui;

namespace {

// fromRgb ignores the alpha byte and gives an opaque colour, so six-digit values such as 0xF7F5F2
// can be compared with palette entries.
QColor hex(QRgb rgb)
{
    return QColor::fromRgb(rgb);
}

TEST(Palette, ThreeModesByTable)
{
    struct Case {
        int slot;
        QRgb light, dark, high;
    };
    const Case cases[] = {
        {1, 0xF7F5F2, 0x141110, 0x0B0908},  {8, 0x2B2320, 0xF3EEE8, 0xFFFFFF},  {12, 0x2B2320, 0xF3EEE8, 0xFFFFFF},
        {14, 0x40362F, 0xFFFFFF, 0xFFFFFF}, {15, 0x1C1714, 0xD9D1C7, 0xD9D1C7}, {16, 0xA8574A, 0xD08A78, 0xE59A86},
        {21, 0xA8574A, 0xD08A78, 0xFFD27A}, {32, 0x2E8A5A, 0x3FA36D, 0x3CA76C}, {58, 0xC69A48, 0xDDB466, 0xDDB466},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.slot);
        EXPECT_EQ(T1Palette::light().slot(c.slot), hex(c.light));
        EXPECT_EQ(T1Palette::dark().slot(c.slot), hex(c.dark));
        EXPECT_EQ(T1Palette::highContrast().slot(c.slot), hex(c.high));
    }
    // Alpha runs to 255: 0.28 x 255 = 71.4 gives 71, and 0.55 x 255 = 140.25 gives 140.
    EXPECT_EQ(T1Palette::light().selection, QColor(0xA8, 0x57, 0x4A, 71)); // 28 %
    EXPECT_EQ(T1Palette::dark().scrim, QColor(0, 0, 0, 140));              // 55 %
    // Slots run from 1 to 58. The numbers just outside give an invalid colour, not a neighbouring
    // slot's.
    EXPECT_FALSE(T1Palette::light().slot(0).isValid());
    EXPECT_FALSE(T1Palette::light().slot(59).isValid());
}

TEST(Palette, HighContrastDiffersFromDark)
{
    const T1Palette& d = T1Palette::dark();
    const T1Palette& h = T1Palette::highContrast();
    // Pointers to members let one loop compare the same role in both palettes. Only the roles
    // listed must differ; some slots are equal in both, such as 14, 15 and 58 in the table above.
    for (const QColor T1Palette::*role : {&T1Palette::bg, &T1Palette::surface, &T1Palette::border, &T1Palette::text,
                                           &T1Palette::accent, &T1Palette::focus})
        EXPECT_NE(d.*role, h.*role);
    EXPECT_EQ(h.accent, hex(0xE59A86));
    EXPECT_EQ(h.focus, hex(0xFFD27A));
    EXPECT_EQ(h.primary, h.primaryHover); // the white button does not change on hover
}

TEST(Theme, BuildPerMode)
{
    EXPECT_FALSE(T1Theme::build(T1Mode::light).dark);
    EXPECT_TRUE(T1Theme::build(T1Mode::dark).dark);
    EXPECT_TRUE(T1Theme::build(T1Mode::highContrast).dark);

    // All parts of the theme data must come from the one palette of the mode: tokens, QPalette,
    // status tones and text colours.
    const T1ThemeData d = T1Theme::build(T1Mode::dark);
    EXPECT_EQ(d.tokens.palette, T1Palette::dark());
    EXPECT_TRUE(d.tokens.touch);
    // A built theme is for touch, which raises the control height to 56; the defaults, without
    // touch, have 40.
    EXPECT_EQ(d.tokens.controlHeight(), 56);
    EXPECT_EQ(d.palette.color(QPalette::Window), T1Palette::dark().bg);
    EXPECT_EQ(d.palette.color(QPalette::Highlight), T1Palette::dark().selection);
    EXPECT_EQ(d.status, T1Status::fromPalette(T1Palette::dark()));
    EXPECT_EQ(d.type.body.color, T1Palette::dark().text);
}

TEST(Theme, FocusRingAndShadows)
{
    const T1Tokens dark = T1Theme::build(T1Mode::dark).tokens;
    // The ring has two layers, and the wider one reaches 4 - 2 = 2 beyond the narrower. In the
    // dark table above their colours are those of slot 21 and slot 1.
    const auto ring = dark.focusRing();
    EXPECT_EQ(ring[0].color, hex(0xD08A78));
    EXPECT_EQ(ring[0].spread, 4);
    EXPECT_EQ(ring[1].color, hex(0x141110));
    EXPECT_EQ(ring[1].spread, 2);

    const auto light = T1Tokens::defaults().shadow();
    // The parentheses around the braced value keep its commas from splitting the macro's
    // arguments. An alpha of 36 is about 14 %, and 77 about 30 %.
    EXPECT_EQ(light[0], (T1BoxShadow{QColor(0x2B, 0x23, 0x20, 36), {0, 12}, 32, 0}));
    EXPECT_EQ(dark.shadow()[1], (T1BoxShadow{QColor(0, 0, 0, 77), {0, 2}, 8, 0}));
}

TEST(Typography, ScaleAndFontOrder)
{
    const T1Typography ar = T1Typography::build(Qt::black);
    // Qt tries the families in list order, so the first one draws the characters that both fonts
    // contain.
    EXPECT_EQ(ar.body.families, (QStringList{QStringLiteral("IBM Plex Sans Arabic"), QStringLiteral("IBM Plex Sans")}));
    EXPECT_EQ(ar.display1.families.first(), QStringLiteral("Alexandria"));
    EXPECT_EQ(ar.display1.size, 56);
    EXPECT_EQ(ar.display1.weight, 300);
    // The spacing is a hundredth of the size, inwards: 56 x -0.01 = -0.56.
    EXPECT_DOUBLE_EQ(ar.display1.letterSpacing, -0.56);
    EXPECT_EQ(ar.mono.families, QStringList{QStringLiteral("IBM Plex Mono")});

    const T1Typography en = T1Typography::build(Qt::black, true);
    EXPECT_EQ(en.body.families.first(), QStringLiteral("IBM Plex Sans"));
    // Numbers use the tabular font whatever the order.
    for (const T1Typography* t : {&ar, &en}) {
        EXPECT_EQ(t->number.families.first(), QStringLiteral("IBM Plex Sans"));
        EXPECT_TRUE(t->number.tabular);
        EXPECT_TRUE(t->numberXl.tabular);
        EXPECT_EQ(t->numberXl.weight, 600);
    }
    const QFont f = ar.titleLg.font();
    // The size reaches QFont in pixels, not points, so the screen's DPI does not scale it.
    EXPECT_EQ(f.pixelSize(), 24);
    EXPECT_EQ(f.weight(), 600);
}

TEST(Tones, EqualityHashAndInterpolation)
{
    const T1Status light = T1Status::fromPalette(T1Palette::light());
    const T1Status dark = T1Status::fromPalette(T1Palette::dark());
    EXPECT_EQ(light.ok, (T1Tone{hex(0x24734A), hex(0xE7F3EC), hex(0xBFDFCB), hex(0x2E8A5A)}));
    EXPECT_EQ(light.tone(T1ToneName::plum).solid, hex(0x8D52A0));
    // The two tones come from separately built objects, so the hash has to depend on the colours
    // alone.
    EXPECT_EQ(qHash(light.bad), qHash(T1Status::fromPalette(T1Palette::light()).bad));
    EXPECT_NE(light.bad, dark.bad);
    EXPECT_EQ(T1Status::lerp(light, dark, 0.0), light);
    EXPECT_EQ(T1Status::lerp(light, dark, 1.0).warn.ink.rgb(), dark.warn.ink.rgb());
    // Tokens switch half-way instead of blending.
    const T1Tokens a = T1Tokens::defaults();
    const T1Tokens b = T1Theme::build(T1Mode::dark).tokens;
    EXPECT_EQ(T1Tokens::lerp(a, b, 0.49), a);
    // The middle already belongs to the new tokens: 0.49 still gives a, 0.5 gives b.
    EXPECT_EQ(T1Tokens::lerp(a, b, 0.5), b);
}

TEST(ThemeLookups, DefaultsOutsideTheTheme)
{
    // No theme is installed on this widget, so each lookup has to answer with the light defaults.
    // This needs a process without an application theme.
    QWidget bare;
    EXPECT_EQ(t1(&bare), T1Tokens::defaults());
    EXPECT_FALSE(t1(&bare).touch);
    EXPECT_EQ(t1(&bare).controlHeight(), 40);
    EXPECT_EQ(t1Type(&bare), T1Typography::build(T1Palette::light().text, false));
    EXPECT_EQ(t1Status(&bare), T1Status::fromPalette(T1Palette::light()));
}

TEST(ThemeLookups, SubtreeThemeChangesAndRepaints)
{
    QWidget root;
    QWidget child(&root);
    T1Theme* theme = T1Theme::installOn(&root, T1Mode::light);
    EXPECT_EQ(t1(&child).mode, T1Mode::light);
    EXPECT_TRUE(t1(&child).touch);

    QSignalSpy changed(theme, &T1Theme::changed);
    // One change of mode is announced exactly once, and by the time setMode returns the child's
    // lookup and its QPalette show the new mode.
    theme->setMode(T1Mode::highContrast, false);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(t1c(&child), T1Palette::highContrast());
    EXPECT_EQ(child.palette().color(QPalette::Window), T1Palette::highContrast().bg);
    // A second install on the same root returns the existing theme and only switches its mode, so
    // pointers to it and signal connections stay valid.
    EXPECT_EQ(T1Theme::installOn(&root, T1Mode::dark), theme); // one theme per subtree
    EXPECT_EQ(t1(&child).mode, T1Mode::dark);
}

TEST(ThemeLookups, ApplicationTheme)
{
    T1Theme* theme = T1Theme::installApp(T1Mode::dark, true);
    QWidget w;
    EXPECT_EQ(T1Theme::of(&w), theme);
    EXPECT_EQ(QApplication::palette().color(QPalette::Base), T1Palette::dark().surface);
    EXPECT_EQ(t1Type(&w).body.families.first(), QStringLiteral("IBM Plex Sans"));
    // This call has to change the existing theme, not add another: after the one delete below, no
    // application theme may be found.
    T1Theme::installApp(T1Mode::light, false);
    EXPECT_EQ(QApplication::palette().color(QPalette::Base), T1Palette::light().surface);
    delete theme; // leave the other tests without an application theme
    // Once deleted, the theme must also be forgotten by the lookup, which would otherwise return a
    // dangling pointer.
    EXPECT_EQ(T1Theme::of(&w), nullptr);
}

} // namespace
