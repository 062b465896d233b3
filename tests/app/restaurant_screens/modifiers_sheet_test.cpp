/*
 * Drives the modifiers sheet through its widgets and compares the ItemChoice it hands back, or the
 * absence of one, with what was tapped. The fixture loads a small menu and a product catalog,
 * input() turns a product into the sheet's input, and open() starts the sheet and hands over its
 * pending task. A test then taps tiles and reads state by key, closes the sheet with Add, Close or
 * reject(), and only then awaits the task for the result. That order matters because the task has
 * no result while the sheet is still open. Some tests also work out the expected value from the
 * menu rules or the order itself, so that sheet and order are held to the same answer.
 */
#include "restaurant_screen_fixture.h"
#include "fit_check.h"
#include "screen_walk.h"

#include "restaurant/menu_rules.h"
#include "restaurant_screens/modifiers_sheet.h"
#include "restaurant_screens/rest_keys.h"
#include "restaurant_screens/rest_tile.h"

#include "t1_ui/foundation/t1_accessible.h"

#include <gtest/gtest.h>

namespace pos::test {
namespace {

// A burger with a required size (Small by default), extras (at most 2, the
// cheapest free, onion unavailable), a required sauce without a default, a
// side (one, fries by default) and up to two drinks, one of them unknown to
// the catalog; a price list with a tier from 3 burgers.
const char* kMenu = R"({
  "groups": [
    {"id": "size", "nameAr": "الحجم", "nameEn": "Size", "minSelect": 1, "maxSelect": 1, "modifiers": [
      {"id": "small", "groupId": "size", "nameAr": "صغير", "nameEn": "Small", "price": "0", "isDefault": true},
      {"id": "large", "groupId": "size", "nameAr": "كبير", "nameEn": "Large", "price": "4"}]},
    {"id": "extras", "nameAr": "إضافات", "nameEn": "Extras", "minSelect": 0, "maxSelect": 2, "freeCount": 1, "modifiers": [
      {"id": "cheese", "groupId": "extras", "nameAr": "جبن", "nameEn": "Cheese", "price": "3"},
      {"id": "bacon", "groupId": "extras", "nameAr": "لحم مقدد", "nameEn": "Bacon", "price": "5"},
      {"id": "onion", "groupId": "extras", "nameAr": "بصل", "nameEn": "Onion", "price": "1", "available": false}]},
    {"id": "sauce", "nameAr": "الصوص", "nameEn": "Sauce", "minSelect": 1, "maxSelect": 1, "modifiers": [
      {"id": "bbq", "groupId": "sauce", "nameAr": "باربكيو", "nameEn": "BBQ", "price": "0"}]}
  ],
  "productGroups": [{"groupId": "size", "productId": "burger", "sort": 1},
                    {"groupId": "extras", "productId": "burger", "sort": 2},
                    {"groupId": "size", "productId": "wrap", "sort": 1},
                    {"groupId": "sauce", "productId": "wrap", "sort": 2}],
  "combos": [
    {"id": "side", "productId": "burger", "nameAr": "جانبي", "nameEn": "Side", "minSelect": 1, "maxSelect": 1,
     "options": [{"productId": "fries", "isDefault": true}, {"productId": "salad", "upcharge": "2"}]},
    {"id": "drinks", "productId": "burger", "nameAr": "مشروبات", "nameEn": "Drinks", "minSelect": 0, "maxSelect": 2,
     "options": [{"productId": "cola"}, {"productId": "juice"}, {"productId": "ghost"}]}
  ],
  "priceLists": [{"id": "hall", "name": "Hall", "items": [
    {"productId": "burger", "price": "10"}, {"productId": "burger", "minQty": "3", "price": "8"}]}]
})";

// The price stays a decimal string here, as in the menu JSON; input() parses it later and formats
// it to two places.
Product product(const QString& id, const QString& ar, const QString& en, const char* price)
{
    Product p;
    p.id = id;
    p.nameAr = ar;
    p.nameEn = en;
    p.salePrice = QString::fromLatin1(price);
    return p;
}

