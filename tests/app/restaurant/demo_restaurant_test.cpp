// The demo back office's restaurant, as a newcomer meets it: every device
// code pairs as its device, and the setup, menu, price list and delivery-app
// order read back through the till's own readers. The demo shop next door
// keeps its catalog and shows no restaurant.

#include "controller_fixture.h"

#include "restaurant/menu_rules.h"
#include "restaurant/restaurant_controller.h"

#include <QRegularExpression>

namespace pos::test {
namespace {

// Fixture for a till paired with the demo back office. The constructor seeds that office,
// pairAndStart makes the restaurant controller, and signIn comes after it because it uses rest,
// which is null until then. Tests that create orders or handle delivery orders sign in first;
// those that just read the setup do not.
class DemoRestaurantTest : public ControllerFixture {
protected:
    DemoRestaurantTest()
    {
        // Both the shop's catalog and the restaurant are seeded in one office, so a test can show
        // that a device gets its own branch's data and not the other's.
        office.state().seedDemoCatalog();
        office.state().seedDemoRestaurant();
    }

    void TearDown() override
    {
        // The restaurant controller was built over *controller, so it is destroyed before the base
        // fixture takes its own things down.
        rest.reset();
        ControllerFixture::TearDown();
    }

    // Pairs with the code, lets the catch-up finish and starts the
    // restaurant side over the till.
    void pairAndStart(const QString& code)
    {
        await(controller->pair(code));
        await(controller->settle());
        rest = std::make_unique<RestaurantController>(*controller);
        await(rest->start());
    }

    // The PIN login has to finish before the restaurant side's online step runs, hence two awaits
    // in this order.
    void signIn(const QString& userId, const QString& pin)
    {
        await(controller->pinLogin(member(userId), pin));
        await(rest->onOnline());
    }

    // Searches what the till itself has loaded, not the back office's data. A null result is
    // therefore how tests show that a product did not reach this device.
    const Product* product(const QString& id) const
    {
        for (const Product& p : controller->catalog().products()) {
            if (p.id == id)
                return &p;
        }
        return nullptr;
    }

    // Keeps the controller's order, so the list comparisons in the tests check the order of the
    // staff as well as who is there.
    QStringList staffIds() const
    {
        QStringList out;
        for (const StaffMember& m : controller->staff())
            out.append(m.id);
        return out;
    }

