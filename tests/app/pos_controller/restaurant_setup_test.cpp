/*
 * Runs the restaurant controller against a fake back office and checks how it takes in the
 * restaurant setup and the list of open orders. The first group of tests puts a setup into the
 * office's state, refreshes, and compares what the controller exposes with what it stored under
 * "rest.setup". The second group prepares rows in the office and orders on the device, calls
 * refreshOrders() and checks which side wins. Both build on RestaurantFixture, and what is put
 * into the office's state counts only from the next request on. Scripted, dropped or delayed
 * replies stand in for failures and for changes made while a request is out.
 */
#include "restaurant_fixture.h"

#include "t1_api/t1_api_exception.h"

namespace pos::test {
namespace {

// The till's main loop finds the back office again.
#define backOnline()                                                                                                   \
    do {                                                                                                               \
        online();                                                                                                      \
        controller->touch();                                                                                           \
        timer->fire();                                                                                                 \
        await(controller->settle());                                                                                   \
    } while (false)

QStringList optionIds(const RestaurantController& rest)
{
    return rest.productOptionOrder();
}

// Reduces the groups to their ids in the order given, so that one comparison covers both which
// groups are linked and how they are sorted.
QStringList groupIds(const ProductOptions& options)
{
    QStringList out;
    for (const ModifierGroup& g : options.groups)
        out.append(g.id);
    return out;
}

// A setup with two floors out of order, groups linked out of order, a
// product with combo slots only and one linked only to an unknown group.
Json fullSetup()
{
    // Entries of the wrong type are mixed in on purpose: the 7 among the tables and "junk" among
    // the price lists have to be dropped, while the numeric ids 10, 5, 77 and 2 have to be read as
    // text. The sort of 1.9 puts group 10 before g2 with its 2, although g2 is linked first.
    return Json::parse(R"({
      "floors": [
        {"id": "f2", "nameAr": "السطح", "sort": 2, "tables": [{"id": "t9", "name": "9"}]},
        {"id": "f1", "nameAr": "الصالة", "sort": 1, "tables": [{"id": "t1", "name": "1"}, 7]}
      ],
      "stations": [{"id": "s2", "nameAr": "مشروبات", "sort": 5}, {"id": "s1", "nameAr": "شواية", "sort": 1}],
      "routes": [{"stationId": "s1", "categoryId": "c1"}, {"stationId": "s2", "productId": "p2"}],
      "groups": [{"id": 10, "nameAr": "صوص", "modifiers": []},
                 {"id": "g2", "nameAr": "إضافات", "modifiers": [{"id": "m1", "nameAr": "جبن", "price": "2"}]}],
      "productGroups": [{"groupId": "g2", "productId": "p1", "sort": 2},
                        {"groupId": 10, "productId": "p1", "sort": 1.9},
                        {"groupId": "nope", "productId": "p3"},
                        {"groupId": "g2", "productId": 5}],
      "combos": [{"id": "slot1", "productId": "p4", "nameAr": "مشروب", "options": [{"productId": "p2"}]},
                 {"id": "slot2", "productId": "p1", "nameAr": "جانبي", "options": []}],
      "soldOut": ["p2", 77],
      "device": {"stationIds": ["s1", 2], "serviceChargePct": "12.5", "priceListId": "pl1", "requirePriceList": true},
      "priceLists": [{"id": "pl1", "name": "داخلي", "items": []}, "junk"]
    })");
}

// Starts with a paired device and an office that already holds fullSetup(). It does not call
// start(), so a test can still replace the setup or script a reply before the first request.
class RestaurantSetupTest : public RestaurantFixture {
protected:
    void SetUp() override
    {
        RestaurantFixture::SetUp();
        pairDemo();
        office.state().restaurant.setup = fullSetup();
    }
    // Used both to script replies and to count requests, so it has to match the path the
    // controller asks for; otherwise a scripted failure would not be met and a count would stay at
    // zero.
    const QString setupPath = QStringLiteral("/v1/pos/restaurant");
};

// Reads the full setup once over the connection, then once more from the store after a restart
// with the connection down.
TEST_F(RestaurantSetupTest, ASetupIsReadStoredAsReceivedAndAppliedAgainAtStart)
{
    await(rest->start());
    EXPECT_TRUE(rest->setupLoaded());
    ASSERT_EQ(rest->floors().size(), 2u);
    // f2 is sent first with sort 2, f1 second with sort 1, so f1 in front shows that floors are
    // ordered by sort and not by arrival.
    EXPECT_EQ(rest->floors()[0].id, u"f1");
    // f1 is sent with two entries in its tables; the bare 7 is not an object and is left out,
    // which leaves table t1.
    EXPECT_EQ(rest->floors()[0].tables.size(), 1u);
    ASSERT_EQ(rest->stations().size(), 2u);
    EXPECT_EQ(rest->stations()[0].id, u"s1");
    ASSERT_EQ(rest->routes().size(), 2u);
    // Routes have no sort and keep the order received, so the one for s2 stays second even though
    // station s2 moved behind s1.
    EXPECT_EQ(rest->routes()[1].stationId, u"s2");
    // Linked products first in order of appearance (ids as text), then the
    // combo-only one; the product linked to an unknown group only gets none.
    EXPECT_EQ(optionIds(*rest), (QStringList{QStringLiteral("p1"), QStringLiteral("5"), QStringLiteral("p4")}));
    EXPECT_EQ(groupIds(rest->optionsFor(QStringLiteral("p1"))), (QStringList{QStringLiteral("10"), QStringLiteral("g2")}));
    // slot2 has an empty options list and still counts as a combo slot of p1.
    EXPECT_EQ(rest->optionsFor(QStringLiteral("p1")).combo.size(), 1u);
    EXPECT_TRUE(rest->optionsFor(QStringLiteral("p4")).groups.empty());
    ASSERT_EQ(rest->optionsFor(QStringLiteral("p4")).combo.size(), 1u);
    EXPECT_EQ(rest->optionsFor(QStringLiteral("p4")).combo[0].id, u"slot1");
    EXPECT_TRUE(rest->optionsFor(QStringLiteral("p3")).isEmpty());
    // optionsFor() answers with an empty value for p3, so this separate check is needed to show
    // that no entry for p3 is kept in the map either.
    EXPECT_FALSE(rest->productOptions().contains(QStringLiteral("p3")));
    EXPECT_EQ(rest->soldOut(), (QSet<QString>{QStringLiteral("p2"), QStringLiteral("77")}));
    EXPECT_EQ(rest->stationIds(), (QStringList{QStringLiteral("s1"), QStringLiteral("2")}));
    EXPECT_EQ(rest->serviceChargePct(), Dec::parse(QStringLiteral("12.5")));
    EXPECT_EQ(rest->priceListId().value_or(QString()), u"pl1");
    EXPECT_TRUE(rest->requirePriceList());
    EXPECT_EQ(rest->priceLists().size(), 1u);
    EXPECT_FALSE(rest->setupLoading());
    // The dropped 7 and "junk" do not count as an error: a stray entry that is not an object is
    // passed over without a message.
    EXPECT_FALSE(rest->setupError());
    // The store holds the answer as received, stray entries included, and not the parsed form. It
    // is parsed again at each start, so the same rules apply to the stored copy.
    EXPECT_EQ(*stored("rest.setup"), office.state().restaurant.setup);

    // Offline after a restart: the stored setup is in force before any request.
    restart();
    offline();
    // The only request that could bring a setup is dropped, so the two floors and the 12.5 below
    // can come from nowhere but the store.
    office.script(setupPath, FakeReply::dropped());
    await(rest->start());
    EXPECT_EQ(rest->floors().size(), 2u);
    EXPECT_EQ(rest->serviceChargePct(), Dec::parse(QStringLiteral("12.5")));
}

// Sends one device block after another to the same controller and checks each setting, including
// what it falls back to when it is absent or of the wrong type.
TEST_F(RestaurantSetupTest, DeviceSettingsReadWithTheirDefaults)
{
    await(rest->start());
    // The expected values for one device block. An empty pct means that no service charge applies,
    // which is not the same as a charge of 0.
    struct Case {
        const char* device;
        std::optional<Dec> pct;
        std::optional<QString> list;
        bool require;
        int stations;
    };
    // The order of the rows matters, because a charge that does not read keeps the one before it.
    // The first row clears the 12.5 left by fullSetup(), the second sets it anew, and "ten" then
    // keeps it. The "pl9" row names no charge at all and so clears it again. In that row "yes" is
    // not a boolean and counts as false, and "s1" is not a list and gives no stations.
    const Case cases[] = {
        {nullptr, std::nullopt, std::nullopt, false, 0},
        {R"({"serviceChargePct": "12.5"})", Dec::parse(QStringLiteral("12.5")), std::nullopt, false, 0},
        // After the good 12.5: a percentage that does not read keeps it.
        {R"({"serviceChargePct": "ten"})", Dec::parse(QStringLiteral("12.5")), std::nullopt, false, 0},
        {R"({"serviceChargePct": 10})", Dec::of(10), std::nullopt, false, 0},
        {R"({"serviceChargePct": 12.5})", Dec::parse(QStringLiteral("12.5")), std::nullopt, false, 0},
        {R"({"priceListId": "pl9", "requirePriceList": "yes", "stationIds": "s1"})", std::nullopt,
         QStringLiteral("pl9"), false, 0},
        {R"({"requirePriceList": true, "stationIds": ["a", "b"]})", std::nullopt, std::nullopt, true, 2},
    };
    for (const Case& c : cases) {
        // Starting from an empty object leaves out the "device" key altogether for the null row,
        // which tests a missing block and not an empty one.
        Json setup = Json::object();
        if (c.device)
            setup["device"] = Json::parse(c.device);
        office.state().restaurant.setup = setup;
        await(rest->refreshSetup());
        const char* name = c.device ? c.device : "no device";
        EXPECT_EQ(rest->serviceChargePct(), c.pct) << name;
        EXPECT_EQ(rest->priceListId(), c.list) << name;
        EXPECT_EQ(rest->requirePriceList(), c.require) << name;
        EXPECT_EQ(rest->stationIds().size(), c.stations) << name;
        // The setup sent here has no floors or groups, so those read by start() must be gone: a
        // section that is missing empties what was there, unlike a value that does not read.
        EXPECT_TRUE(rest->floors().empty()) << name;
        EXPECT_TRUE(rest->productOptions().empty()) << name;
    }
}

// Follows one error through its life: a refusal sets it, a lost connection leaves it untouched,
// and a successful refresh clears it.
TEST_F(RestaurantSetupTest, ARefusedOrUnreachableRefreshKeepsThePreviousSetup)
{
    await(rest->start());
    // Copied before the office's setup is replaced, as it is later compared with the stored one.
    const Json first = office.state().restaurant.setup;
    // The office now holds an empty setup, so if a failed refresh were applied by mistake the two
    // floors would disappear and the checks below would notice.
    office.state().restaurant.setup = Json::object();

    office.script(setupPath, FakeReply::error(403, QStringLiteral("device.blocked"), QStringLiteral("الجهاز موقوف."),
                                              QStringLiteral("Device blocked.")));
    // Taken just before the call, so that only notifications from this refresh onwards are
    // counted.
    int notified = restNotifications;
    await(rest->refreshSetup());
    ASSERT_TRUE(rest->setupError());
    EXPECT_EQ(rest->setupError()->code(), u"device.blocked");
    EXPECT_EQ(rest->floors().size(), 2u);
    EXPECT_EQ(*stored("rest.setup"), first);
    // Loading, then done (background work may notify besides).
    EXPECT_GE(restNotifications, notified + 2);
    EXPECT_FALSE(rest->setupLoading());

    // Unreachable: offline, the error stays as it was.
    office.script(setupPath, FakeReply::dropped());
    await(rest->refreshSetup());
    // A dropped reply is treated as a loss of connection and turns the whole controller offline.
    // That is why the test has to bring it back online before the next refresh can succeed.
    EXPECT_FALSE(controller->online());
    EXPECT_EQ(rest->setupError()->code(), u"device.blocked");
    EXPECT_EQ(rest->floors().size(), 2u);

    // The next success clears the error.
    backOnline();
    await(rest->refreshSetup());
    EXPECT_FALSE(rest->setupError());
    EXPECT_TRUE(rest->floors().empty());
    // An empty setup is a valid answer and replaces the stored one; it is not mistaken for a
    // failure.
    EXPECT_EQ(*stored("rest.setup"), Json::object());
}

// A record of the setup that does not read (a price list with a price that
// is not a number, a floor whose tables are not a list) is shown to staff
// where a failed refresh is, and the last good copy of it stays in force,
// over restarts too: a dine-in order is not charged catalogue prices.
TEST_F(RestaurantSetupTest, ARecordThatDoesNotReadIsShownAndItsLastGoodCopyStays)
{
    // The list price of 15.00 differs from the sale price of 20.00 set below, so menuPrice() shows
    // at once whether the price list is in force or the catalogue price has taken over.
    Json setup = Json::parse(R"({
      "floors": [{"id": "f1", "nameAr": "الصالة", "tables": [{"id": "t1", "name": "1"}]}],
      "device": {"priceListId": "pl-dine"},
      "priceLists": [{"id": "pl-dine", "name": "صالة", "items": [{"productId": "p1", "price": "15.00"}]}]
    })");
    office.state().restaurant.setup = setup;
    Product p1;
    p1.id = QStringLiteral("p1");
    p1.salePrice = QStringLiteral("20.00");
    await(rest->start());
    ASSERT_FALSE(rest->setupError());
    ASSERT_EQ(rest->menuPrice(p1, std::nullopt, OrderType::dineIn), u"15.00");