// Holds one menu, one burger and one catalog for the tests, which differ in the product they open
// and the input fields they override. The helpers look widgets up by key each time instead of
// keeping pointers, so they keep working when a test opens several sheets in turn.
class ModifiersSheetTest : public RestaurantScreenFixture {
protected:
    void SetUp() override
    {
        RestaurantScreenFixture::SetUp();
        setup(kMenu);
        // The sale price of 12 differs from the hall list's 10 on purpose for the amounts: burger
        // with bacon is 17.00 without a price list and 15.00 with it.
        burger = product(QStringLiteral("burger"), QStringLiteral("برجر"), QStringLiteral("Burger"), "12");
        burger.calories = 650;
        burger.allergens = {QStringLiteral("gluten")};
        // Only products offered in combo slots go into the catalog. The drinks slot also lists
        // "ghost", which is left out here so that a slot option without a product can be tested.
        for (const Product& p : {product(QStringLiteral("fries"), QStringLiteral("بطاطس"), QStringLiteral("Fries"), "5"),
                                 product(QStringLiteral("salad"), QStringLiteral("سلطة"), QStringLiteral("Salad"), "6"),
                                 product(QStringLiteral("cola"), QStringLiteral("كولا"), QStringLiteral("Cola"), "3"),
                                 product(QStringLiteral("juice"), QStringLiteral("عصير"), QStringLiteral("Juice"), "4")})
            catalog[p.id] = p;
    }

    // Builds the plain case: the sale price as base price, for example "2" becoming "2.00", and
    // the options the loaded menu gives for this product. Seats, seat, course, large and lineTotal
    // keep their defaults, so a test that needs them sets them on the result before open().
    ModifiersInput input(const Product& p, bool askSeatCourse = false)
    {
        ModifiersInput in;
        in.product = p;
        in.basePrice = Dec::parse(p.salePrice).toFixed(2);
        in.options = rest->optionsFor(p.id);
        in.products = catalog;
        in.askSeatCourse = askSeatCourse;
        return in;
    }

    // The sheet's coroutine starts running when called, so the sheet can be waited for before the
    // task is awaited. The caller must close the sheet before awaiting the returned task. The
    // check is an EXPECT because an ASSERT cannot be used in a function that returns a value.
    QCoro::Task<std::optional<ItemChoice>> open(ModifiersInput in)
    {
        auto task = modifiersSheet(root.get(), std::move(in));
        EXPECT_TRUE(waitFor([&] { return sheet() != nullptr; }));
        settle();
        return task;
    }

    ModifiersSheet* sheet() { return dialogNamed<ModifiersSheet>(rest_keys::modifiersSheet); }
    // The key has to name a tile of the sheet that is open now.
    bool picked(const QString& key) { return find<RestTile>(key)->isSelected(); }
    // Gives the message the user can see: a hidden line counts as empty, whatever text it still
    // holds. Settling first lets the last tap reach the line before it is read.
    QString problem()
    {
        settle();
        auto* line = find<t1ui::T1Text>(rest_keys::modProblem);
        return line->isVisible() ? line->text() : QString();
    }

    Product burger;
    std::map<QString, Product> catalog;
};

TEST_F(ModifiersSheetTest, AProductWithoutOptionsOffersSeatCourseNoteAndQuantityOnly)
{
    setLanguage(QStringLiteral("en"));
    const Product water = product(QStringLiteral("water"), QStringLiteral("ماء"), QStringLiteral("Water"), "2");
    auto task = open(input(water, true));
    // Collects every key with one of the three prefixes, so a group, combo or rule that appeared
    // for a product without options would fail the comparison. Sorting makes the result
    // independent of the widget order; the expected list is written in sorted order too.
    QStringList shown = keysUnder(sheet(), {QStringLiteral("mod-"), QStringLiteral("combo-"), QStringLiteral("rule-")});
    shown.sort();
    EXPECT_EQ(shown, (QStringList{rest_keys::modAdd, QStringLiteral("mod-base-price"), rest_keys::modClose,
                                  rest_keys::modNote, rest_keys::modQty, rest_keys::modQtyMinus, rest_keys::modQtyPlus}));
    EXPECT_TRUE(find(rest_keys::seatNone)->isVisible());
    EXPECT_TRUE(find(rest_keys::course(3))->isVisible());
    EXPECT_TRUE(enabled(rest_keys::modAdd));
    EXPECT_EQ(textOf(rest_keys::modAdd), QStringLiteral("Add to order · 2.00"));
    pictureOf(sheet(), QStringLiteral("modifiers-plain-en"));
    ASSERT_TRUE(tap(rest_keys::modAdd));
    const std::optional<ItemChoice> choice = await(std::move(task));
    ASSERT_TRUE(choice);
    EXPECT_TRUE(choice->picks.empty());
    EXPECT_TRUE(choice->combo.empty());
    EXPECT_EQ(choice->qty, Dec::one());
    EXPECT_EQ(choice->notes, std::nullopt);
    // No course was tapped, so this is the course a fresh sheet starts with.
    EXPECT_EQ(choice->course, 1);
}

