/*
 * Runs a set of seven payment options through real tile widgets and checks their shared height,
 * row count, selection, callbacks and spoken names. One builder makes the options, and tiles are
 * then looked up by object name, so the checks do not depend on where a tile sits. Clicks and keys
 * go in as Qt events and come out as enum values in a list, which shows both what was reported and
 * in which order.
 */
#include "t1_ui/pos/t1_payment_method_tiles.h"

#include "support/ui_test_support.h"
#include "t1_ui/pos/t1_pos_pressable.h"
#include "t1_ui/t1_keys.h"

#include <QTest>

using namespace t1ui;
using namespace t1ui::test;

namespace {

// The hint goes on all seven options, enabled ones too, so a test can tell a hint that is merely
// present from one that takes effect. With disableOne, only value 3 is off; the clicks below
// expect it under the name onAccount.
QList<T1PaymentOption> all(bool disableOne, bool hint)
{
    QList<T1PaymentOption> out;
    for (int i = 0; i < 7; ++i) {
        const bool off = disableOne && i == 3;
        out.append({T1PaymentMethod(i), !off, hint ? QStringLiteral("Choose a customer first") : QString()});
    }
    return out;
}

T1PosPressable* tile(QWidget* root, const char* name)
{
    return find<T1PosPressable>(root, QLatin1String(keys::PaymentPrefix) + QLatin1String(name));
}

TEST(PaymentTiles, HeightRowsAndSelection)
{
    struct Case {
        const char* name;
        bool disableOne;
        bool hint;
        int height;
    };
    // Only a disabled tile that also has a hint raises the height, from 72 to 88. Hints on enabled
    // tiles leave it at 72.
    const Case cases[] = {{"all_enabled_with_hints", false, true, 72},
                          {"disabled_without_hint", true, false, 72},
                          {"disabled_with_hint", true, true, 88}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Host host(T1Mode::light, false);
        T1PaymentMethodTilesArgs a;
        a.options = all(c.disableOne, c.hint);
        a.columns = 4;
        a.selected = T1PaymentMethod::mada;
        a.onSelect = [](T1PaymentMethod) {};
        auto* tiles = host.add(new T1PaymentMethodTiles(a));
        EXPECT_EQ(tiles->tileHeight(), c.height);
        // cash stays enabled in each case, so the height of 88 must apply beyond the tile whose
        // hint caused it.
        EXPECT_EQ(tile(tiles, "cash")->height(), c.height);
        // Seven tiles in 4 columns fill one row of 4 and one of 3.
        EXPECT_EQ(tiles->rowCount(), 2);
        EXPECT_TRUE(state(tile(tiles, "mada")).selected);
    }
}

TEST(PaymentTiles, OnlyEnabledTilesReport)
{
    Host host(T1Mode::light, false);
    QList<T1PaymentMethod> got;
    T1PaymentMethodTilesArgs a;
    a.options = all(true, true);
    a.onSelect = [&](T1PaymentMethod m) { got << m; };
    auto* tiles = host.add(new T1PaymentMethodTiles(a));
    QTest::mouseClick(tile(tiles, "onAccount"), Qt::LeftButton);
    QTest::mouseClick(tile(tiles, "wallet"), Qt::LeftButton);
    key(tile(tiles, "cash"), Qt::Key_Return);
    EXPECT_EQ(got, (QList<T1PaymentMethod>{T1PaymentMethod::wallet, T1PaymentMethod::cash}));
    EXPECT_EQ(tile(tiles, "onAccount")->accessibleName(), QStringLiteral("On account, Choose a customer first"));
    EXPECT_EQ(tile(tiles, "cash")->accessibleName(), QStringLiteral("Cash"));
    EXPECT_EQ(tiles->accessibleName(), QStringLiteral("Payment methods"));
    // In Arabic the label and the joining comma change, while the hint is the caller's own text
    // and stays as given.
    Host ar;
    auto* t2 = ar.add(new T1PaymentMethodTiles(a));
    EXPECT_EQ(tile(t2, "card")->accessibleName(), QStringLiteral("بطاقة ائتمانية"));
    EXPECT_EQ(tile(t2, "onAccount")->accessibleName(), QStringLiteral("آجل، Choose a customer first"));
}

} // namespace
