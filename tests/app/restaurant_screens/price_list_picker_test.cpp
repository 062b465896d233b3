/*
 * Opens the price list sheet against JSON setups and checks which lists it offers for an order
 * type, how the rows read, and what the pick returns. A test starts the pick as a coroutine, waits
 * for the sheet, inspects its rows by object name, then closes it by a tap or a reject and awaits
 * the result. The result has three outcomes: a list id, an empty string for menu prices, or
 * nullopt when the sheet is closed without a choice. The last test covers the chip widget, which
 * stands on its own page without the sheet.
 */
#include "restaurant_screen_fixture.h"
#include "fit_check.h"
#include "screen_walk.h"

#include "restaurant/order_type.h"
#include "restaurant_screens/price_list_picker.h"
#include "restaurant_screens/rest_keys.h"

#include "ui/common/bottom_sheet.h"
#include "ui/common/sale_sheet_row.h"

#include "t1_ui/foundation/t1_accessible.h"

#include <gtest/gtest.h>

namespace pos::test {
namespace {

// A is the device default and limited to dine-in, B to takeaway, C to the
// kiosk channel, D fits everything, E names an unknown type beside takeaway.
const char* kLists = R"({
  "device": {"priceListId": "A"},
  "priceLists": [
    {"id": "A", "name": "Hall", "orderTypes": ["dine_in"], "items": [{"productId": "p1", "price": "9"}]},
    {"id": "B", "name": "Counter", "orderTypes": ["takeaway"], "items": []},
    {"id": "C", "name": "Kiosk", "channels": ["kiosk"], "items": []},
    {"id": "D", "name": "All day", "items": [{"productId": "p1", "price": "8"}, {"productId": "p2", "price": "3"}]},
    {"id": "E", "name": "Odd", "orderTypes": ["bogus", "takeaway"], "items": []}
  ]
})";

// The helpers look the sheet up by name on every call and keep no pointer to it, so they need a
// sheet that is open at that moment.
class PriceListPickerTest : public RestaurantScreenFixture {
protected:
    // Returns the pick while it is still waiting for an answer. The caller must close the sheet
    // first and await the task after that; awaiting an open sheet would wait for a tap that never
    // comes. The wait uses EXPECT because a gtest ASSERT cannot stand in a function that returns a
    // value.
    QCoro::Task<std::optional<QString>> openPicker(std::optional<QString> current, OrderType type)
    {
        auto task = pickPriceList(root.get(), current, type);
        EXPECT_TRUE(waitFor([&] { return dialogNamed(rest_keys::priceListSheet) != nullptr; }));
        settle();
        return task;
    }

    QStringList entries()
    {
        // Rows come in the order of the object tree, which is what lets the tests compare the
        // sequence on the sheet and not just the set of rows.
        QStringList out;
        for (SaleSheetRow* row : dialogNamed(rest_keys::priceListSheet)->findChildren<SaleSheetRow*>())
            out << row->objectName();
        return out;
    }

    QString subtitle(const QString& key)
    {
        auto* row = find<SaleSheetRow>(key);
        // Collects every text of the row but its title. A row with two further texts would give
        // "a|b", so an expected value without a bar also shows that there is a single subtitle.
        QStringList texts;
        for (t1ui::T1Text* t : row->findChildren<t1ui::T1Text*>())
            if (t != row->title())
                texts << t->text();
        return texts.join(QLatin1Char('|'));
    }

    // Reads the state given to assistive technology, so a row that merely looks selected does not
    // pass.
    bool checked(const QString& key) { return t1ui::T1A11y::state(find(key)).checked; }
};