TEST_F(ModifiersSheetTest, SeatChipsFollowTheSeatCount)
{
    const Product water = product(QStringLiteral("water"), QStringLiteral("ماء"), QStringLiteral("Water"), "2");
    // A seat count of 0 still gives four chips, while 6 gives exactly six. Each pair is the seat
    // count and the last chip expected; the chip after it must not exist.
    for (const auto& [seats, last] : {std::pair{0, 4}, std::pair{6, 6}}) {
        SCOPED_TRACE(seats);
        ModifiersInput in = input(water, true);
        in.seats = seats;
        // Seat and course start away from the values chosen below, so the result can only come
        // from the taps and not from the initial state.
        in.seat = 2;
        in.course = 2;
        auto task = open(in);
        EXPECT_NE(find(rest_keys::seat(last)), nullptr);
        EXPECT_EQ(find(rest_keys::seat(last + 1)), nullptr);
        EXPECT_TRUE(picked(rest_keys::seat(2)));
        EXPECT_TRUE(picked(rest_keys::course(2)));
        ASSERT_TRUE(tap(rest_keys::seatNone));
        ASSERT_TRUE(tap(rest_keys::seatNone)); // the selected chip stays selected
        ASSERT_TRUE(tap(rest_keys::course(3)));
        EXPECT_TRUE(picked(rest_keys::seatNone));
        ASSERT_TRUE(tap(rest_keys::modAdd));
        const std::optional<ItemChoice> choice = await(std::move(task));
        ASSERT_TRUE(choice);
        EXPECT_EQ(choice->seat, std::nullopt);
        EXPECT_EQ(choice->course, 3);
        // The next round looks for a sheet under the same key, so the closed one is given time to
        // finish first.
        settle();
    }
}

TEST_F(ModifiersSheetTest, DefaultsSatisfyARequiredGroupAndAMissingOneBlocksAdding)
{
    setLanguage(QStringLiteral("en"));
    {
        // The block ends the burger's task before the wrap's sheet is opened under the same name.
        auto task = open(input(burger));
        EXPECT_TRUE(picked(rest_keys::mod(QStringLiteral("small"))));
        EXPECT_TRUE(picked(rest_keys::combo(QStringLiteral("side"), QStringLiteral("fries"))));
        EXPECT_TRUE(enabled(rest_keys::modAdd));
        EXPECT_EQ(problem(), QString());
        sheet()->reject();
        EXPECT_EQ(await(std::move(task)), std::nullopt);
        settle();
    }
    const Product wrap = product(QStringLiteral("wrap"), QStringLiteral("راب"), QStringLiteral("Wrap"), "9");
    auto task = open(input(wrap));
    EXPECT_FALSE(enabled(rest_keys::modAdd));
    const ProductOptions options = rest->optionsFor(QStringLiteral("wrap"));
    // The wrap's size is filled by Small, but its sauce has no default, so the default picks alone
    // must already break a rule. The expected message is taken from checkPicks() and not written
    // out, which ties the sheet's text to the shared rule; false asks for the English wording.
    const std::optional<PickProblem> expected =
        checkPicks(options, defaultPicks(options).modifiers, defaultPicks(options).combo);
    ASSERT_TRUE(expected);
    EXPECT_EQ(problem(), expected->message(false));
    // groups[1] is the sauce, because the wrap lists size with sort 1 and sauce with sort 2.
    EXPECT_EQ(textOf(rest_keys::rule(QStringLiteral("sauce"))), groupRule(options.groups[1], false));
    ASSERT_TRUE(tap(rest_keys::mod(QStringLiteral("bbq"))));
    EXPECT_TRUE(enabled(rest_keys::modAdd));
    EXPECT_EQ(problem(), QString());
    sheet()->reject();
    EXPECT_EQ(await(std::move(task)), std::nullopt);
}