    // One way to spoil the setup, together with the text by which the message has to name the
    // spoilt record.
    struct Case {
        const char* what;
        std::function<void()> spoil;
        const char* named; // in the English message
    };
    const Case cases[] = {
        // Named as on the price-list chip.
        {"price list", [&] { office.state().restaurant.unreadablePriceList = QStringLiteral("pl-dine"); }, "\"صالة\""},
        {"floor",
         [&] {
             // Works on a copy, because the good setup is needed again at the start of the next
             // case and for the mended one at the end.
             Json spoilt = setup;
             spoilt["floors"][0]["tables"] = "none";
             office.state().restaurant.setup = spoilt;
         },
         "f1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both the setup and the unreadable mark are put back and refreshed first. Otherwise the
        // spoilt list of the first case would still be reported in the second, and there would be
        // no fresh good copy to fall back on.
        office.state().restaurant.setup = setup;
        office.state().restaurant.unreadablePriceList.reset();
        await(rest->refreshSetup());
        ASSERT_FALSE(rest->setupError());
        c.spoil();
        await(rest->refreshSetup());
        ASSERT_TRUE(rest->setupError());
        EXPECT_EQ(rest->setupError()->code(), u"restaurant.setup_unreadable");
        EXPECT_FALSE(rest->setupError()->messageAr().isEmpty());
        EXPECT_TRUE(rest->setupError()->messageEn().contains(QString::fromUtf8(c.named)))
            << qPrintable(rest->setupError()->messageEn());
        // The last good copy is in force, and after a restart too.
        for (int start = 0; start < 2; ++start) {
            EXPECT_EQ(rest->menuPrice(p1, std::nullopt, OrderType::dineIn), u"15.00");
            ASSERT_EQ(rest->floors().size(), 1u);
            // In the floor case the office sends "none" for the tables, so the one table here
            // comes from the kept copy of the floor.
            EXPECT_EQ(rest->floors()[0].tables.size(), 1u);
            if (start == 0) {
                restart();
                await(rest->start());
            }
        }
        // Asks once more after the restart: the kept copy must not be lost when the same bad
        // record arrives again, nor may the error fall silent.
        await(rest->refreshSetup());
        ASSERT_TRUE(rest->setupError()) << "the back office still sends it";
        EXPECT_EQ(rest->menuPrice(p1, std::nullopt, OrderType::dineIn), u"15.00");
    }

    // Mended at the back office: the error clears and its new copy holds.
    office.state().restaurant.unreadablePriceList.reset();
    // A price that differs from both the kept 15.00 and the catalogue's 20.00, so that neither of
    // them can pass for the mended list.
    setup["priceLists"][0]["items"][0]["price"] = "16.00";
    office.state().restaurant.setup = setup;
    await(rest->refreshSetup());
    EXPECT_FALSE(rest->setupError());
    EXPECT_EQ(rest->menuPrice(p1, std::nullopt, OrderType::dineIn), u"16.00");
    // Once the records read again, the stored setup equals the office's answer, with nothing left
    // over from the kept copies.
    EXPECT_EQ(*stored("rest.setup"), setup);
}

// The back office sends a service charge of "150" or "10%" after a good
// "10": the till keeps charging 10 % on dine-in orders, over a restart too,
// and says which setting did not read. Without a good one before, no
// service charge is taken and the banner says so.
TEST_F(RestaurantSetupTest, AServiceChargeThatDoesNotReadKeepsItsLastGoodValue)
{
    // Takes Json and not text, so that the same helper can send a string, a number or null as the
    // percentage.
    const auto withPct = [](const Json& pct) {
        Json setup = Json::object();
        setup["device"] = Json{{"serviceChargePct", pct}};
        return setup;
    };
    office.state().restaurant.setup = withPct("10");
    // Granted before signIn(), because the test goes on to open dine-in orders with newOrder() as
    // the signed-in cashier.
    office.state().staffMember(QStringLiteral("u-cashier"))->permissions.append(QStringLiteral("orders.create"));
    signIn();
    await(rest->start());
    ASSERT_EQ(rest->serviceChargePct(), Dec::of(10));
    ASSERT_FALSE(rest->setupError());
    struct Case {
        Json pct;
        const char* named;
    };
    // "150" and "-5" are well-formed numbers and are refused for their size, while "10%" is
    // refused for its form. The number 150 is named in the message just as the text "150" is.
    const Case cases[] = {{"150", "\"150\""}, {"10%", "\"10%\""}, {150, "\"150\""}, {"-5", "\"-5\""}};
    // Raised with each new order, so the four cases with two passes each use tables t-1 to t-8 and
    // no order meets one opened before it.
    int table = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.named);
        office.state().restaurant.setup = withPct(c.pct);
        // The second pass runs on a restarted controller and refreshes with the same bad value,
        // which shows that the kept 10 does not depend on having read a good value since the
        // start.
        for (int start = 0; start < 2; ++start) {
            await(rest->refreshSetup());
            EXPECT_EQ(rest->serviceChargePct(), Dec::of(10));
            ASSERT_TRUE(rest->setupError());
            EXPECT_EQ(rest->setupError()->code(), u"restaurant.setup_unreadable");
            const QString en = rest->setupError()->messageEn();
            EXPECT_TRUE(en.startsWith(QStringLiteral("1 record of the restaurant setup"))) << qPrintable(en);
            EXPECT_TRUE(en.contains(QStringLiteral("service charge percentage ") + QString::fromLatin1(c.named)))
                << qPrintable(en);
            EXPECT_TRUE(en.contains(QStringLiteral("This device goes on with its last good copy of it"))) << qPrintable(en);
            EXPECT_TRUE(rest->setupError()->messageAr().contains(QStringLiteral("سجل واحد")));
            // Checks the effect and not only the setting: a new order carries the percentage in
            // force, so the kept 10 is what the guest is charged.
            const RestOrder o = rest->newOrder(OrderType::dineIn, QStringLiteral("t-%1").arg(++table));
            EXPECT_EQ(o.serviceChargePct, Dec::of(10));
            if (start == 0) {
                restart();
                signIn();
                await(rest->start());
                // Checked before the next refreshSetup() of the loop. The office still holds the
                // bad value at this point, so the 10 has to come from the store.
                EXPECT_EQ(rest->serviceChargePct(), Dec::of(10)) << "kept over a restart";
            }
        }
    }

    // No service charge is a setting too; one that does not read after it
    // keeps none.
    office.state().restaurant.setup = withPct(nullptr);
    await(rest->refreshSetup());
    // A null percentage reads as no service charge: it replaces the kept 10 and raises no error.
    EXPECT_FALSE(rest->serviceChargePct());
    EXPECT_FALSE(rest->setupError());
    office.state().restaurant.setup = withPct("10%");
    await(rest->refreshSetup());
    // The 10 from earlier must not come back here. The last value that read was null, so there is
    // none to fall back on, and the message below has to say so.
    EXPECT_FALSE(rest->serviceChargePct());
    ASSERT_TRUE(rest->setupError());
    EXPECT_TRUE(rest->setupError()->messageEn().contains(QStringLiteral("This device has no good copy of it")))
        << qPrintable(rest->setupError()->messageEn());
}

