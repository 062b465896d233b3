/*
 * Checks which layout the sale screen takes from its width and the stored setting, using one table
 * first on the plain rule and then on the real screen. On the screen the answer is read from
 * layoutKind() and also from the controls that are visible, so a layout that is chosen but not
 * shown fails. The remaining tests cover what survives a change of layout, the frame around it,
 * the empty catalog, the key hints and the route that leads to the screen.
 */
#include "sell_screen_fixture.h"

#include "app/pos_app.h"

#include "t1_ui/components/t1_kbd.h"
#include "t1_ui/foundation/t1_text.h"

#include <gtest/gtest.h>

namespace pos::test {
namespace {

// A width and a stored setting, with the layout they should lead to; name only labels a failure.
struct LayoutCase {
    const char* name;
    int width;
    const char* setting;
    const char* expected;
};

// The breakpoint lies between 599 and 600: at 599 "classic" still gives compact, at 600 it gives
// classic. On a wide screen a stored "compact" is kept, while "auto", an unknown word and an empty
// setting all give photo.
const LayoutCase kLayoutCases[] = {
    {"narrow_overrides_classic", 599, "classic", "compact"},
    {"narrow_overrides_photo", 599, "photo", "compact"},
    {"narrow_auto", 599, "auto", "compact"},
    {"wide_auto_is_photo", 600, "auto", "photo"},
    {"wide_classic", 600, "classic", "classic"},
    {"wide_photo", 600, "photo", "photo"},
    {"wide_stored_compact", 1280, "compact", "compact"},
    {"wide_unknown_is_photo", 1280, "grid", "photo"},
    {"wide_empty_is_photo", 1280, "", "photo"},
};

// layoutFor() is static and needs no screen, so this runs without the fixture.
TEST(SellScreenLayoutRule, WidthThenSetting)
{
    for (const LayoutCase& c : kLayoutCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SellScreen::layoutFor(c.width, QString::fromLatin1(c.setting)), QString::fromLatin1(c.expected));
    }
}

class SellScreenLayoutTest : public SellScreenFixture {};

// The layout a person sees, told by the controls only it has.
QString shownLayout(QWidget* root)
{
    const auto visible = [root](const char* key) {
        QWidget* w = root->findChild<QWidget*>(QString::fromLatin1(key));
        return w && w->isVisible();
    };
    if (visible("compact-pay"))
        return QStringLiteral("compact");
    if (visible("sell-side"))
        return QStringLiteral("classic");
    if (visible("sell-order"))
        return QStringLiteral("photo");
    // No case expects "none", so a screen that shows none of the three controls fails instead of
    // passing for a layout.
    return QStringLiteral("none");
}

TEST_F(SellScreenLayoutTest, ScreenFollowsTheWidthAndTheSetting)
{
    for (const LayoutCase& c : kLayoutCases) {
        SCOPED_TRACE(c.name);
        controller->setLayout(QString::fromLatin1(c.setting));
        // Builds a new screen for each case, so no layout is carried over from the one before.
        open(c.width);
        EXPECT_EQ(sell->layoutKind(), QString::fromLatin1(c.expected));
        EXPECT_EQ(shownLayout(root.get()), QString::fromLatin1(c.expected));
    }
}

TEST_F(SellScreenLayoutTest, ResizeAcrossTheBreakpointSwapsTheLayoutAndKeepsTheSearch)
{
    controller->setLayout(QStringLiteral("classic"));
    open(1280);
    ASSERT_EQ(shownLayout(root.get()), QStringLiteral("classic"));
    type(QStringLiteral("sell-search"), QStringLiteral("Juice"));
    EXPECT_EQ(sell->query(), QStringLiteral("Juice"));

    resize(599);
    EXPECT_EQ(shownLayout(root.get()), QStringLiteral("compact"));
    QLineEdit* search = searchInput();
    ASSERT_NE(search, nullptr);
    EXPECT_TRUE(search->isVisible()) << "the new layout places the screen's field";
    EXPECT_EQ(search->text(), QStringLiteral("Juice"));
    // The layouts share one search field. A second one left from the old layout would make lookups
    // by this key ambiguous.
    EXPECT_EQ(root->findChildren<QLineEdit*>(QStringLiteral("sell-search")).size(), 1);

    // The setting was not touched by the narrow spell, so one pixel over the breakpoint brings
    // classic back, with the typed text.
    resize(600);
    EXPECT_EQ(shownLayout(root.get()), QStringLiteral("classic"));
    EXPECT_TRUE(searchInput()->isVisible());
    EXPECT_EQ(searchInput()->text(), QStringLiteral("Juice"));
}

TEST_F(SellScreenLayoutTest, SettingChangedWhileOpenRechoosesTheLayout)
{
    open(1280);
    EXPECT_EQ(shownLayout(root.get()), QStringLiteral("photo"));
    controller->setLayout(QStringLiteral("classic"));
    // The screen is not reopened here; it has to pick up the new setting while it is showing.
    settle();
    EXPECT_EQ(shownLayout(root.get()), QStringLiteral("classic"));
    controller->setLayout(QStringLiteral("auto"));
    settle();
    EXPECT_EQ(shownLayout(root.get()), QStringLiteral("photo"));
}

TEST_F(SellScreenLayoutTest, FrameHasTopBarBannersAndFocusedSearchWhenWide)
{
    open(1280);
    EXPECT_NE(find(QStringLiteral("top-bar")), nullptr);
    EXPECT_NE(find(QStringLiteral("sale-banners")), nullptr);
    EXPECT_TRUE(searchInput()->hasFocus());
    picture(QStringLiteral("sell_photo_ar"));
    setLanguage(QStringLiteral("en"));
    settle();
    picture(QStringLiteral("sell_photo_en"));
}

TEST_F(SellScreenLayoutTest, NarrowScreenDoesNotFocusTheSearch)
{
    open(599);
    EXPECT_FALSE(searchInput()->hasFocus());
    picture(QStringLiteral("sell_compact_ar"));
}

TEST_F(SellScreenLayoutTest, EmptyCatalogOffersRefreshOnlyOnline)
{
    // The fixture's catalog source reads parts at each call, so emptying it and pulling again
    // gives the controller a catalog without products. Both must happen before the screen opens.
    parts = CatalogParts{};
    await(controller->pullCatalog());
    controller->setLayout(QStringLiteral("classic"));
    open(1280);
    ASSERT_NE(find(QStringLiteral("empty-catalog")), nullptr);
    EXPECT_TRUE(enabled(QStringLiteral("catalog-refresh")));
    // Only the connection changes; the open screen has to disable its own refresh button.
    controller->networkDown();
    settle();
    EXPECT_FALSE(enabled(QStringLiteral("catalog-refresh")));
}

// The hints expected in the top bar, with keys and labels each joined into one string in the order
// they are found.
struct HintsCase {
    const char* name;
    const char* setting;
    const char* language;
    const char* keys;
    const char* labels;
};

// The pay hint of the photo layout reads "Enter"; its binding is Ctrl+Enter.
const HintsCase kHintsCases[] = {
    {"classic_ar", "classic", "ar", "F1 F2 F3 F9 F12", "بحث كمية خصم تعليق دفع"},
    {"classic_en", "classic", "en", "F1 F2 F3 F9 F12", "Search Qty Discount Hold Pay"},
    {"photo_ar", "auto", "ar", "Ctrl F|Ctrl Q|Ctrl D|Enter", "بحث كمية خصم دفع"},
    {"photo_en", "photo", "en", "Ctrl F|Ctrl Q|Ctrl D|Enter", "Search Qty Discount Pay"},
};

TEST_F(SellScreenLayoutTest, TopBarHintsFollowTheLayoutAndLanguage)
{
    for (const HintsCase& c : kHintsCases) {
        SCOPED_TRACE(c.name);
        setLanguage(QString::fromLatin1(c.language));
        controller->setLayout(QString::fromLatin1(c.setting));
        open(1600);
        QWidget* bar = find(QStringLiteral("top-bar"));
        ASSERT_NE(bar, nullptr);
        QStringList keys;
        for (auto* kbd : bar->findChildren<t1ui::T1Kbd*>())
            keys << kbd->keyText();
        // The labels stand beside their keys in the hint row.
        QStringList labels;
        for (auto* text : bar->findChildren<t1ui::T1Text*>()) {
            // A text counts as a label only if its direct parent also directly holds a key cap.
            // Searching deeper would let in other top bar texts whose parent merely contains the
            // hint row.
            if (text->parentWidget() && !text->parentWidget()->findChildren<t1ui::T1Kbd*>(Qt::FindDirectChildrenOnly).isEmpty())
                labels << text->text();
        }
        // Keys such as "Ctrl F" contain a space, so those rows are separated by "|": "Ctrl F|Ctrl
        // Q" is two keys, and "F1 F2" is two as well.
        const QString sep = QString::fromLatin1(c.keys).contains(u'|') ? QStringLiteral("|") : QStringLiteral(" ");
        EXPECT_EQ(keys.join(sep), QString::fromUtf8(c.keys));
        EXPECT_EQ(labels.join(u' '), QString::fromUtf8(c.labels));
    }
}

TEST_F(SellScreenLayoutTest, RootViewShowsTheSaleScreenOnSell)
{
    // The app builds its own sale screen on the fixture's controller. open() is not called, so
    // sell stays null, which TearDown() can delete without effect.
    PosApp app(session, settings, *controller);
    app.resize(1280, 820);
    app.navigate(QStringLiteral("/sell"));
    EXPECT_EQ(app.currentPath(), "/sell");
    ASSERT_NE(app.currentScreen(), nullptr);
    // Compares by the meta-object's class name, so the namespace has to be part of the string.
    EXPECT_TRUE(app.currentScreen()->inherits("pos::SellScreen"));
}

} // namespace
} // namespace pos::test