// C is left out, being a kiosk list. A is offered although it is limited to dine-in, and its
// subtitle starts with the device default mark.
TEST_F(PriceListPickerTest, ListsOnOfferForTakeawayInSetupOrderWithTheirSubtitles)
{
    setup(kLists);
    setLanguage(QStringLiteral("en"));
    auto task = openPicker(QStringLiteral("B"), OrderType::takeaway);
    EXPECT_EQ(entries(), (QStringList{rest_keys::priceList(QStringLiteral("A")), rest_keys::priceList(QStringLiteral("B")),
                                      rest_keys::priceList(QStringLiteral("D")), rest_keys::priceList(QStringLiteral("E")),
                                      rest_keys::priceListNone}));
    EXPECT_EQ(subtitle(rest_keys::priceList(QStringLiteral("A"))),
              QStringLiteral("Device default · ") + orderTypeLabel(OrderType::dineIn, false) + QStringLiteral(" · 1 item"));
    EXPECT_EQ(subtitle(rest_keys::priceList(QStringLiteral("D"))), QStringLiteral("2 items"));
    const QString takeaway = orderTypeLabel(OrderType::takeaway, false);
    // The unknown type "bogus" reads as takeaway and is not merged with the real one, so the label
    // stands twice before the item count.
    EXPECT_EQ(subtitle(rest_keys::priceList(QStringLiteral("E"))),
              takeaway + QStringLiteral(" · ") + takeaway + QStringLiteral(" · 0 items"));
    EXPECT_TRUE(checked(rest_keys::priceList(QStringLiteral("B"))));
    EXPECT_FALSE(checked(rest_keys::priceListNone));
    EXPECT_EQ(find<t1ui::T1Text>(QStringLiteral("price-list-explain"))->text(),
              QStringLiteral("Prices follow the chosen list. The device remembers your choice for this order type."));
    for (const QString& key : entries())
        EXPECT_GE(find(key)->height(), 64) << key.toStdString();
    pictureOf(dialogNamed(rest_keys::priceListSheet), QStringLiteral("price-list-en"));
    // The sheet reads in English and names every control.
    EXPECT_EQ(accessibilityFaults(dialogNamed(rest_keys::priceListSheet)).join(u'\n').toStdString(), "");
    EXPECT_EQ(arabicTexts(dialogNamed(rest_keys::priceListSheet)).join(u'\n').toStdString(), "");
    // The tap is what completes the pick, so it has to come before the await below.
    ASSERT_TRUE(tap(rest_keys::priceList(QStringLiteral("D"))));
    EXPECT_EQ(await(std::move(task)), std::optional<QString>(QStringLiteral("D")));
}

// At the till's own window sizes, in both languages, every list on offer and
// "Menu prices" are in view without scrolling.
TEST_F(PriceListPickerTest, EveryEntryFitsTheTillsWindows)
{
    setup(kLists);
    for (const QString& language : {QStringLiteral("ar"), QStringLiteral("en")}) {
        for (const QSize size : tillWindowSizes()) {
            SCOPED_TRACE((language + QStringLiteral(" %1x%2").arg(size.width()).arg(size.height())).toStdString());
            setLanguage(language);
            // The window gets its size before the sheet opens, so the sheet is laid out for it
            // from the start.
            root->resize(size);
            auto task = openPicker(QStringLiteral("B"), OrderType::takeaway);
            QDialog* d = dialogNamed(rest_keys::priceListSheet);
            ASSERT_NE(d, nullptr);
            settle();
            EXPECT_TRUE(allWhollyShown(d, entries()));
            EXPECT_LE(d->height(), size.height());
            // Closing without a choice ends this round's task. The settle() after the await lets
            // the old sheet go; if it lingered, openPicker() in the next round could find it by
            // name and return too early.
            d->reject();
            EXPECT_EQ(await(std::move(task)), std::nullopt);
            settle();
        }
    }
}

TEST_F(PriceListPickerTest, KioskListsAreOfferedOnlyToKioskOrders)
{
    setup(kLists);
    for (const OrderType type : {OrderType::dineIn, OrderType::delivery, OrderType::driveThru, OrderType::kiosk}) {
        SCOPED_TRACE(orderTypeWire(type).toStdString());
        auto task = openPicker(std::nullopt, type);
        // Comparing the two booleans checks both directions: C must be there for kiosk and missing
        // for the three other types. D has no limits and shows that the sheet was filled at all.
        EXPECT_EQ(entries().contains(rest_keys::priceList(QStringLiteral("C"))), type == OrderType::kiosk);
        EXPECT_TRUE(entries().contains(rest_keys::priceList(QStringLiteral("D"))));
        dialogNamed(rest_keys::priceListSheet)->reject();
        EXPECT_EQ(await(std::move(task)), std::nullopt);
        settle();
    }
}

