/*
 * Drives the category strip through clicks, key presses and new arguments, and checks what it
 * selects, speaks and reports. The fixture builds one argument set with two categories, and its
 * callback stores each reported id in a list the tests read back. An absent id stands for the
 * whole catalogue on the way in and on the way out, so it must stay distinct from an empty text.
 * Sizes are checked per axis, and again after the same strip is switched to compact.
 */
#include "t1_ui/pos/t1_category_bar.h"

#include "support/ui_test_support.h"
#include "t1_ui/pos/t1_pos_pressable.h"
#include "t1_ui/t1_keys.h"

#include <QTest>

using namespace t1ui;
using namespace t1ui::test;

namespace {

class CategoryBarTest : public ::testing::Test {
protected:
    QList<std::optional<QString>> chosen;
    T1CategoryBarArgs args(std::optional<QString> selected = std::nullopt)
    {
        T1CategoryBarArgs a;
        // The second category has no count, which lets the Arabic test check that it is spoken by
        // its name alone, with no separator left behind.
        a.categories = {{QStringLiteral("hot"), QStringLiteral("Hot"), 0, 12}, {QStringLiteral("cold"), QStringLiteral("Cold"), 0, {}}};
        a.selectedId = selected;
        a.totalCount = 20;
        // The callback writes into the fixture, which outlives the Host local to each test body.
        a.onSelect = [this](const std::optional<QString>& id) { chosen << id; };
        return a;
    }
};

TEST_F(CategoryBarTest, AllIsSelectedWithoutAnIdAndReportsNoId)
{
    Host host(T1Mode::light, false);
    auto* bar = host.add(new T1CategoryBar(args()));
    auto* all = find<T1PosPressable>(bar, QLatin1String(keys::CategoryAll));
    EXPECT_TRUE(state(all).selected);
    QTest::mouseClick(all, Qt::LeftButton);
    QTest::mouseClick(find<T1PosPressable>(bar, QLatin1String(keys::CategoryPrefix) + QStringLiteral("hot")), Qt::LeftButton);
    // Stops the test here if a click was lost, since the lines below index both entries.
    ASSERT_EQ(chosen.size(), 2);
    EXPECT_FALSE(chosen[0].has_value()); // never an empty text
    EXPECT_EQ(chosen[1], QStringLiteral("hot"));
    EXPECT_EQ(all->accessibleName(), QStringLiteral("All, 20"));
    EXPECT_EQ(bar->accessibleName(), QStringLiteral("Categories"));
}

TEST_F(CategoryBarTest, SelectedEntryAndSpokenCountInArabic)
{
    Host host(T1Mode::light, true, T1Digits::arabicIndic);
    auto* bar = host.add(new T1CategoryBar(args(QStringLiteral("hot"))));
    auto* hot = find<T1PosPressable>(bar, QLatin1String(keys::CategoryPrefix) + QStringLiteral("hot"));
    EXPECT_TRUE(state(hot).selected);
    EXPECT_FALSE(state(find<T1PosPressable>(bar, QLatin1String(keys::CategoryAll))).selected);
    EXPECT_EQ(hot->accessibleName(), QStringLiteral("Hot، ١٢"));
    EXPECT_EQ(find<T1PosPressable>(bar, QLatin1String(keys::CategoryPrefix) + QStringLiteral("cold"))->accessibleName(),
              QStringLiteral("Cold"));
    // This chip is already selected, and pressing it must still report its id.
    key(hot, Qt::Key_Space);
    EXPECT_EQ(chosen.last(), QStringLiteral("hot"));
}

TEST_F(CategoryBarTest, ChipSizesByAxis)
{
    Host host(T1Mode::light, false);
    auto* strip = host.add(new T1CategoryBar(args()));
    EXPECT_EQ(strip->chips().first()->height(), 56);
    T1CategoryBarArgs compact = args();
    compact.compact = true;
    strip->setArgs(compact);
    // The chips are asked for again after setArgs instead of holding a pointer across the change.
    EXPECT_EQ(strip->chips().first()->height(), 48);
    T1CategoryBarArgs vertical = args();
    vertical.axis = T1CategoryBarAxis::vertical;
    auto* column = host.add(new T1CategoryBar(vertical));
    EXPECT_EQ(column->chips().first()->width(), 118);
    EXPECT_GE(column->chips().first()->height(), 76);
}

} // namespace
