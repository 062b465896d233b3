/*
 * Checks three small display widgets in a Host window: a status badge, an inline alert and a key
 * chip. Each is checked for what it shows and for what it tells assistive technology, since label,
 * role and live flag must stay in step with the visible content. The alert also has behaviour: its
 * link exists only with a callback, and moves with the alert's width.
 */
#include "t1_ui/components/t1_status_badge.h"

#include "support/ui_test_support.h"
#include "t1_ui/components/t1_inline_alert.h"
#include "t1_ui/components/t1_kbd.h"
#include "t1_ui/navigation/t1_pressable.h"
#include "t1_ui/t1_keys.h"
#include "t1_ui/foundation/t1_accessible.h"

#include <QApplication>

#include <QTest>

using namespace t1ui;
using namespace t1ui::test;

namespace {

TEST(StatusBadge, StockBadgesFollowTheLanguage)
{
    struct Case {
        bool arabic;
        T1StockStatus status;
        QString label;
        T1ToneName tone;
    };
    const Case cases[] = {{true, T1StockStatus::inStock, QStringLiteral("متوفر"), T1ToneName::ok},
                          {true, T1StockStatus::out, QStringLiteral("نفد"), T1ToneName::bad},
                          {false, T1StockStatus::out, QStringLiteral("Out of stock"), T1ToneName::bad}};
    // The language belongs to the host, so each case builds a new one before asking for the badge.
    for (const Case& c : cases) {
        Host host(T1Mode::light, c.arabic);
        T1StatusBadge* b = host.add(T1StatusBadge::stock(c.status));
        EXPECT_EQ(b->label(), c.label);
        EXPECT_EQ(b->accessibleName(), c.label);
        EXPECT_EQ(b->tone(), c.tone);
        EXPECT_TRUE(b->isCompact());
        EXPECT_EQ(b->sizeHint().height(), 22);
    }
    // Low stock has no stock badge, so callers must be ready for a null pointer.
    EXPECT_EQ(T1StatusBadge::stock(T1StockStatus::low), nullptr);
    T1StatusBadge full(T1ToneName::info, 0xE88E, QStringLiteral("Info"), false);
    EXPECT_EQ(full.sizeHint().height(), 24);
}

TEST(InlineAlert, LinkGoesUnderTheMessageBelow420)
{
    Host host(T1Mode::light, false);
    int taps = 0;
    auto* alert = host.add(new T1InlineAlert(T1ToneName::warn, QStringLiteral("Printer offline"), 0xE002));
    alert->setAction(QStringLiteral("Retry"), [&] { ++taps; });
    auto* link = find<T1Pressable>(alert, QLatin1String(keys::AlertAction));
    ASSERT_NE(link, nullptr);
    // 420 is the first width that keeps the link beside the message; 419 puts it below.
    alert->setFixedWidth(419);
    // Lets pending layout events run, so that the link's position belongs to the new width.
    QApplication::processEvents();
    EXPECT_TRUE(alert->linkBelow());
    EXPECT_GT(link->y(), 12);
    alert->setFixedWidth(420);
    QApplication::processEvents();
    EXPECT_FALSE(alert->linkBelow());
    EXPECT_EQ(link->y(), 12);
    EXPECT_EQ(role(link), QAccessible::Link);
    key(link, Qt::Key_Space);
    QTest::mouseClick(link, Qt::LeftButton);
    // One tap from Space and one from the click.
    EXPECT_EQ(taps, 2);
}

TEST(InlineAlert, NoLinkWithoutAnActionAndBadIsLive)
{
    Host host;
    auto* alert = host.add(new T1InlineAlert(T1ToneName::bad, QStringLiteral("رُفضت البطاقة"), 0xE000));
    // A label with an empty callback makes no link, as there would be nothing to run.
    alert->setAction(QStringLiteral("تفاصيل"), {});
    EXPECT_EQ(alert->link(), nullptr);
    EXPECT_TRUE(T1A11y::isLive(alert));
    EXPECT_EQ(role(alert), QAccessible::Grouping);
    EXPECT_EQ(alert->accessibleName(), QStringLiteral("رُفضت البطاقة"));
    // Being live follows the tone, so leaving bad must also clear the flag on an existing alert.
    alert->setTone(T1ToneName::ok);
    EXPECT_FALSE(T1A11y::isLive(alert));
}

TEST(Kbd, LeftToRightChipNamedByItsKey)
{
    Host host;
    auto* k = host.add(new T1Kbd(QStringLiteral("F2")));
    EXPECT_EQ(k->layoutDirection(), Qt::LeftToRight);
    EXPECT_EQ(k->accessibleName(), QStringLiteral("F2"));
    // The braces matter: with round brackets this line would declare a function instead of a chip.
    T1Kbd empty{QString()};
    EXPECT_GT(empty.sizeHint().width(), 0); // an empty chip still shows
}

} // namespace