    std::unique_ptr<RestaurantController> rest;
};

TEST(DemoRestaurantCodes, AreSixDigitsEachAndDistinctFromTheShopsCodes)
{
    FakeBackOfficeState state;
    // The shop is seeded before the restaurant, and the check on the first four codes below
    // depends on that order.
    state.seedDemo();
    state.seedDemoCatalog();
    state.seedDemoRestaurant();
    const QRegularExpression sixDigits(QStringLiteral("^[0-9]{6}$"));
    QStringList codes;
    for (const FakePairingCode& code : state.pairingCodes) {
        // Looked up before being added, so a code that occurs twice fails on its second occurrence
        // and is named in the message.
        EXPECT_FALSE(codes.contains(code.code)) << code.code.toStdString();
        codes.append(code.code);
    }
    for (const FakeDemoCode& code : kDemoRestaurantCodes)
        EXPECT_TRUE(sixDigits.match(QString::fromLatin1(code.code)).hasMatch()) << code.code;
    // The shop's codes stay as they were.
    EXPECT_EQ(codes.mid(0, 4), (QStringList{QStringLiteral("DEMO-1234"), QStringLiteral("DEMO-5678"),
                                            QStringLiteral("246810"), QStringLiteral("135790")}));
    // The four shop codes checked above and five more.
    EXPECT_EQ(codes.size(), 9);
}

// Adds a pairing code as parameter, so the test below runs once for each entry of
// kDemoRestaurantCodes with a fresh fixture.
class DemoRestaurantDeviceTest : public DemoRestaurantTest, public ::testing::WithParamInterface<FakeDemoCode> {};

TEST_P(DemoRestaurantDeviceTest, PairsAsItsDeviceAndReadsTheBranchSetup)
{
    const FakeDemoCode code = GetParam();
    const QString mode = QString::fromLatin1(code.mode);
    pairAndStart(QString::fromLatin1(code.code));

    ASSERT_TRUE(controller->device());
    EXPECT_EQ(controller->device()->mode, mode);
    EXPECT_EQ(controller->device()->code, QString::fromLatin1(code.deviceCode));
    EXPECT_EQ(controller->device()->branchId, u"b-rest");
    EXPECT_EQ(rest->deviceMode(), mode);
    // Each flag is compared with the mode instead of just expected true, so a kitchen display must
    // also deny being a board, a kiosk or a waiter device.
    EXPECT_EQ(rest->isKitchen(), mode == u"kitchen");
    EXPECT_EQ(rest->isBoard(), mode == u"ready_board");
    EXPECT_EQ(rest->isKiosk(), mode == u"kiosk");
    EXPECT_EQ(rest->isWaiter(), mode == u"waiter");
    // Every device of the branch reads the same setup and menu.
    EXPECT_TRUE(rest->setupLoaded());
    EXPECT_EQ(rest->floors().size(), 2u);
    EXPECT_EQ(rest->stations().size(), 2u);
    EXPECT_TRUE(product(QStringLiteral("p-r-burger")));
    // This product belongs to the shop, whose catalog is seeded in the same office; finding it
    // here would mean the branches had mixed.
    EXPECT_FALSE(product(QStringLiteral("p-water")));
    // The branch's own staff and the owner; none of the shop's.
    EXPECT_EQ(staffIds(), (QStringList{QStringLiteral("u-owner"), QStringLiteral("u-rest-cashier"),
                                       QStringLiteral("u-waiter")}));
    // A kitchen display and a ready board read their feeds from the back
    // office without a sign-in.
    if (rest->isKitchen()) {
        await(rest->refreshTickets());
        EXPECT_FALSE(rest->ticketsError());
        // An empty error could also mean that nothing was asked, so the requests themselves are
        // checked: one feed for each of the two stations.
        EXPECT_FALSE(office.requestsTo(QStringLiteral("/v1/kds/st-grill/feed")).isEmpty());
        EXPECT_FALSE(office.requestsTo(QStringLiteral("/v1/kds/st-drinks/feed")).isEmpty());
    }
    if (rest->isBoard()) {
        await(rest->refreshBoard());
        EXPECT_FALSE(rest->boardError());
        EXPECT_FALSE(office.requestsTo(QStringLiteral("/v1/pos/restaurant/ready-board")).isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(EveryCode, DemoRestaurantDeviceTest, ::testing::ValuesIn(kDemoRestaurantCodes),
                         [](const ::testing::TestParamInfo<FakeDemoCode>& info) {
                             // Names each run after its device code. GoogleTest accepts only
                             // letters, digits and underscores here and wants the names unique, so
                             // new demo codes have to keep to that.
                             return std::string(info.param.deviceCode);
                         });

// One long walk through the setup: tables, modifier groups, the meal, sold-out products, price
// lists and service charge. The reading parts need no sign-in; the cashier signs in just before
// the first order is made.
TEST_F(DemoRestaurantTest, TheSetupReadsBackWithItsFloorsMenuOptionsAndPriceList)
{
    pairAndStart(QStringLiteral("424242"));
    EXPECT_TRUE(rest->cashierRestaurant());

    // Twelve tables on two floors: one reserved, one being cleaned.
    ASSERT_EQ(rest->floors().size(), 2u);
    EXPECT_EQ(rest->floors()[0].nameEn, u"Main hall");
    EXPECT_EQ(rest->floors()[0].tables.size(), 8u);
    EXPECT_EQ(rest->floors()[1].tables.size(), 4u);
    // Counts the tables by the state the till shows, which is not always the stored status: t-10
    // is stored as cleaning but counted under paid. The counts 10 + 1 + 1 account for the twelve
    // tables.
    QMap<QString, int> states;
    QStringList names;
    for (const Floor& floor : rest->floors()) {
        for (const DiningTable& table : floor.tables) {
            ++states[rest->tableState(table)];
            names.append(table.name);
        }
    }
    EXPECT_EQ(names.size(), 12);
    EXPECT_EQ(names.first(), u"1");
    // Names are collected floor by floor, so first and last also show that the order of floors and
    // tables survived loading.
    EXPECT_EQ(names.last(), u"12");
    EXPECT_EQ(states.value(QStringLiteral("free")), 10);
    EXPECT_EQ(states.value(QStringLiteral("reserved")), 1);
    // A table being cleaned reads as paid until it is free again.
    EXPECT_EQ(states.value(QStringLiteral("paid")), 1);
    ASSERT_TRUE(rest->table(QStringLiteral("t-10")));
    EXPECT_EQ(rest->table(QStringLiteral("t-10"))->status, u"cleaning");
    EXPECT_EQ(rest->tableState(*rest->table(QStringLiteral("t-5"))), u"reserved");
    EXPECT_EQ(rest->tableState(*rest->table(QStringLiteral("t-2"))), u"free");

    // The burger: a required size (one of two), then extras with one free.
    const ProductOptions& burger = rest->optionsFor(QStringLiteral("p-r-burger"));
    ASSERT_EQ(burger.groups.size(), 2u);
    const ModifierGroup& size = burger.groups[0];
    EXPECT_EQ(size.id, u"g-size");
    EXPECT_EQ(size.options.size(), 2u);
    EXPECT_EQ(groupRule(size, false), u"Required · choose 1");
    // With nothing picked the required size is what is reported. The size has no default either,
    // which is why defaultPicks returns no modifiers below: the choice has to be made for each
    // burger.
    const std::optional<PickProblem> missing = checkPicks(burger, {}, {});
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->code, u"modifiers.required");
    EXPECT_EQ(defaultPicks(burger).modifiers.size(), 0u);
    const ModifierGroup& extras = burger.groups[1];
    EXPECT_EQ(extras.id, u"g-extras");
    EXPECT_EQ(extras.freeCount, 1);
    EXPECT_EQ(groupRule(extras, false), u"up to 3 · 1 free");
    // One size and two extras, which satisfies both groups. The free one counts within the extras,
    // so it does not make the size free.
    const std::vector<ModifierPick> picks{{QStringLiteral("m-double"), 1}, {QStringLiteral("m-cheese"), 1},
                                          {QStringLiteral("m-jalapeno"), 1}};
    EXPECT_FALSE(checkPicks(burger, picks, {}));
    // The double (8.00) and the cheese (3.00); the cheaper jalapeños are free.
    EXPECT_EQ(optionsExtra(burger, picks, {}), Dec::parse("11.00"));

    // The meal: a side and a drink, the defaults fries and cola.
    const ProductOptions& meal = rest->optionsFor(QStringLiteral("p-r-meal"));
    EXPECT_TRUE(meal.groups.empty());
    ASSERT_EQ(meal.combo.size(), 2u);
    const DefaultPicks mealDefaults = defaultPicks(meal);
    ASSERT_EQ(mealDefaults.combo.size(), 2u);
    EXPECT_EQ(mealDefaults.combo[0].productId, u"p-r-fries");
    EXPECT_EQ(mealDefaults.combo[1].productId, u"p-r-cola");
    EXPECT_FALSE(checkPicks(meal, {}, mealDefaults.combo));
    // Rings instead of the default fries, with the default cola kept: the whole extra for the meal
    // is 3.00.
    EXPECT_EQ(optionsExtra(meal, {}, {{QStringLiteral("slot-side"), QStringLiteral("p-r-rings")},
                                      {QStringLiteral("slot-drink"), QStringLiteral("p-r-cola")}}),
              Dec::parse("3.00"));
    EXPECT_TRUE(rest->optionsFor(QStringLiteral("p-r-cola")).isEmpty());

    // Compares the complete set, so another product marked sold out would fail as well.
    EXPECT_EQ(rest->soldOut(), QSet<QString>{QStringLiteral("p-r-shake")});

    // One price list, for dine-in orders only, dearer than the menu.
    ASSERT_EQ(rest->priceLists().size(), 1u);
    EXPECT_EQ(rest->listsFor(OrderType::dineIn).size(), 1u);
    EXPECT_TRUE(rest->listsFor(OrderType::takeaway).empty());
    EXPECT_FALSE(rest->requirePriceList());
    const Product* burgerProduct = product(QStringLiteral("p-r-burger"));
    const Product* cola = product(QStringLiteral("p-r-cola"));
    ASSERT_TRUE(burgerProduct && cola);
    signIn(QStringLiteral("u-rest-cashier"), QStringLiteral("5555"));
    const RestOrder hall = rest->newOrder(OrderType::dineIn, QStringLiteral("t-2"), 3);
    // The list is chosen for this one order. The takeaway below has none and keeps the menu price:
    // 25.00 for the burger against 28.00 in the hall.
    rest->setPriceList(hall.localId, QStringLiteral("pl-dine-in"));
    // Read again by local id, because hall is a copy taken before the price list was set.
    const RestOrder inHall = *rest->byLocal(hall.localId);
    EXPECT_EQ(rest->basePrice(*burgerProduct, &inHall), Dec::parse("28.00"));
    EXPECT_EQ(rest->basePrice(*cola, &inHall, Dec::of(4)), Dec::parse("6.00"));
    const RestOrder away = rest->newOrder(OrderType::takeaway);
    EXPECT_EQ(rest->basePrice(*burgerProduct, &away), Dec::parse("25.00"));

    // The hall's orders carry a 12.5 % service charge; a takeaway none.
    EXPECT_EQ(rest->serviceChargePct(), Dec::parse("12.5"));
    // The order carries its own percentage, which matches the branch setting for dine-in. For a
    // takeaway the value is absent rather than zero.
    EXPECT_EQ(inHall.serviceChargePct, Dec::parse("12.5"));
    EXPECT_FALSE(away.serviceChargePct);
}

// Checks that optional product facts arrive when given and stay absent when not. The lemonade is
// the plain case with none of them, so a default slipping in would show there.
TEST_F(DemoRestaurantTest, SomeProductsCarryNutritionFacts)
{
    pairAndStart(QStringLiteral("424242"));
    const Product* burger = product(QStringLiteral("p-r-burger"));
    ASSERT_TRUE(burger);
    EXPECT_EQ(burger->calories, 650);
    EXPECT_EQ(burger->prepTimeMin, 12);
    EXPECT_EQ(burger->allergens, (QStringList{QStringLiteral("gluten"), QStringLiteral("milk"), QStringLiteral("sesame")}));
    const Product* fries = product(QStringLiteral("p-r-fries"));
    ASSERT_TRUE(fries);
    EXPECT_TRUE(fries->highSalt);
    const Product* cola = product(QStringLiteral("p-r-cola"));
    ASSERT_TRUE(cola);
    EXPECT_EQ(cola->caffeineMg, 34);
    const Product* lemonade = product(QStringLiteral("p-r-lemonade"));
    ASSERT_TRUE(lemonade);
    EXPECT_FALSE(lemonade->calories || lemonade->caffeineMg || lemonade->prepTimeMin || lemonade->highSalt);
    EXPECT_TRUE(lemonade->allergens.isEmpty());
    // The shop's till also has eight products in three categories, so these counts cannot tell the
    // two catalogs apart; the product ids do that.
    EXPECT_EQ(controller->catalog().products().size(), 8);
    EXPECT_EQ(controller->catalog().categories().size(), 3);
}

// Follows one delivery-app order from the waiting list to acceptance. It needs a signed-in cashier
// and an explicit refresh before the list is read.
TEST_F(DemoRestaurantTest, TheWaitingDeliveryAppOrderIsListedAndAccepted)
{
    pairAndStart(QStringLiteral("424242"));
    signIn(QStringLiteral("u-rest-cashier"), QStringLiteral("5555"));
    await(rest->refreshPending());
    EXPECT_FALSE(rest->pendingError());
    ASSERT_EQ(rest->pending().size(), 1u);
    const PendingOnline& waiting = rest->pending()[0];
    EXPECT_EQ(waiting.providerLabel(false), u"HungerStation");
    EXPECT_EQ(waiting.total, Dec::parse("75.00"));
    EXPECT_EQ(waiting.prepMinutes, 15);
    ASSERT_TRUE(waiting.receivedAt);
    // The order must lie in the past by the controller's own clock, since it is already waiting
    // when the till first sees it.
    EXPECT_LT(*waiting.receivedAt, controller->now());
    ASSERT_EQ(waiting.items.size(), 2u);
    EXPECT_EQ(waiting.items[0].qty, Dec::of(2));
    EXPECT_EQ(waiting.items[0].modifiers.size(), 2);

    // Accepts with 20 minutes although the order came with 15. The log entry checked below ends in
    // 20, so it is the till's figure that reached the back office.
    await(rest->acceptPending(QStringLiteral("agg-1"), 20));
    EXPECT_TRUE(rest->pending().empty());
    EXPECT_EQ(office.state().restaurant.log.last(), u"accept agg-1 20");
}

// Sends a table order and then a takeaway from a waiter device. The number is read after sending,
// and the second order goes on from the first: 101, then 102, with no separate series for
// takeaways.
TEST_F(DemoRestaurantTest, OrdersAreNumberedWhenTheBackOfficeCreatesThem)
{
    pairAndStart(QStringLiteral("515151"));
    signIn(QStringLiteral("u-waiter"), QStringLiteral("3333"));
    const Product* burger = product(QStringLiteral("p-r-burger"));
    const Product* cola = product(QStringLiteral("p-r-cola"));
    ASSERT_TRUE(burger && cola);

    const RestOrder table = rest->newOrder(OrderType::dineIn, QStringLiteral("t-2"), 3);
    rest->addItem(table.localId, *burger, 2, 1,
                  {{QStringLiteral("m-double"), 1}, {QStringLiteral("m-cheese"), 1}, {QStringLiteral("m-jalapeno"), 1}});
    rest->addItem(table.localId, *cola, 1, std::nullopt);
    await(rest->send(table.localId));
    // Fetched again after sending, because table is a copy from before the order had an id and a
    // number.
    const RestOrder sent = *rest->byLocal(table.localId);
    ASSERT_TRUE(sent.id);
    EXPECT_EQ(sent.number, u"101");
    // Looks the order up in the office's own data by the id the till received, which shows that
    // both sides mean the same order.
    const nlohmann::ordered_json& created = office.state().restaurant.orders[*sent.id];
    EXPECT_EQ(created["number"], "101");
    EXPECT_EQ(created["tableId"], "t-2");
    ASSERT_EQ(created["items"].size(), 2u);
    for (const auto& item : created["items"])
        EXPECT_EQ(item["status"], "fired");

    const RestOrder away = rest->newOrder(OrderType::takeaway);
    // Uses the same product again, which shows that the two orders keep separate items.
    rest->addItem(away.localId, *cola, 1, std::nullopt);
    await(rest->send(away.localId));
    EXPECT_EQ(rest->byLocal(away.localId)->number, u"102");
}

// The counterpart to the restaurant tests: the same seeded office, but paired with one of the
// shop's codes. The burger must be missing and the water present, the reverse of what a restaurant
// device sees.
TEST_F(DemoRestaurantTest, TheShopTillKeepsItsCatalogAndShowsNoRestaurant)
{
    pairAndStart(QStringLiteral("246810"));
    EXPECT_EQ(controller->device()->branchId, u"b-main");
    EXPECT_EQ(controller->catalog().products().size(), 8);
    EXPECT_EQ(controller->catalog().categories().size(), 3);
    EXPECT_FALSE(product(QStringLiteral("p-r-burger")));
    EXPECT_TRUE(product(QStringLiteral("p-water")));
    EXPECT_EQ(staffIds(), (QStringList{QStringLiteral("u-owner"), QStringLiteral("u-cashier"),
                                       QStringLiteral("u-cashier-nd"), QStringLiteral("u-super")}));
    // Loaded and empty are different things: the setup request has succeeded, and this branch
    // simply has no floors. Code that takes missing floors for a setup still loading would wait
    // for ever on a shop till.
    EXPECT_TRUE(rest->setupLoaded());
    EXPECT_TRUE(rest->floors().empty());
    EXPECT_FALSE(rest->cashierRestaurant());
}

} // namespace
} // namespace pos::test
