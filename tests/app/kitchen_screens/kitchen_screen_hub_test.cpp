/*
 * Runs two tills in one process, a hub and the fixture's kitchen display as its client, joined
 * over a loopback link and sharing one fake back office and one clock. An order fired at the hub
 * must turn into tickets on the display, and a bump on the display must travel back to the hub.
 * The set-up depends on order: the back office is seeded first, then the hub pairs and starts, and
 * the client starts last because it needs the hub's port. The meal tests reuse that path and
 * change what is seeded.
 */
#include "kitchen_display_fixture.h"

#include "fake_display_hub.h"
#include "fake_einvoice_signer.h"
#include "fake_loop_timer.h"
#include "fake_printer.h"
#include "fake_restaurant.h"

#include "kitchen_screens/ticket_card.h"

#include "core/in_memory_secret_store.h"
#include "device/pos_api.h"
#include "restaurant/menu_options.h"
#include "sell/product.h"
#include "store/sqlite_pos_store.h"

#include <gtest/gtest.h>

namespace pos::test {
namespace {

namespace keys = kitchen_keys;

// The grill makes burgers, the drinks station tea.
const char* kRoutedStations =
    R"({"stations":[{"id":"s-grill","nameAr":"الشواية","nameEn":"Grill","targetMinutes":8,"sort":1},
                    {"id":"s-drinks","nameAr":"المشروبات","nameEn":"Drinks","sort":2}],
        "routes":[{"stationId":"s-grill","productId":"p-burger"},{"stationId":"s-drinks","productId":"p-tea"}]})";

// Fills in just enough of a product to sell it: stocked, untracked, priced at 10. The English name
// stays unset unless the caller adds one, so a display in English has the Arabic name to show. The
// id is read as Latin-1 and the name as UTF-8.
Product dish(const char* id, const char* nameAr)
{
    Product p;
    p.id = QString::fromLatin1(id);
    p.nameAr = QString::fromUtf8(nameAr);
    p.type = QStringLiteral("stocked");
    p.tracking = QStringLiteral("none");
    p.categoryId = QStringLiteral("c-main");
    p.salePrice = QStringLiteral("10");
    return p;
}

// The branch's cashier till, hub of the kitchen network ("main") on a free
// port of 127.0.0.1: its own store and back-office client, paired with the
// same fake back office and sharing the clock, its cashier signed in.
struct HubTill {
    // Brings the hub up in one go: store, controller, pairing, sign-in, then the restaurant side.
    // The calls are awaited in turn, because each stage uses what the one before it left behind.
    HubTill(FakeBackOffice& office, FakeClock& clock)
        : client(office.baseUrl(), QStringLiteral("ar"), std::chrono::seconds(5), false)
        , api(client)
    {
        store = SqlitePosStore::open(dir.filePath(QStringLiteral("hub.db")));
        // The dependencies hold unique pointers, so they are moved into the controller below and
        // must not be used after that. Timers, printer and signer are fakes.
        PosControllerDeps deps{.api = api, .store = *store, .secrets = secrets, .signer = signer, .clock = clock};
        deps.printers = printer.factory();
        deps.hub = std::make_unique<FakeDisplayHub>();
        deps.restaurant = [](PosController&) { return std::make_unique<FakeRestaurant>(); };
        deps.timer = std::make_unique<FakeLoopTimer>();
        deps.cardTimer = std::make_unique<FakeLoopTimer>();
        deps.reportError = [](std::exception_ptr, const QString&) {};
        controller = std::make_unique<PosController>(std::move(deps));
        // The staff list is read after pairing has finished and settled; the cashier is then
        // picked from it by id and signed in.
        await(controller->pair(QStringLiteral("DEMO-1234")), std::chrono::seconds(20));
        await(controller->settle(), std::chrono::seconds(20));
        for (const StaffMember& m : controller->staff()) {
            if (m.id == u"u-cashier")
                await(controller->pinLogin(m, QStringLiteral("1111")));
        }
        // Written before the restaurant controller is made, so that it starts in the hub's role.
        // The lanCode here and the one in the client's preferences in SetUp have to stay the same.
        store->setKv(QStringLiteral("rest.prefs"),
                     QStringLiteral(R"({"cashierMode":"on","lanRole":"main","lanCode":"123456"})"));
        rest = std::make_unique<RestaurantController>(*controller);
        // Port 0 lets the system choose a free port, so test runs side by side do not collide. It
        // must be set before start(); the client asks hubPort() for the number chosen.
        rest->lanPort = 0;
        await(rest->start(), std::chrono::seconds(20));
    }
    ~HubTill()
    {
        // The restaurant controller was made from the till's controller, so it goes first. The
        // shutdown is awaited while the store and the fakes are still alive.
        rest.reset();
        await(controller->shutdown(), std::chrono::seconds(20));
    }