// The sheet is as wide as its three columns are laid out for: 880, or 960
// in the kiosk's large form (the large dialog size alone is 760).
TEST_F(ModifiersSheetTest, TheSheetIsAsWideAsItsColumnsAreLaidOutFor)
{
    // The window has to be wider than the 960 of the large form, or the sheet could not reach the
    // width checked below.
    root->resize(1280, 820);
    for (const bool large : {false, true}) {
        SCOPED_TRACE(large);
        ModifiersInput in = input(burger);
        in.large = large;
        auto task = open(in);
        // This local hides the fixture's open() for the rest of the block, so the call to it has
        // to come first.
        ModifiersSheet* open = sheet();
        ASSERT_NE(open, nullptr);
        settle();
        EXPECT_GE(open->width(), large ? 960 : 880);
        // The tile limit below works out to (760 - 48) / 3 = 237 in whole pixels, so the tile must
        // be at least 238 wide.
        auto* tile = find<RestTile>(rest_keys::mod(QStringLiteral("cheese")));
        ASSERT_NE(tile, nullptr);
        // Wider than three columns in the 760 of the large size could be.
        EXPECT_GT(tile->width(), (760 - 48) / 3);
        open->reject();
        EXPECT_EQ(await(std::move(task)), std::nullopt);
        settle();
    }
}

// At the till's own window sizes, in both languages, the sheet's close,
// quantity and Add are in view without scrolling, for the longest sheet
// (seat and course asked, every group and combo shown).
TEST_F(ModifiersSheetTest, TheQuantityAndAddFitTheTillsWindows)
{
    const QStringList controls{rest_keys::modClose, rest_keys::modQtyMinus, rest_keys::modQty, rest_keys::modQtyPlus,
                               rest_keys::modAdd};
    for (const QString& language : {QStringLiteral("ar"), QStringLiteral("en")}) {
        for (const QSize size : tillWindowSizes()) {
            SCOPED_TRACE((language + QStringLiteral(" %1x%2").arg(size.width()).arg(size.height())).toStdString());
            // Language and window size are set before the sheet opens, so each sheet is laid out
            // for them from the start.
            setLanguage(language);
            root->resize(size);
            auto task = open(input(burger, true));
            ModifiersSheet* open = sheet();
            ASSERT_NE(open, nullptr);
            settle();
            EXPECT_TRUE(allWhollyShown(open, controls));
            EXPECT_LE(open->height(), size.height());
            EXPECT_LE(open->width(), size.width());
            pictureOf(open, QStringLiteral("modifiers_fit_%1_%2").arg(language).arg(size.width()));
            open->reject();
            EXPECT_EQ(await(std::move(task)), std::nullopt);
            settle();
        }
    }
}

TEST_F(ModifiersSheetTest, PicksAcrossGroupsAndUnavailableOptionsCannotBeTapped)
{
    for (const bool en : {true, false}) {
        setLanguage(en ? QStringLiteral("en") : QStringLiteral("ar"));
        auto task = open(input(burger));
        ASSERT_TRUE(tap(rest_keys::mod(QStringLiteral("cheese"))));
        ASSERT_TRUE(tap(rest_keys::mod(QStringLiteral("bacon"))));
        ASSERT_TRUE(tap(rest_keys::mod(QStringLiteral("large"))));
        EXPECT_FALSE(enabled(rest_keys::mod(QStringLiteral("onion")))); // unavailable: cannot be tapped
        // Large takes the place of the default Small, so the three picks are Large, cheese and
        // bacon. The fries chosen by default are a combo pick and are not counted here.
        EXPECT_EQ(sheet()->choice().picks.size(), 3u);
        EXPECT_FALSE(picked(rest_keys::mod(QStringLiteral("small")))); // one size only
        EXPECT_EQ(problem(), QString());
        pictureOf(sheet(), en ? QStringLiteral("modifiers-en") : QStringLiteral("modifiers-ar"));
        // Every control of the sheet is named; in English it reads in English.
        EXPECT_EQ(accessibilityFaults(sheet()).join(u'\n').toStdString(), "");
        // The Arabic run is left out because Arabic text is expected there.
        if (en) {
            EXPECT_EQ(arabicTexts(sheet()).join(u'\n').toStdString(), "");
        }
        sheet()->reject();
        EXPECT_EQ(await(std::move(task)), std::nullopt);
        settle();
    }
}

