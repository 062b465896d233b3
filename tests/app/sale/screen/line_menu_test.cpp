#include "sell_screen_fixture.h"

#include "sale/line_menu.h"

#include <gtest/gtest.h>

namespace pos::test {
namespace {

class LineMenuTest : public SellScreenFixture {
protected:
    LineMenuTest()
    {
        Product batch = product(QStringLiteral("milk"), QStringLiteral("حليب"), QStringLiteral("Milk"), QStringLiteral("6.00"));
        batch.tracking = QStringLiteral("batch");
        Product imei = product(QStringLiteral("tablet"), QStringLiteral("لوح"), QStringLiteral("Tablet"), QStringLiteral("1200.00"));
        imei.tracking = QStringLiteral("imei");
        Product cartons = product(QStringLiteral("soda"), QStringLiteral("صودا"), QStringLiteral("Soda"), QStringLiteral("2.00"));
        cartons.units = {ProductUnit{QStringLiteral("carton"), QStringLiteral("24"), std::nullopt}};
        parts.products.append({batch, imei, cartons});
    }

    QStringList codes(const CartLine& line, bool online)
    {
        QStringList out;
        for (const LineMenuEntry& entry : lineMenuEntries(line, controller->catalog(), online))
            out << entry.code;
        return out;
    }
};

struct EntriesCase {
    const char* name;
    const char* productId; // none: a custom line
    bool online;
    const char* codes;
};

const EntriesCase kEntriesCases[] = {
    {"plain_online", "water", true, "qty disc stock del"},
    {"plain_offline", "water", false, "qty disc del"},
    {"batch", "milk", true, "qty disc batch stock del"},
    {"serial", "phone", true, "qty disc serials stock del"},
    {"imei_offline", "tablet", false, "qty disc serials del"},
    {"units", "soda", true, "qty disc unit stock del"},
    {"custom_line", nullptr, true, "qty disc del"},
};

TEST_F(LineMenuTest, EntriesFollowTheLineAndTheConnection)
{
    for (const EntriesCase& c : kEntriesCases) {
        SCOPED_TRACE(c.name);
        const CartLine line = c.productId ? add(QString::fromLatin1(c.productId))
                                          : controller->cart().addCustom(QStringLiteral("خدمة"), Dec::parse("5"));
        EXPECT_EQ(codes(line, c.online).join(u' '), QString::fromLatin1(c.codes));
    }
}

TEST_F(LineMenuTest, RemoveTakesTheLineOutAndDismissingChangesNothing)
{
    open();
    const CartLine water = add(QStringLiteral("water"));
    add(QStringLiteral("juice-01"));

    sell->lineMenu(water);
    QDialog* menu = waitForDialog(QStringLiteral("line-menu"));
    ASSERT_NE(menu, nullptr);
    for (const char* key : {"line-qty", "line-disc", "line-stock", "line-del"})
        EXPECT_NE(menu->findChild<QWidget*>(QString::fromLatin1(key)), nullptr) << key;
    EXPECT_EQ(menu->findChild<QWidget*>(QStringLiteral("line-batch")), nullptr);
    pictureOf(menu, QStringLiteral("line_menu_ar"));
    menu->reject();
    settle();
    EXPECT_EQ(controller->cart().lines().size(), 2);

    sell->lineMenu(water);
    ASSERT_NE(waitForDialog(QStringLiteral("line-menu")), nullptr);
    ASSERT_TRUE(tap(QStringLiteral("line-del")));
    settle();
    EXPECT_EQ(cartProducts(), QStringList{QStringLiteral("juice-01")});
}

TEST_F(LineMenuTest, ChangeQuantitySelectsTheLine)
{
    open();
    const CartLine water = add(QStringLiteral("water"));
    add(QStringLiteral("juice-01"));
    sell->lineMenu(water);
    ASSERT_NE(waitForDialog(QStringLiteral("line-menu")), nullptr);
    ASSERT_TRUE(tap(QStringLiteral("line-qty")));
    settle();
    EXPECT_EQ(sell->selectedKey(), water.key);
}

} // namespace
} // namespace pos::test