    // Members are destroyed from the last to the first, so the order here matters: the controllers
    // go before the store and the fakes they were given, and the directory with the database file
    // goes last. The client also has to stand before the api, which is constructed from it.
    QTemporaryDir dir;
    t1api::T1ApiClient client;
    PosApi api;
    InMemorySecretStore secrets;
    FakeEInvoiceSigner signer;
    FakePrinter printer;
    std::unique_ptr<SqlitePosStore> store;
    std::unique_ptr<PosController> controller;
    std::unique_ptr<RestaurantController> rest;
};

// The fixture's kitchen display joins the hub as a client.
class KitchenScreenHubTest : public KitchenDisplayFixture {
protected:
    // Builds both ends of the link. A fatal assertion in here makes GoogleTest skip the test body,
    // so a test runs only with a hub that is up and a client that is connected.
    void SetUp() override
    {
        KitchenDisplayFixture::SetUp();
        office.state().restaurant.setup = Json::parse(kRoutedStations);
        // The permissions are granted before HubTill signs the cashier in, so the session it gets
        // can already create and view orders.
        for (FakeStaff& s : office.state().staff) {
            if (s.userId == u"u-cashier")
                s.permissions << QStringLiteral("orders.create") << QStringLiteral("orders.view");
        }
        // The hook runs after the default stations are set and before the hub pairs. An override
        // can therefore replace the setup as a whole and the hub will still pick it up.
        seed();
        hub = std::make_unique<HubTill>(office, clock);
        ASSERT_EQ(hub->rest->lanStatus(), LanStatus::hub);
        store->setKv(QStringLiteral("rest.prefs"),
                     QStringLiteral(R"({"lanRole":"client","lanHost":"127.0.0.1","lanCode":"123456"})"));
        rest = std::make_unique<RestaurantController>(*controller);
        // Known only once the hub has started, which is why the hub is built and checked before
        // the client.
        rest->lanPort = hub->rest->hubPort();
        await(rest->start());
        KitchenView kitchen;
        // Asks the controller at the time of the call, so the view follows the link as it goes
        // from connecting to connected.
        kitchen.lanStatus = [this] { return rest->lanStatus(); };
        RestaurantScope::installOn(root.get(), *rest, kitchen);
        ASSERT_TRUE(waitFor([&] { return rest->lanStatus() == LanStatus::connected; }));
    }
    // The screen goes first, while the controller it shows still exists. Then the client leaves
    // before its hub, and the fixture takes down what both of them share last.
    void TearDown() override
    {
        delete screen;
        screen = nullptr;
        rest.reset();
        hub.reset();
        KitchenDisplayFixture::TearDown();
    }

    // What the back office holds beyond the fixture's, before the hub pairs.
    virtual void seed() {}

    // An order of these dishes fired from the hub's cashier.
    QString fire(std::initializer_list<std::pair<const char*, const char*>> dishes)
    {
        // Adds one of each dish to a new takeaway order and waits for the send to finish. It
        // returns the local id, since the order's number is looked up later at the hub.
        const RestOrder o = hub->rest->newOrder(OrderType::takeaway);
        for (const auto& [id, name] : dishes)
            hub->rest->addItem(o.localId, dish(id, name), 1, std::nullopt);
        await(hub->rest->send(o.localId));
        return o.localId;
    }

    std::unique_ptr<HubTill> hub;
};