TEST_F(ModifiersSheetTest, TheAllowsAtMostTextShowsOnAFullMultiChoiceGroup)
{
    // A group of three options with a limit of two.
    setup(R"({"groups": [{"id": "g", "nameAr": "إضافات", "nameEn": "Extras", "maxSelect": 2, "modifiers": [
                {"id": "a", "groupId": "g", "nameAr": "أ", "nameEn": "A", "price": "1"},
                {"id": "b", "groupId": "g", "nameAr": "ب", "nameEn": "B", "price": "1"},
                {"id": "c", "groupId": "g", "nameAr": "ج", "nameEn": "C", "price": "1"}]}],
              "productGroups": [{"groupId": "g", "productId": "bowl"}]})");
    const Product bowl = product(QStringLiteral("bowl"), QStringLiteral("وعاء"), QStringLiteral("Bowl"), "10");
    for (const bool en : {true, false}) {
        setLanguage(en ? QStringLiteral("en") : QStringLiteral("ar"));
        auto task = open(input(bowl));
        ASSERT_TRUE(tap(rest_keys::mod(QStringLiteral("a"))));
        ASSERT_TRUE(tap(rest_keys::mod(QStringLiteral("b"))));
        // Kept from before the third tap, so the comparison shows that the refused tap changed
        // neither the picks nor their order.
        const std::vector<ModifierPick> two = sheet()->choice().picks;
        // The tap itself succeeds: a full group leaves its other tiles enabled and answers with a
        // message, unlike an unavailable option, which is disabled.
        ASSERT_TRUE(tap(rest_keys::mod(QStringLiteral("c"))));
        EXPECT_EQ(sheet()->choice().picks, two);
        EXPECT_FALSE(picked(rest_keys::mod(QStringLiteral("c"))));
        EXPECT_EQ(problem(), en ? QStringLiteral("\"Extras\" allows at most 2.")
                                : QStringLiteral("الحد الأعلى في «إضافات» هو 2."));
        // Tapping a picked tile again removes it. That leaves one pick of two, and the message
        // goes away.
        ASSERT_TRUE(tap(rest_keys::mod(QStringLiteral("a"))));
        EXPECT_EQ(problem(), QString());
        sheet()->reject();
        EXPECT_EQ(await(std::move(task)), std::nullopt);
        settle();
    }
}

