/*
 * Pins the dot measurements of the logo and the app icon at chosen sizes, and checks that each is
 * announced as one label in the language of its host.
 */
#include "t1_ui/navigation/t1_logo.h"
#include "t1_ui/navigation/t1_app_icon.h"

#include "support/ui_test_support.h"

using namespace t1ui;
using namespace t1ui::test;

namespace {

TEST(Logo, DotSizesAreRoundedMultiplesOfTheSize)
{
    struct Case {
        qreal size;
        bool arabic;
        int diameter, raise, gap;
    };
    // From size 32 to 8 the Latin raise goes from 5 to 1 and the gap from 6 to 2, both rounded
    // quarters. The diameter would fall from 8 to 2, but 3 is expected, so it has a lower limit.
    const Case cases[] = {{32, true, 7, 6, 5}, {32, false, 8, 5, 6}, {8, false, 3, 1, 2}};
    for (const Case& c : cases) {
        const T1Logo::Dot d = T1Logo::dotFor(c.size, c.arabic);
        EXPECT_EQ(d.diameter, c.diameter);
        EXPECT_EQ(d.raise, c.raise);
        EXPECT_EQ(d.gap, c.gap);
    }
    EXPECT_EQ(T1AppIcon::dotFor(10), 3);
    EXPECT_EQ(T1AppIcon::gapFor(10), 2);
    EXPECT_EQ(T1AppIcon::dotFor(100), 9);
}

TEST(Logo, ReadAsOneLabelInTheUiLanguage)
{
    Host ar(T1Mode::light, true);
    auto* logo = ar.add(new T1Logo(24));
    auto* icon = ar.add(new T1AppIcon(48));
    EXPECT_TRUE(logo->isArabic());
    EXPECT_EQ(logo->accessibleName(), QStringLiteral("تافلو ون"));
    EXPECT_EQ(icon->accessibleName(), QStringLiteral("تافلو ون — نقاط البيع"));
    EXPECT_EQ(role(icon), QAccessible::Graphic);
    // The Arabic host is still alive here, so the names have to follow each control's own host.
    Host en(T1Mode::dark, false);
    auto* latin = en.add(new T1Logo(24));
    EXPECT_EQ(latin->accessibleName(), QStringLiteral("Tavlo One"));
    EXPECT_EQ(en.add(new T1AppIcon(48))->accessibleName(), QStringLiteral("Tavlo One POS"));
}

} // namespace