// Follows one order both ways across the link: hub to display when it is fired, display to hub
// when its ticket is bumped. The back office refuses the order throughout, so what the display
// shows cannot have come from there.
TEST_F(KitchenScreenHubTest, AFiredOrderShowsAndTheBumpBarBumpsItAtTheHubWithoutTheBackOffice)
{
    setLanguage(QStringLiteral("en"));
    open();
    // The fake back office answers an order's create with its items as sent,
    // without names; while it is unanswered the order keeps the names it has.
    office.script(QStringLiteral("/v1/orders"), FakeReply::error(503, QStringLiteral("server.unavailable")));
    // The burger is routed to the grill and the tea to the drinks station, so one order becomes
    // two tickets.
    const QString localId = fire({{"p-burger", "برجر"}, {"p-tea", "شاي"}});
    ASSERT_TRUE(waitFor([&] { return kds()->viewList().size() == 2; }));
    settle();
    // A copy taken before the bump: the view loses the bumped ticket, while this list still gives
    // its key for the checks further down.
    const std::vector<KdsTicket> list = kds()->viewList();
    for (const KdsTicket& t : list)
        EXPECT_TRUE(shown(keys::ticket(t.key))) << t.key.toStdString();
    const QString number = hub->rest->byLocal(localId)->number.value_or(QString());
    EXPECT_FALSE(number.isEmpty());
    EXPECT_EQ(textOf(keys::number(list.front().key)), QLatin1Char('#') + number);
    // The two tickets come from the same order, so no order between them is assumed: the drinks
    // ticket is found by its station. Its label is in Arabic on an English display because dish()
    // gives no English name.
    const QString drinksKey = list.front().stationId == u"s-drinks" ? list.front().key : list.back().key;
    EXPECT_EQ(find<t1ui::T1PosPressable>(keys::item(ticket(drinksKey).items.front().id))->label(),
              QStringLiteral("1  شاي"));
    // Both tickets are still to make: the all-day count has both dishes.
    EXPECT_TRUE(shown(keys::totals));

    // Enter bumps the first card: at once here, then at the hub.
    office.clearRequests();
    // Sent to the window rather than to a widget, so the key takes the route of a real key press.
    QTest::keyClick(root->windowHandle(), Qt::Key_Return);
    const QString key = list.front().key;
    EXPECT_EQ(ticket(key).status, QStringLiteral("bumped"));
    // The local status changes at once, but the hub hears of it over the link, so this has to
    // wait. The hub's ticket may be null, hence the check before its status is read.
    ASSERT_TRUE(waitFor([&] {
        const KdsTicket* atHub = hub->rest->kitchenState()->ticket(key);
        return atHub && atHub->status == u"bumped";
    }));
    settle();
    EXPECT_EQ(kds()->viewList().size(), 1u);
    // A display on the hub's link never posts the action itself.
    for (const FakeRequest& r : office.requests())
        EXPECT_FALSE(r.path.startsWith(QStringLiteral("/v1/kds/tickets"))) << r.path.toStdString();
    picture(QStringLiteral("kitchen-hub-en"));
}

// The grill makes a burger meal (a side and a drink, extras to add) from the
// menu; the catalog names the parts.
class KitchenScreenHubMealTest : public KitchenScreenHubTest {
protected:
    // Replaces the two default stations with a grill alone and one route, so a meal gives a single
    // ticket. The combo options carry product ids without names, so the names in both languages
    // come from the product rows added below.
    void seed() override
    {
        office.state().restaurant.setup = Json::parse(R"({
            "stations":[{"id":"s-grill","nameAr":"الشواية","nameEn":"Grill","targetMinutes":8,"sort":1}],
            "routes":[{"stationId":"s-grill","productId":"p-meal"}],
            "groups":[{"id":"g-extras","nameAr":"إضافات","nameEn":"Extras","minSelect":0,"maxSelect":3,
                       "modifiers":[{"id":"m-cheese","groupId":"g-extras","nameAr":"جبنة شيدر",
                                     "nameEn":"Cheddar cheese","price":"3.00","available":true}]}],
            "productGroups":[{"groupId":"g-extras","productId":"p-meal","sort":1}],
            "combos":[{"id":"slot-side","productId":"p-meal","nameAr":"الطبق الجانبي","nameEn":"Side",
                       "options":[{"productId":"p-fries","upcharge":"0.00","isDefault":true},
                                  {"productId":"p-rings","upcharge":"3.00"}]},
                      {"id":"slot-drink","productId":"p-meal","nameAr":"المشروب","nameEn":"Drink",
                       "options":[{"productId":"p-cola","upcharge":"0.00","isDefault":true}]}]})");
        const std::pair<const char*, std::pair<const char*, const char*>> parts[] = {
            {"p-meal", {"وجبة برجر", "Burger meal"}},
            {"p-fries", {"بطاطس مقلية", "French fries"}},
            {"p-rings", {"حلقات البصل", "Onion rings"}},
            {"p-cola", {"كولا", "Cola"}},
        };
        for (const auto& [id, names] : parts) {
            office.state().sync.putRow(QStringLiteral("products"),
                                       Json{{"id", id}, {"name_ar", names.first}, {"name_en", names.second},
                                            {"type", "stocked"}, {"tracking", "none"}, {"is_weighted", false},
                                            {"base_unit_id", "u-piece"}, {"category_id", "c-main"},
                                            {"sale_price", "9.00"}, {"barcodes", Json::array()}});
        }
    }
};