TEST_F(ModifiersSheetTest, ComboSlotsReplaceOrStopAtTheirMaximum)
{
    setLanguage(QStringLiteral("en"));
    auto task = open(input(burger));
    const QString fries = rest_keys::combo(QStringLiteral("side"), QStringLiteral("fries"));
    const QString salad = rest_keys::combo(QStringLiteral("side"), QStringLiteral("salad"));
    // The side slot takes one option, so a tap on another one replaces the current pick and no
    // deselecting is needed first.
    ASSERT_TRUE(tap(salad));
    EXPECT_FALSE(picked(fries));
    EXPECT_TRUE(picked(salad));
    const QString cola = rest_keys::combo(QStringLiteral("drinks"), QStringLiteral("cola"));
    const QString juice = rest_keys::combo(QStringLiteral("drinks"), QStringLiteral("juice"));
    const QString ghost = rest_keys::combo(QStringLiteral("drinks"), QStringLiteral("ghost"));
    ASSERT_TRUE(tap(cola));
    ASSERT_TRUE(tap(juice));
    // The drinks slot already holds two, so this third tap is ignored. Unlike a full modifier
    // group it shows no message, as the empty problem() below confirms.
    ASSERT_TRUE(tap(ghost));
    EXPECT_TRUE(picked(cola));
    EXPECT_TRUE(picked(juice));
    EXPECT_FALSE(picked(ghost));
    EXPECT_EQ(problem(), QString());
    // A product the catalog does not hold is named by its id.
    EXPECT_EQ(find<RestTile>(ghost)->text(), QStringLiteral("ghost"));
    // The price is wrapped in Unicode's left-to-right isolate (U+2066) and its closing mark
    // (U+2069), which keep the plus sign in front of the digits inside Arabic text.
    EXPECT_EQ(find<RestTile>(salad)->price(), QChar(0x2066) + QStringLiteral("+2.00") + QChar(0x2069));
    // The rule text depends on the limits: a minimum of 0 and a maximum of 2 read as a range,
    // while 1 and 1 read as a fixed number.
    EXPECT_EQ(textOf(QStringLiteral("slot-drinks")), QStringLiteral("0–2"));
    EXPECT_EQ(textOf(QStringLiteral("slot-side")), QStringLiteral("Choose 1"));
    ASSERT_TRUE(tap(rest_keys::modAdd));
    const std::optional<ItemChoice> choice = await(std::move(task));
    ASSERT_TRUE(choice);
    EXPECT_EQ(choice->combo, (std::vector<ComboPick>{{QStringLiteral("side"), QStringLiteral("salad")},
                                                     {QStringLiteral("drinks"), QStringLiteral("cola")},
                                                     {QStringLiteral("drinks"), QStringLiteral("juice")}}));
}

TEST_F(ModifiersSheetTest, QuantityStaysBetweenOneAndNinetyNineAndTheAmountFollowsIt)
{
    setLanguage(QStringLiteral("en"));
    auto task = open(input(burger));
    // The quantity starts at 1, the lower limit, so minus is disabled from the beginning.
    EXPECT_FALSE(enabled(rest_keys::modQtyMinus));
    ASSERT_TRUE(tap(rest_keys::mod(QStringLiteral("cheese"))));
    ASSERT_TRUE(tap(rest_keys::mod(QStringLiteral("bacon"))));
    // 12 + bacon 5 (cheese is the free one).
    EXPECT_EQ(textOf(rest_keys::modAdd), QStringLiteral("Add to order · 17.00"));
    // Taps until plus disables itself, which takes 98 taps from 1 to 99. The bound of 120 only
    // ends the loop if the button were never disabled; the text check below would then fail.
    for (int i = 0; i < 120 && enabled(rest_keys::modQtyPlus); ++i)
        ASSERT_TRUE(tap(rest_keys::modQtyPlus));
    EXPECT_EQ(textOf(rest_keys::modQty), QStringLiteral("99"));
    // 99 × 17.00 = 1683.00: the free cheese stays free for every unit and the bacon is charged for
    // each.
    EXPECT_EQ(textOf(rest_keys::modAdd), QStringLiteral("Add to order · 1683.00"));
    ASSERT_TRUE(tap(rest_keys::modQtyMinus));
    EXPECT_EQ(textOf(rest_keys::modQty), QStringLiteral("98"));
    EXPECT_EQ(find<t1ui::T1Button>(rest_keys::modQtyPlus)->accessibleName(), QStringLiteral("More"));
    // A note of blanks only must come back as no note at all, not as an empty string.
    type(rest_keys::modNote, QStringLiteral("   "));
    ASSERT_TRUE(tap(rest_keys::modAdd));
    const std::optional<ItemChoice> choice = await(std::move(task));
    ASSERT_TRUE(choice);
    EXPECT_EQ(choice->qty, Dec::of(98));
    EXPECT_EQ(choice->notes, std::nullopt);
}