// Picking menu prices gives an optional that holds an empty string. That differs from nullopt, so
// code using the result must test for a value before it looks at the text.
TEST_F(PriceListPickerTest, WithoutAListInForceMenuPricesIsSelectedAndGivesTheEmptyText)
{
    setup(kLists);
    auto task = openPicker(std::nullopt, OrderType::dineIn);
    EXPECT_TRUE(checked(rest_keys::priceListNone));
    EXPECT_FALSE(checked(rest_keys::priceList(QStringLiteral("A"))));
    pictureOf(dialogNamed(rest_keys::priceListSheet), QStringLiteral("price-list-ar"));
    ASSERT_TRUE(tap(rest_keys::priceListNone));
    EXPECT_EQ(await(std::move(task)), std::optional<QString>(QString()));
}

TEST_F(PriceListPickerTest, ARequiringDeviceOffersNoMenuPricesAndSaysSo)
{
    setup(R"({"device": {"requirePriceList": true},
              "priceLists": [{"id": "D", "name": "All day", "items": []}]})");
    setLanguage(QStringLiteral("en"));
    auto task = openPicker(std::nullopt, OrderType::takeaway);
    // Comparing the whole list also proves that the menu prices row is gone.
    EXPECT_EQ(entries(), QStringList{rest_keys::priceList(QStringLiteral("D"))});
    EXPECT_EQ(find<t1ui::T1Text>(QStringLiteral("price-list-explain"))->text(),
              QStringLiteral("This device requires a price list on every order. It remembers your choice for this "
                             "order type."));
    dialogNamed(rest_keys::priceListSheet)->reject();
    EXPECT_EQ(await(std::move(task)), std::nullopt);
}

TEST_F(PriceListPickerTest, NoListOnOfferShowsWhereToAddOne)
{
    // The single list is for takeaway and no device default is named, so nothing is left for a
    // dine-in order.
    setup(R"({"priceLists": [{"id": "B", "name": "Counter", "orderTypes": ["takeaway"]}]})");
    setLanguage(QStringLiteral("en"));
    auto task = openPicker(std::nullopt, OrderType::dineIn);
    EXPECT_TRUE(entries().isEmpty());
    ASSERT_NE(find(rest_keys::priceListEmpty), nullptr);
    EXPECT_TRUE(find(rest_keys::priceListEmpty)->isVisible());
    pictureOf(dialogNamed(rest_keys::priceListSheet), QStringLiteral("price-list-empty-en"));
    dialogNamed(rest_keys::priceListSheet)->reject();
    EXPECT_EQ(await(std::move(task)), std::nullopt);
}

TEST_F(PriceListPickerTest, ChipIsAButtonOnlyWithATapAndReadsItsLabel)
{
    setLanguage(QStringLiteral("en"));
    int taps = 0;
    auto* chip = new PriceListChip(QStringLiteral("Choose a price list"), true, [&] { ++taps; }, root.get());
    // No layout manages the chip, so the test places, sizes and shows it by hand. The parent owns
    // it.
    chip->move(10, 10);
    chip->resize(chip->sizeHint());
    chip->show();
    EXPECT_EQ(chip->objectName(), rest_keys::priceListChip);
    EXPECT_EQ(chip->accessibleName(), QStringLiteral("Price list: Choose a price list"));
    EXPECT_GE(chip->height(), 56);
    ASSERT_TRUE(tap(rest_keys::priceListChip));
    EXPECT_EQ(taps, 1);
    auto* locked = new PriceListChip(QStringLiteral("Hall"), false, {}, root.get());
    // Set lower on the page so that the picture shows both chips. The first one still answers to
    // the name tapped above, which is why this one is checked through its pointer.
    locked->move(10, 80);
    locked->resize(locked->sizeHint());
    locked->show();
    EXPECT_FALSE(locked->isEnabled());
    picture(QStringLiteral("price-list-chips-en"));
}

} // namespace
} // namespace pos::test
