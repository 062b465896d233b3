/*
 * Feeds product cards different arguments and checks the initials taken from a name, the spoken
 * text, and whether taps, keys and long presses get through. Stock, cart count and handlers all
 * arrive in one argument struct. Several tests change that struct and hand it over again with
 * setArgs, because a card is meant to be reused: after each refill it must act on the new values
 * and on nothing left from the old ones.
 */
#include "t1_ui/pos/t1_product_card.h"

#include "support/ui_test_support.h"
#include "t1_ui/pos/t1_wght.h"

#include <QTest>

using namespace t1ui;
using namespace t1ui::test;

namespace {

TEST(ProductCard, InitialsOf)
{
    struct Case {
        QString name, initials;
    };
    // The first character of each of the first two words is taken as written, without changing
    // case: "Iced  spanish latte" gives "Is" and leaves the third word out. Dashes standing alone
    // are no words, so "- قهوة - عربية" gives "قع", and a name with nothing but dashes and spaces
    // gives an empty string.
    const Case cases[] = {
        {QStringLiteral("  - – "), QString()},
        {QString(), QString()},
        {QStringLiteral("latte"), QStringLiteral("l")},
        {QStringLiteral("Iced  spanish latte"), QStringLiteral("Is")},
        {QStringLiteral("- قهوة - عربية"), QStringLiteral("قع")},
        {QStringLiteral("\U0001F600 x"), QStringLiteral("\U0001F600x")}, // whole code points
    };
    for (const Case& c : cases)
        EXPECT_EQ(T1ProductCard::initialsOf(c.name), c.initials) << c.name.toStdString();
}

TEST(ProductCard, OutOfStockIgnoresTapsAndSaysSo)
{
    Host host;
    int taps = 0;
    T1ProductCardArgs a;
    a.name = QStringLiteral("كعكة");
    a.price = QStringLiteral("22");
    a.stock = T1StockStatus::out;
    a.onTap = [&] { ++taps; };
    auto* card = host.add(new T1ProductCard(a));
    card->setObjectName(QStringLiteral("product-CAKE"));
    QTest::mouseClick(find<T1ProductCard>(host.window(), QStringLiteral("product-CAKE")), Qt::LeftButton);
    EXPECT_EQ(taps, 0);
    EXPECT_FALSE(card->isEnabled());
    // The price "22" is spoken with two decimals, and the stock state comes last, so the reason
    // for the refused tap is heard too.
    EXPECT_EQ(card->accessibleName(), QStringLiteral("كعكة، 22.00 ريال، نفد"));
}

TEST(ProductCard, InCartIsSelectedAndSpoken)
{
    Host host(T1Mode::light, false);
    int taps = 0, holds = 0;
    T1ProductCardArgs a;
    a.name = QStringLiteral("Latte");
    a.price = QStringLiteral("14.5");
    a.quantityInCart = 2;
    a.hasOptions = true;
    a.onTap = [&] { ++taps; };
    a.onLongPress = [&] { ++holds; };
    auto* card = host.add(new T1ProductCard(a));
    EXPECT_TRUE(state(card).selected);
    EXPECT_EQ(card->accessibleName(), QStringLiteral("Latte, 14.50 SAR, 2 in cart, Has options"));
    QTest::mouseClick(card, Qt::LeftButton);
    key(card, Qt::Key_Return);
    EXPECT_TRUE(longPress(card));
    // The mouse click and the Return key make 2. The long press adds to holds only, as its release
    // must not count as a third tap.
    EXPECT_EQ(taps, 2);
    EXPECT_EQ(holds, 1);
    // Selection follows the cart count alone: 2 selects the card, 0 clears it again.
    a.quantityInCart = 0;
    card->setArgs(a);
    EXPECT_FALSE(state(card).selected);
    EXPECT_EQ(card->focusPolicy(), Qt::TabFocus);
}

// A grid refill hands a card the same product again with new actions: the
// card keeps its picture but acts on the new ones.
TEST(ProductCard, RefillWithTheSameLookTakesTheNewActions)
{
    Host host;
    int first = 0, second = 0;
    T1ProductCardArgs a;
    a.name = QStringLiteral("Latte");
    a.price = QStringLiteral("14.5");
    a.onTap = [&] { ++first; };
    auto* card = host.add(new T1ProductCard(a));
    // Only the handler differs, so nothing visible changes. A shortcut that skips a refill with an
    // unchanged look must still swap the handler, or the click would raise first.
    a.onTap = [&] { ++second; };
    card->setArgs(a);
    QTest::mouseClick(card, Qt::LeftButton);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    // Out of stock now: the same look otherwise, yet taps are refused.
    a.stock = T1StockStatus::out;
    card->setArgs(a);
    QTest::mouseClick(card, Qt::LeftButton);
    EXPECT_EQ(second, 1);
    // Back in stock but with an empty handler: the click must do nothing. If the card kept the
    // earlier handler, second would reach 2.
    a.stock.reset();
    a.onTap = {};
    card->setArgs(a);
    QTest::mouseClick(card, Qt::LeftButton);
    EXPECT_EQ(second, 1);
}

TEST(ProductCard, ListVariantIsAtLeast64High)
{
    Host host;
    T1ProductCardArgs a;
    a.name = QStringLiteral("ماء");
    a.price = QStringLiteral("1.5");
    a.variant = T1ProductCardVariant::list;
    auto* card = host.add(new T1ProductCard(a));
    EXPECT_GE(card->height(), 64);
    // The helper passes the weight through unchanged as a single entry for the wght axis.
    EXPECT_EQ(t1Wght(600), (QList<T1FontVariation>{{QByteArrayLiteral("wght"), 600}}));
}

} // namespace