TEST_F(ModifiersSheetTest, TheNoteIsTrimmedAndLimitedTo200Characters)
{
    auto task = open(input(burger));
    // The limit sits on the input field itself, so longer text cannot be typed in.
    EXPECT_EQ(find<QLineEdit>(rest_keys::modNote)->maxLength(), 200);
    enter(rest_keys::modNote, QStringLiteral("  بدون بصل  "));
    ASSERT_TRUE(tap(rest_keys::modAdd));
    const std::optional<ItemChoice> choice = await(std::move(task));
    ASSERT_TRUE(choice);
    EXPECT_EQ(choice->notes, std::optional<QString>(QStringLiteral("بدون بصل")));
}

TEST_F(ModifiersSheetTest, TheAddButtonShowsWhatTheOrderGets)
{
    setLanguage(QStringLiteral("en"));
    RestOrder order = rest->newOrder(OrderType::dineIn);
    rest->setPriceList(order.localId, QStringLiteral("hall"));
    // The order is read again after the price list is set, because the local copy was made before
    // that change and lineTotal below is built from it.
    order = *rest->byLocal(order.localId);
    ModifiersInput in = input(burger);
    in.basePrice = rest->menuPrice(burger, order.localId);
    // Gives the sheet the order's own line calculation. The base price alone could not follow the
    // quantity tier: three burgers with bacon would come to 3 × 15 = 45.00 and not 39.00.
    in.lineTotal = orderLineTotal(*rest, burger, order);
    auto task = open(in);
    ASSERT_TRUE(tap(rest_keys::mod(QStringLiteral("cheese"))));
    ASSERT_TRUE(tap(rest_keys::mod(QStringLiteral("bacon"))));
    EXPECT_EQ(textOf(rest_keys::modAdd), QStringLiteral("Add to order · 15.00")); // list price 10 + bacon 5
    ASSERT_TRUE(tap(rest_keys::modQtyPlus));
    ASSERT_TRUE(tap(rest_keys::modQtyPlus));
    // From 3 the list's tier applies: 3 × (8 + 5).
    const QString shown = sheet()->shownAmount().toFixed(2);
    EXPECT_EQ(shown, QStringLiteral("39.00"));
    EXPECT_EQ(textOf(rest_keys::modAdd), QStringLiteral("Add to order · 39.00"));
    ASSERT_TRUE(tap(rest_keys::modAdd));
    const std::optional<ItemChoice> choice = await(std::move(task));
    ASSERT_TRUE(choice);
    // Passes the sheet's choice unchanged to the order, so the amount promised on the button is
    // checked against the total the order really stores.
    const RestItem line = rest->addItem(order.localId, burger, choice->course, choice->seat, choice->picks,
                                        choice->combo, choice->qty, choice->notes);
    EXPECT_EQ(line.lineTotal.toFixed(2), shown);
}

TEST_F(ModifiersSheetTest, CourseLabels)
{
    // Courses 1 to 3 have names of their own; 4 stands for the numbered form used beyond them.
    const std::tuple<int, QString, QString> cases[] = {
        {1, QStringLiteral("Starters"), QStringLiteral("المقبلات")},
        {2, QStringLiteral("Mains"), QStringLiteral("الرئيسي")},
        {3, QStringLiteral("Desserts"), QStringLiteral("الحلى")},
        {4, QStringLiteral("Course 4"), QStringLiteral("كورس 4")},
    };
    for (const auto& [course, en, ar] : cases) {
        setLanguage(QStringLiteral("en"));
        EXPECT_EQ(courseLabel(root.get(), course), en);
        setLanguage(QStringLiteral("ar"));
        EXPECT_EQ(courseLabel(root.get(), course), ar);
    }
}

TEST_F(ModifiersSheetTest, ClosingGivesNoChoice)
{
    auto task = open(input(burger, true));
    // No language is set in this test, so the Arabic name also shows which language the fixture
    // starts in.
    EXPECT_EQ(find<t1ui::T1Button>(rest_keys::modClose)->accessibleName(), QStringLiteral("إغلاق"));
    pictureOf(sheet(), QStringLiteral("modifiers-seat-ar"));
    // Uses the visible close button, where other tests call reject(); both must end the task
    // without a choice.
    ASSERT_TRUE(tap(rest_keys::modClose));
    EXPECT_EQ(await(std::move(task)), std::nullopt);
}

} // namespace
} // namespace pos::test