// The banner counts in words that agree and names a price list as the
// cashier knows it from the price-list chip.
TEST_F(RestaurantSetupTest, TheUnreadableSetupMessageNamesAndCountsAsStaffSeeThem)
{
    // The second price list has no name on purpose: its message has to fall back on the id pl-x,
    // while the first must be shown by its name.
    const Json good = Json::parse(R"({
      "device": {"priceListId": "pl-dine-in", "serviceChargePct": "10"},
      "priceLists": [{"id": "pl-dine-in", "name": "قائمة الصالة", "items": [{"productId": "p1", "price": "15.00"}]},
                     {"id": "pl-x", "items": [{"productId": "p1", "price": "14.00"}]}]
    })");
    office.state().restaurant.setup = good;
    await(rest->start());
    ASSERT_FALSE(rest->setupError());
    // Holds the parts that the English and Arabic messages must contain; the rest of the wording
    // is free to change.
    struct Case {
        const char* what;
        std::function<Json()> spoilt;
        QStringList en;
        QStringList ar;
    };
    const Case cases[] = {
        {"one named list",
         [&] {
             Json s = good;
             s["priceLists"][0]["items"][0]["price"] = "abc";
             return s;
         },
         {QStringLiteral("1 record of"), QStringLiteral("price list \"قائمة الصالة\""), QStringLiteral("This device")},
         {QStringLiteral("سجل واحد"), QStringLiteral("قائمة الأسعار «قائمة الصالة»"), QStringLiteral("هذا الجهاز")}},
        {"a list without a name, and the service charge",
         [&] {
             // Two records of different kinds are spoilt, a price list and the service charge, and
             // they have to be added up in a single count.
             Json s = good;
             s["priceLists"][1]["items"][0]["price"] = "abc";
             s["device"]["serviceChargePct"] = "10%";
             return s;
         },
         {QStringLiteral("2 records of"), QStringLiteral("price list \"pl-x\""), QStringLiteral("service charge percentage")},
         {QStringLiteral("سجلين"), QStringLiteral("قائمة الأسعار «pl-x»")}},
        {"three",
         [&] {
             // Three records reach the plural that is written with a digit in Arabic, whereas one
             // and two are expressed in words.
             Json s = good;
             s["priceLists"][0]["items"][0]["price"] = "abc";
             s["priceLists"][1]["items"][0]["price"] = "abc";
             s["device"]["serviceChargePct"] = "150";
             return s;
         },
         {QStringLiteral("3 records of")},
         {QStringLiteral("3 سجلات")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Goes back to the good setup between cases, so that each count covers only the records
        // spoilt in its own case.
        office.state().restaurant.setup = good;
        await(rest->refreshSetup());
        ASSERT_FALSE(rest->setupError());
        office.state().restaurant.setup = c.spoilt();
        await(rest->refreshSetup());
        ASSERT_TRUE(rest->setupError());
        const QString en = rest->setupError()->messageEn();
        const QString ar = rest->setupError()->messageAr();
        for (const QString& part : c.en)
            EXPECT_TRUE(en.contains(part)) << qPrintable(part) << " in " << qPrintable(en);
        for (const QString& part : c.ar)
            EXPECT_TRUE(ar.contains(part)) << qPrintable(part) << " in " << qPrintable(ar);
        EXPECT_FALSE(en.contains(QStringLiteral("till"))) << qPrintable(en);
        // The id of a list that has a name must not reach the message; only pl-x, which has none,
        // may be shown by its id.
        EXPECT_FALSE(en.contains(QStringLiteral("pl-dine-in"))) << qPrintable(en);
    }
}

TEST_F(RestaurantSetupTest, ASecondRefreshWhileOneRunsAsksNothing)
{
    await(rest->start());
    office.clearRequests();
    // The delay of 200 keeps the first request open long enough for the second call to fall within
    // it.
    office.script(setupPath, FakeReply::json(fullSetup()).withDelay(200));
    // The task is kept and not awaited yet. The refresh runs up to its request straight away,
    // which is why setupLoading() is already true on the next line.
    QCoro::Task<void> first = rest->refreshSetup();
    EXPECT_TRUE(rest->setupLoading());
    // This call returns without a request of its own, and the count below stays at 1.
    await(rest->refreshSetup());
    await(std::move(first));
    EXPECT_EQ(office.requestsTo(setupPath).size(), 1);
    EXPECT_FALSE(rest->setupLoading());
}

TEST_F(RestaurantSetupTest, AnAnswerAfterUnpairingIsNotStoredAgain)
{
    await(rest->start());
    office.script(setupPath, FakeReply::json(fullSetup()).withDelay(200));
    QCoro::Task<void> refreshing = rest->refreshSetup();
    // Stops the controller while the answer is still 200 away. The late answer holds a full setup,
    // so storing it would bring back data of a device that is no longer paired.
    await(rest->stop());
    // Waits for the late answer before checking; without this the test would pass simply because
    // the reply had not arrived.
    await(std::move(refreshing));
    EXPECT_FALSE(store->kv(QStringLiteral("rest.setup")));
    EXPECT_TRUE(rest->floors().empty());
}

TEST_F(RestaurantSetupTest, ComingOnlineRefreshesSetupAndOrdersBeforeTheFlush)
{
    // The owner may view orders, which the GET of the open orders needs; without that permission
    // the order refresh would ask nothing.
    await(controller->pinLogin(member(QStringLiteral("u-owner")), QStringLiteral("1234")));
    await(rest->start());
    rest->put(order(QStringLiteral("A"), {item(QStringLiteral("a1"), QStringLiteral("p1"))}));
    // Queues an operation so that the flush has something to send and its place among the requests
    // can be seen.
    rest->op(QStringLiteral("create"), QStringLiteral("A"), Json{{"keys", keys({"a1"})}});
    office.state().restaurant.setup = Json::object();
    office.clearRequests();
    await(rest->onOnline());
    QStringList paths;
    for (const FakeRequest& r : office.requests())
        paths.append(QString::fromUtf8(r.method) + QLatin1Char(' ') + r.path);
    // Compares the whole list, so an extra request fails the test as much as a wrong order does.
    EXPECT_EQ(paths, (QStringList{QStringLiteral("GET /v1/pos/restaurant"), QStringLiteral("GET /v1/orders"),
                                  QStringLiteral("POST /v1/orders")}));
    EXPECT_TRUE(rest->floors().empty());

    // A full tick refreshes the setup after the flush; a plain one does not.
    office.clearRequests();
    await(rest->tick(false));
    EXPECT_TRUE(office.requestsTo(setupPath).isEmpty());
    await(rest->tick(true));
    EXPECT_EQ(office.requestsTo(setupPath).size(), 1);
}

// --- open orders ---------------------------------------------------------------

class RestaurantOpenOrdersTest : public RestaurantFixture {
protected:
    void SetUp() override
    {
        RestaurantFixture::SetUp();
        pairDemo();
        // The owner may view orders.
        await(controller->pinLogin(member(QStringLiteral("u-owner")), QStringLiteral("1234")));
        await(rest->start());
    }
    // An order the back office lists as open.
    Json& serverOrder(const char* id, const char* localId = nullptr)
    {
        // Adds a row whose one line is named after the order, "o-60-i1" for "o-60", the same id
        // that known() gives its line, so the two match. The row is returned by reference for a
        // test to change. A second call with the same id starts again from these defaults,
        // dropping earlier changes, and appends the id to orderIds once more.
        FakeRestaurantState& r = office.state().restaurant;
        Json o{{"id", id}, {"status", "open"}, {"type", "dine_in"}, {"number", "S-1"},
               {"items", Json::array({Json{{"id", std::string(id) + "-i1"}, {"productId", "p1"}, {"qty", "1"},
                                           {"nameAr", "برجر"}, {"lineTotal", "10"}, {"status", "fired"}}})}};
        if (localId)
            o["localId"] = localId;
        r.orders.insert(QString::fromLatin1(id), o);
        r.orderIds.append(QString::fromLatin1(id));
        return r.orders[QString::fromLatin1(id)];
    }
    // A local order known to the back office under serverId.
    RestOrder known(const char* localId, const char* serverId)
    {
        // The local key "k-o-60" differs from the line's server id "o-60-i1", so a test can tell
        // whether a merge kept the key or replaced it.
        RestItem sent = item(QStringLiteral("k-") + QLatin1String(serverId), QStringLiteral("p1"));
        sent.id = QString::fromLatin1(serverId) + QStringLiteral("-i1");
        sent.status = QStringLiteral("fired");
        RestOrder o = order(QString::fromLatin1(localId), {sent});
        o.id = QString::fromLatin1(serverId);
        // Number and creation time differ from what a row brings ("S-1", no createdAt), which lets
        // a test see which side won.
        o.number = QStringLiteral("L-7");
        o.createdAt = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC);
        rest->put(o);
        return o;
    }
    const QString ordersPath = QStringLiteral("/v1/orders");
};

