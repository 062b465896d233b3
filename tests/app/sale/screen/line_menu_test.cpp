/*
 * Checks the menu of a single cart line: which entries it offers, what choosing or dismissing them
 * does to the cart, and which quantities the prompt accepts. The entries are tested on the plain
 * function, without a dialog. The other tests open the screen, put lines in the controller's cart
 * and work the dialogs by object name. Dialogs open and close through the event loop, so each step
 * waits or settles before the cart is read.
 */
#include "sell_screen_fixture.h"

#include "sale/line_menu.h"

#include "t1_ui/components/t1_inline_alert.h"
#include "t1_ui/pos/t1_numpad.h"

#include <gtest/gtest.h>

namespace pos::test {
namespace {

class LineMenuTest : public SellScreenFixture {
protected:
    // Done in the constructor, which gtest runs before SetUp, so the products are in place before
    // any setup that builds on them.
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

    // The codes of the entries in menu order. The connection is passed in as a flag, so no test
    // has to take the controller offline.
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

// Quantity and discount come first and removal last. An entry for batch, serials or unit follows
// the discount where the product calls for it. Stock needs a connection and a catalog product, so
// the custom line lacks it even online.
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
    // Both lines are still there after the menu was dismissed.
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
    // A second line gives the selection somewhere else to be, so the key check below means
    // something.
    add(QStringLiteral("juice-01"));
    sell->lineMenu(water);
    ASSERT_NE(waitForDialog(QStringLiteral("line-menu")), nullptr);
    ASSERT_TRUE(tap(QStringLiteral("line-qty")));
    settle();
    EXPECT_EQ(sell->selectedKey(), water.key);
}

// The quantity prompt of a line keeps to the unit it is sold in: a carton of
// 24 takes as many as hold 9,999 pieces, a weighed line what a scale weighs.
// A figure past that stays on the prompt with the reason; the line is as it
// was until a figure within the bound is given.
TEST_F(LineMenuTest, TheQuantityPromptKeepsToTheUnitOfTheLine)
{
    setLanguage(QStringLiteral("en"));
    open();
    struct Case {
        const char* name;
        const char* product;
        std::optional<QString> unitId;
        bool weighed;
        const char* past;
        const char* said;
        const char* taken;
    };
    // For the carton, 416 x 24 = 9984 pieces fit within 9999, while 417 x 24 = 10008 do not. The
    // weighed case uses halves to show that fractions pass through the pad.
    const Case cases[] = {
        // The catalog has no name for the carton: the refusal names its id.
        {"cartons_of_24", "soda", QStringLiteral("carton"), false, "417",
         "417 carton is more than one line takes (at most 416 carton). Check the quantity.", "416"},
        {"pieces", "soda", std::nullopt, false, "10000",
         "10000 pieces is more than one line takes (at most 9999). Check the quantity.", "9999"},
        {"weighed", "apples", std::nullopt, true, "300.5",
         "300.5 kg is more than a scale weighs (at most 300 kg). Check the weight.", "299.5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Leaves the new line as the only one in the cart, since qty() is not told which line to
        // change.
        controller->cart().clear();
        AddOptions options;
        options.unitId = c.unitId;
        options.weighed = c.weighed;
        const CartLine line = controller->cart().add(*controller->catalog().productById(QString::fromLatin1(c.product)), options);
        settle();
        sell->qty();
        ASSERT_NE(waitForDialog(QStringLiteral("number-dialog")), nullptr);
        auto* pad = find<t1ui::T1Numpad>(QStringLiteral("number-pad"));
        // Types a figure key by key, the decimal point included, and confirms it. A failed ASSERT
        // leaves only this lambda.
        const auto enter = [&](const char* figure) {
            for (const char key : std::string_view(figure)) {
                pad->press(QString(QLatin1Char(key)));
                QCoreApplication::processEvents();
            }
            ASSERT_TRUE(tap(QStringLiteral("number-ok")));
            settle();
        };
        enter(c.past);
        QWidget* prompt = find(QStringLiteral("number-dialog"));
        ASSERT_TRUE(prompt && prompt->isVisible());
        auto* error = find<t1ui::T1InlineAlert>(QStringLiteral("number-error"));
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(error->message().toStdString(), c.said);
        // Still the quantity of 1 that the line was added with.
        EXPECT_EQ(controller->cart().line(line.key)->quantity, Dec::one());
        // The refused figure stays on the pad, so it is erased with one key press per character:
        // five for "300.5".
        for (size_t i = 0; i < std::string_view(c.past).size(); ++i)
            pad->press(QStringLiteral("⌫"));
        enter(c.taken);
        // A prompt that is gone and one that is only hidden both count as closed.
        EXPECT_TRUE(waitFor([&] {
            QWidget* open = find(QStringLiteral("number-dialog"));
            return !open || !open->isVisible();
        }));
        EXPECT_EQ(controller->cart().line(line.key)->quantity, Dec::parse(c.taken));
    }
}

} // namespace
} // namespace pos::test