// What the cashier chose is what the cook reads: the meal's side and drink,
// its extras and who sent it, in the display's language; the item's note as
// it was typed.
TEST_F(KitchenScreenHubMealTest, AMealShowsItsPartsAndExtrasInTheDisplaysLanguage)
{
    Product meal = dish("p-meal", "وجبة برجر");
    meal.nameEn = QStringLiteral("Burger meal");
    const RestOrder o = hub->rest->newOrder(OrderType::takeaway);
    // The onion rings are picked although the fries are the default side, so a card that showed
    // defaults instead of choices would fail. The returned item's key finds its lines on the card.
    const RestItem added = hub->rest->addItem(o.localId, meal, 1, std::nullopt, {ModifierPick{QStringLiteral("m-cheese")}},
                                              {ComboPick{QStringLiteral("slot-side"), QStringLiteral("p-rings")},
                                               ComboPick{QStringLiteral("slot-drink"), QStringLiteral("p-cola")}},
                                              std::nullopt, QStringLiteral("بدون ثلج"));
    await(hub->rest->send(o.localId));
    ASSERT_TRUE(waitFor([&] { return rest->activeTickets().size() == 1; }));
    const QString cashier = hub->controller->session()->name;
    struct Case {
        const char* language;
        const char* name;
        const char* parts;
        const char* extras;
        const char* role;
    };
    // The characters U+2068 and U+2069 isolate a name's writing direction, so an Arabic name
    // inside an English line, or the reverse, does not reorder the text around it. They are part
    // of the expected strings.
    const Case cases[] = {
        {"en", "1  \u2068Burger meal\u2069", "+ \u2068Onion rings\u2069 · \u2068Cola\u2069", "\u2068Cheddar cheese\u2069",
         " · Cashier"},
        {"ar", "1  \u2068وجبة برجر\u2069", "+ \u2068حلقات البصل\u2069 · \u2068كولا\u2069", "\u2068جبنة شيدر\u2069",
         " · كاشير"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        setLanguage(QString::fromLatin1(c.language));
        // The program's own window.
        root->resize(1280, 720);
        open();
        ASSERT_EQ(kds()->viewList().size(), 1u);
        const QString key = kds()->viewList().front().key;
        auto* card = find<TicketCard>(keys::ticket(key));
        ASSERT_NE(card, nullptr);
        // The dish name and the sender are searched for among the card's texts, while parts,
        // extras and notes are read by their own keys.
        QStringList texts;
        for (auto* t : card->findChildren<t1ui::T1Text*>())
            texts << t->text();
        EXPECT_TRUE(texts.contains(QString::fromUtf8(c.name))) << texts.join(u'|').toStdString();
        EXPECT_EQ(textOf(keys::combo(added.key)), QString::fromUtf8(c.parts));
        EXPECT_EQ(textOf(keys::modifiers(added.key)), QString::fromUtf8(c.extras));
        EXPECT_EQ(textOf(keys::itemNotes(added.key)), QStringLiteral("بدون ثلج"));
        EXPECT_TRUE(texts.contains(cashier + QString::fromUtf8(c.role))) << texts.join(u'|').toStdString();
        picture(QStringLiteral("kitchen-meal-") + QString::fromLatin1(c.language));
    }
    // The back office's ticket of the order, which a display without the
    // hub shows, names the same.
    Json& feed = office.state().restaurant.feeds[QStringLiteral("s-grill")];
    // The lookup may create the entry, which is then no array yet, so the type is checked before
    // the size. The order reaches the back office in its own time, hence the wait.
    ASSERT_TRUE(waitFor([&] { return feed.is_array() && !feed.empty(); }));
    const KdsTicket fromOffice = KdsTicket::fromServer(feed.back(), QDateTime::currentDateTimeUtc());
    ASSERT_EQ(fromOffice.items.size(), 1u);
    const KdsItem& made = fromOffice.items.front();
    // The parts keep the order of the slots, side before drink, and carry both languages, so the
    // display can choose when it draws.
    EXPECT_EQ(made.combo, (std::vector<KdsComboPart>{{QStringLiteral("حلقات البصل"), QStringLiteral("Onion rings")},
                                                     {QStringLiteral("كولا"), QStringLiteral("Cola")}}));
    EXPECT_EQ(made.modifierLines(false), QStringList{QStringLiteral("Cheddar cheese")});
    EXPECT_EQ(made.modifierLines(true), QStringList{QStringLiteral("جبنة شيدر")});
}

} // namespace
} // namespace pos::test