TEST_F(RestaurantOpenOrdersTest, OrdersOfOtherTillsAreAddedUnderTheirLocalIdOrServerId)
{
    serverOrder("o-50", "their-local");
    // Without a localId in the row, the order is filed under its server id.
    serverOrder("o-51");
    await(rest->refreshOrders());
    ASSERT_TRUE(rest->byLocal(QStringLiteral("their-local")));
    EXPECT_EQ(rest->byLocal(QStringLiteral("their-local"))->id.value_or(QString()), u"o-50");
    EXPECT_EQ(rest->byLocal(QStringLiteral("their-local"))->number.value_or(QString()), u"S-1");
    ASSERT_TRUE(rest->byLocal(QStringLiteral("o-51")));
    EXPECT_EQ(rest->byLocal(QStringLiteral("o-51"))->items.size(), 1u);
    EXPECT_FALSE(rest->ordersLoading());
    EXPECT_FALSE(rest->ordersError());
    // Kept for a restart.
    EXPECT_EQ(stored("rest.orders")->size(), 2u);
}

TEST_F(RestaurantOpenOrdersTest, ARowMergesOverTheLocalOrder)
{
    const RestOrder a = known("A", "o-60");
    const RestOrder b = known("B", "o-61");
    // A: the row has no items, so the local ones stay; the row's fields win.
    Json& rowA = serverOrder("o-60");
    rowA.erase("items");
    rowA["status"] = "served";
    rowA["tableId"] = "t4";
    // B: the row's items replace the sent ones; a line not sent yet stays
    // after them, and a known line keeps its local key.
    RestOrder bLocal = *rest->byLocal(QStringLiteral("B"));
    // The new line has no server id and so cannot be in the row; replacing the items outright
    // would lose what the waiter has just entered.
    bLocal.items.push_back(item(QStringLiteral("unsent"), QStringLiteral("p2")));
    rest->put(bLocal);
    Json& rowB = serverOrder("o-61");
    // A line this device has never seen: it has no local key to keep and takes its server id as
    // its key.
    rowB["items"].push_back(Json{{"id", "other-device"}, {"productId", "p3"}, {"qty", "2"}, {"status", "held"}});
    rowB["createdAt"] = "2026-12-18T10:00:00.000Z";

    await(rest->refreshOrders());
    const RestOrder mergedA = *rest->byLocal(QStringLiteral("A"));
    EXPECT_EQ(mergedA.status, u"served");
    EXPECT_EQ(mergedA.tableId.value_or(QString()), u"t4");
    ASSERT_EQ(mergedA.items.size(), 1u);
    EXPECT_EQ(mergedA.items[0].key, a.items[0].key);
    // The local number wins; without a createdAt in the row the local one stays.
    EXPECT_EQ(mergedA.number.value_or(QString()), u"L-7");
    EXPECT_EQ(mergedA.createdAt, a.createdAt);

    const RestOrder mergedB = *rest->byLocal(QStringLiteral("B"));
    QStringList keys;
    for (const RestItem& i : mergedB.items)
        keys.append(i.key);
    // The order is that of the row first, then the unsent line: the known line under its local
    // key, the one from the other device, and "unsent".
    EXPECT_EQ(keys, (QStringList{b.items[0].key, QStringLiteral("other-device"), QStringLiteral("unsent")}));
    EXPECT_EQ(mergedB.items[1].qty, Dec::of(2));
    EXPECT_EQ(mergedB.number.value_or(QString()), u"L-7");
    EXPECT_EQ(mergedB.createdAt, QDateTime::fromString(QStringLiteral("2026-12-18T10:00:00.000Z"), Qt::ISODateWithMs));
    // Both rows were merged into the orders already there; filing them under o-60 and o-61 would
    // have given four ids.
    EXPECT_EQ(rest->orderIds(), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
}

TEST_F(RestaurantOpenOrdersTest, TheSameAnswerAgainKeepsTheOrderAndStillMergesOverALocalChange)
{
    known("A", "o-80");
    serverOrder("o-80")["tableId"] = "t2";
    await(rest->refreshOrders());
    const RestOrder merged = *rest->byLocal(QStringLiteral("A"));
    ASSERT_EQ(merged.tableId.value_or(QString()), u"t2");

    // Nothing changed on either side: the order and its stored copy stay.
    const std::optional<Json> keptBefore = stored("rest.orders");
    await(rest->refreshOrders());
    EXPECT_EQ(rest->byLocal(QStringLiteral("A"))->toJson(), merged.toJson());
    EXPECT_EQ(stored("rest.orders"), keptBefore);

    // Changed here since: the same row is merged over it again, and a line
    // not sent yet stays after the server's.
    RestOrder local = merged;
    local.tableId = QStringLiteral("t9");
    local.items.push_back(item(QStringLiteral("unsent"), QStringLiteral("p2")));
    rest->put(local);
    await(rest->refreshOrders());
    const RestOrder again = *rest->byLocal(QStringLiteral("A"));
    // The row is the same as last time, yet its t2 has to win over the local t9. Skipping a row
    // just because it has not changed would leave t9 in place.
    EXPECT_EQ(again.tableId.value_or(QString()), u"t2");
    ASSERT_EQ(again.items.size(), 2u);
    EXPECT_EQ(again.items[1].key, u"unsent");

    // Changed at the back office: the new row wins, and is stored.
    serverOrder("o-80")["status"] = "served";
    await(rest->refreshOrders());
    EXPECT_EQ(rest->byLocal(QStringLiteral("A"))->status, u"served");
    const Json kept = *stored("rest.orders");
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(rows::textAt(kept[0], "status"), u"served");
}

// A till's order given another server id: a later row for its old id is
// another order, not this one.
TEST_F(RestaurantOpenOrdersTest, AnOrderThatTookAnotherIdNoLongerAnswersToItsOldOne)
{
    known("A", "o-90");
    serverOrder("o-91", "A");
    serverOrder("o-90")["tableId"] = "t5";
    // o-90 comes first in the answer; o-91 names A by its local id.
    office.state().restaurant.orderIds = {QStringLiteral("o-91"), QStringLiteral("o-90")};
    await(rest->refreshOrders());
    // The row o-91 names A by its local id, and A takes over that server id in place of o-90.
    EXPECT_EQ(rest->byLocal(QStringLiteral("A"))->id.value_or(QString()), u"o-91");
    ASSERT_TRUE(rest->byLocal(QStringLiteral("o-90")));
    EXPECT_EQ(rest->byLocal(QStringLiteral("o-90"))->tableId.value_or(QString()), u"t5");
    // The t5 belongs to the row for o-90. Had A still been found by its old id, another order's
    // table would have ended up on it.
    EXPECT_FALSE(rest->byLocal(QStringLiteral("A"))->tableId.has_value());
}

TEST_F(RestaurantOpenOrdersTest, OrdersNoLongerListedCloseUnlessWorkIsQueuedOrTheyWereNeverSent)
{
    known("Gone", "o-70");
    known("Busy", "o-71");
    rest->op(QStringLiteral("fire"), QStringLiteral("Busy"), Json::object());
    // Has no server id, so its absence from the answer says nothing about it and it has to stay
    // open.
    rest->put(order(QStringLiteral("Local"), {item(QStringLiteral("l1"), QStringLiteral("p1"))}));
    // A listed order with a queued operation is not overwritten either.
    known("Queued", "o-72");
    rest->op(QStringLiteral("fire"), QStringLiteral("Queued"), Json::object());
    serverOrder("o-72")["status"] = "served";

    await(rest->refreshOrders());
    EXPECT_EQ(rest->byLocal(QStringLiteral("Gone"))->status, u"closed");
    EXPECT_EQ(rest->byLocal(QStringLiteral("Busy"))->status, u"open");
    EXPECT_EQ(rest->byLocal(QStringLiteral("Local"))->status, u"open");
    EXPECT_EQ(rest->byLocal(QStringLiteral("Queued"))->status, u"open");
    QStringList storedIds;
    const Json kept = *stored("rest.orders");
    for (const Json& o : kept)
        storedIds.append(rows::textAt(o, "localId"));
    // The closed order can still be looked up in memory but is no longer stored, so it does not
    // return after a restart.
    EXPECT_EQ(storedIds, (QStringList{QStringLiteral("Busy"), QStringLiteral("Local"), QStringLiteral("Queued")}));
}

TEST_F(RestaurantOpenOrdersTest, AnOrderChangedWhileTheRequestWasOutIsLeftAsItIs)
{
    known("Gone", "o-80");
    known("Listed", "o-81");
    serverOrder("o-81")["status"] = "served";
    // The order comes back to this till while the request is out: the
    // answer was made before, so neither closes nor overwrites it.
    office.route("GET", ordersPath, [this](FakeRequest&) {
        // Holds only o-81, so without the change made below, "Gone" would be closed as unlisted
        // and "Listed" would be overwritten with "served".
        Json list = Json::array({office.state().restaurant.orders[QStringLiteral("o-81")]});
        for (const char* local : {"Gone", "Listed"}) {
            RestOrder o = *rest->byLocal(QString::fromLatin1(local));
            // Neither closing nor merging would give "ready", so finding it afterwards shows that
            // the order was left alone.
            o.status = QStringLiteral("ready");
            rest->put(o);
        }
        return FakeReply::json(list);
    });
    await(rest->refreshOrders());
    EXPECT_EQ(rest->byLocal(QStringLiteral("Gone"))->status, u"ready");
    EXPECT_EQ(rest->byLocal(QStringLiteral("Listed"))->status, u"ready");

    // An order the outbox creates meanwhile is left too.
    office.route("GET", ordersPath, [](FakeRequest&) { return FakeReply::json(Json::array()).withDelay(300); });
    rest->put(order(QStringLiteral("New"), {item(QStringLiteral("n1"), QStringLiteral("p1"))}));
    rest->op(QStringLiteral("create"), QStringLiteral("New"), Json{{"keys", keys({"n1"})}});
    // Started before the flush, so the empty answer dates from a time when the back office did not
    // know the order. By the time it arrives the create has gone out, and "New" would look like a
    // known order that is no longer listed.
    QCoro::Task<void> refreshing = rest->refreshOrders();
    await(rest->flush());
    await(std::move(refreshing));
    EXPECT_EQ(rest->byLocal(QStringLiteral("New"))->status, u"open");
}

TEST_F(RestaurantOpenOrdersTest, ACallDuringARefreshRunsItOnceMore)
{
    int asked = 0;
    office.route("GET", ordersPath, [&](FakeRequest&) {
        ++asked;
        Json list = Json::array();
        // Only the second answer holds o-90, so finding that order shows that the repeat was made
        // and its answer applied.
        if (asked == 2)
            list.push_back(Json{{"id", "o-90"}, {"status", "open"}});
        return FakeReply::json(list).withDelay(50);
    });
    QCoro::Task<void> first = rest->refreshOrders();
    // This call and the next both arrive while the first is running. They share a single repeat,
    // which gives two requests for three calls.
    QCoro::Task<void> second = rest->refreshOrders();
    QCoro::Task<void> third = rest->refreshOrders();
    // Awaits the second call alone: when it returns, the repeat must be complete, so its caller
    // sees an answer requested after its own call.
    await(std::move(second));
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(rest->byLocal(QStringLiteral("o-90")));
    await(std::move(first));
    await(std::move(third));
    EXPECT_EQ(asked, 2);
}

TEST_F(RestaurantOpenOrdersTest, FailuresLeaveTheOrdersAndNeedsPermissionAndConnection)
{
    known("A", "o-95");
    office.script(ordersPath, FakeReply::error(500, QStringLiteral("server.error")));
    await(rest->refreshOrders());
    ASSERT_TRUE(rest->ordersError());
    EXPECT_EQ(rest->ordersError()->code(), u"server.error");
    EXPECT_EQ(rest->byLocal(QStringLiteral("A"))->status, u"open");
    EXPECT_FALSE(rest->ordersLoading());

    // Unlike the 500 before it, a dropped reply also takes the controller offline, which sets up
    // the check that nothing is asked without a connection.
    office.script(ordersPath, FakeReply::dropped());
    await(rest->refreshOrders());
    EXPECT_FALSE(controller->online());
    EXPECT_EQ(rest->byLocal(QStringLiteral("A"))->status, u"open");

    // Offline, or a cashier without "orders.view": nothing is asked.
    office.clearScripts();
    office.clearRequests();
    await(rest->refreshOrders());
    EXPECT_TRUE(office.requestsTo(ordersPath).isEmpty());
    backOnline();
    // Makes sure the connection is back, so that the missing request further down can only be due
    // to the permission.
    ASSERT_TRUE(controller->online());
    controller->lock();
    signIn();
    // Cleared only after signing in, so that requests made while coming back online or changing
    // staff are not counted.
    office.clearRequests();
    await(rest->refreshOrders());
    EXPECT_TRUE(office.requestsTo(ordersPath).isEmpty());
    // The earlier error outlives both the dropped reply and the calls that ask nothing.
    EXPECT_EQ(rest->ordersError()->code(), u"server.error");
}

} // namespace
} // namespace pos::test
