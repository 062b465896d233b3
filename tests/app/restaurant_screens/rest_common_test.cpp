/*
 * Exercises the widgets and text helpers shared by the restaurant screens: the banner stack, the
 * strip of ready orders, the reason dialog, the order labels and the frame that rebuilds its body
 * on changes. The tests drive a real controller against a fake back office, a settable clock and a
 * settable link status, then compare the texts and object names on screen. State has to be in
 * place before a view is built or notified, so most tests follow the order of preparing the
 * controller or its store, ticking or flushing, opening the view and reading it. Tests that need a
 * restart write the store first, replace the controller, start it and install it on the root
 * again.
 */
#include "restaurant_screen_fixture.h"
#include "fit_check.h"

#include "../restaurant/lan/raw_lan_peer.h"

#include "restaurant/lan/lan_frames.h"
#include "restaurant/order_type.h"
#include "sell/product.h"
#include "restaurant_screens/rest_keys.h"

#include "fake_back_office/fake_reply.h"
#include "fake_back_office/fake_restaurant_pricing.h"
#include "store/local_shift.h"
#include "t1_ui/core/t1_format.h"
#include "t1_ui/t1_context.h"
#include "store/pos_store.h"

#include "t1_ui/core/t1_l10n.h"
#include "t1_ui/forms/t1_input_core.h"
#include "t1_ui/overlay/t1_dialog.h"

#include <QVBoxLayout>

#include <QAccessible>

#include <gtest/gtest.h>

namespace pos::test {
namespace {

// Both are in milliseconds, the unit clock.advance() is given below: 12 * kHour - kMinute is
// 43,140,000, one minute short of twelve hours.
constexpr qint64 kHour = 3'600'000;
constexpr qint64 kMinute = 60'000;

// The view under test sits in the fixture's screen pointer, and open() replaces it. Tests change
// the controller, the link status or the language between two calls and read the new bars by name.
class RestaurantBannersTest : public RestaurantScreenFixture {
protected:
    RestaurantBanners* open(bool showFailed = true)
    {
        // The old view goes before the new one is made, so a lookup by name cannot land on a bar
        // of the previous round. Deleting a null pointer is harmless, which covers the first call.
        delete screen;
        auto* view = new RestaurantBanners(showFailed, root.get());
        view->setGeometry(0, 0, 1280, 400);
        view->show();
        screen = view;
        settle();
        return view;
    }

    // Covers the link, offline, receipt and refused-operation bars. The setup, twin order and
    // kitchen hub bars are looked up by their own keys, so an empty result here does not mean that
    // the whole view is empty.
    QStringList bars() { return keysUnder(screen, {QStringLiteral("lan-"), QStringLiteral("rest-offline"),
                                                   QStringLiteral("banner-offline-"), QStringLiteral("op-failed-")}); }

    void goOffline()
    {
        offline();
        // Cutting the connection is not enough: the controller takes notice on its tick. The
        // ASSERT below leaves just this helper, not the test that called it.
        await(controller->tick());
        ASSERT_FALSE(controller->online());
    }

    // Three orders, each with a create the back office refuses.
    void threeRefused()
    {
        for (const char* id : {"A", "B", "C"}) {
            RestOrder o;
            o.localId = QString::fromLatin1(id);
            rest->put(o);
            rest->op(QStringLiteral("create"), o.localId, Json{{"keys", Json::array()}});
            // The scripted reply serves one request, so it is set and flushed inside the loop.
            // That pairs each refusal with its own order and keeps the failures in the order A, B,
            // C.
            office.scriptOnce(QStringLiteral("/v1/orders"), FakeReply::error(422, QStringLiteral("order.invalid")));
            await(rest->flush());
        }
        ASSERT_EQ(rest->failedOps().size(), 3u);
    }
};

TEST_F(RestaurantBannersTest, OnlineWithNothingToSayTakesNoSpace)
{
    RestaurantBanners* view = open();
    EXPECT_TRUE(bars().isEmpty());
    EXPECT_EQ(view->height(), 0);
    // A maximum height of zero also stops a surrounding layout from giving the empty stack any
    // room.
    EXPECT_EQ(view->maximumHeight(), 0);
}

TEST_F(RestaurantBannersTest, OfflineAndLinkTextsCarryTheWaitingCountOnlyWhenThereIsOne)
{
    setLanguage(QStringLiteral("en"));
    struct Case {
        const char* name;
        bool offline;
        LanStatus lan;
        int waiting;
        QString key;
        QString text;
    };
    const QString branch = QStringLiteral("No internet — the kitchen gets orders over the branch network; they sync "
                                          "to the cloud when the connection is back");
    const QString kept = QStringLiteral("Offline — orders are kept on the device and sync when the connection is back");
    // Connected and hub share the branch network text, off and connecting share the text about
    // keeping orders on the device. A lost link while online has a bar of its own. The base texts
    // end without a full stop, because either "." or " (3 waiting)." follows.
    const Case cases[] = {
        {"branch network, 3 waiting", true, LanStatus::connected, 3, QStringLiteral("rest-offline"),
         branch + QStringLiteral(" (3 waiting).")},
        {"hub device, none waiting", true, LanStatus::hub, 0, QStringLiteral("rest-offline"), branch + QStringLiteral(".")},
        {"offline, none waiting", true, LanStatus::off, 0, QStringLiteral("rest-offline"), kept + QStringLiteral(".")},
        {"offline, 1 waiting", true, LanStatus::connecting, 1, QStringLiteral("rest-offline"),
         kept + QStringLiteral(" (1 waiting).")},
        {"link lost online", false, LanStatus::lost, 0, QStringLiteral("lan-lost"),
         QStringLiteral("Lost the connection to the main device — orders are kept on this device and go to the "
                        "kitchen as soon as it is back.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each round starts from online, since the case before it may have left the till offline.
        online();
        lan = c.lan;
        if (c.offline)
            goOffline();
        else
            await(controller->tick());
        // The operations are queued after the till went offline, so they stay pending and can be
        // counted. The one online case has no waiting operations, so nothing is sent there.
        for (int i = 0; i < c.waiting; ++i) {
            RestOrder o;
            o.localId = QStringLiteral("w%1").arg(i);
            rest->put(o);
            rest->op(QStringLiteral("create"), o.localId, Json{{"keys", Json::array()}});
        }
        // An exact count: operations left over from an earlier round would stop the test here and
        // not blur the text check.
        ASSERT_EQ(rest->pendingOps(), c.waiting);
        open();
        EXPECT_EQ(bars(), QStringList{c.key});
        EXPECT_EQ(textOf(c.key + QStringLiteral("-text")), c.text);
        EXPECT_EQ(find(c.key)->accessibleName(), c.text);
        for (const OrderOp& op : rest->queue())
            rest->dropOp(op.id);
    }
}

TEST_F(RestaurantBannersTest, ALostLinkCountsTheKitchenMessagesWaitingOnThisDevice)
{
    // Two fire messages kept from before a restart.
    store->setKv(QStringLiteral("rest.lanOutbox"),
                 QStringLiteral(R"([{"t": "fire", "id": "m1"}, {"t": "fire", "id": "m2"}])"));
    // A fresh controller over the same store stands for the restart: it picks up the outbox
    // written above when it starts.
    rest = std::make_unique<RestaurantController>(*controller);
    await(rest->start());
    // The root still refers to the controller just replaced, so the new one is installed before
    // any banner is built. The kitchen already on the root is passed along unchanged.
    RestaurantScope::installOn(root.get(), *rest, RestaurantScope::kitchenOf(root.get()));
    ASSERT_EQ(rest->lanOutbox().size(), 2u);
    // No order operation is queued in this test, so the count of 2 in the text can come from
    // nowhere but the outbox of kitchen messages.
    lan = LanStatus::lost;
    for (const bool en : {true, false}) {
        setLanguage(en ? QStringLiteral("en") : QStringLiteral("ar"));
        open();
        EXPECT_EQ(bars(), QStringList{rest_keys::lanLost});
        EXPECT_EQ(textOf(rest_keys::lanLost + QStringLiteral("-text")),
                  en ? QStringLiteral("Lost the connection to the main device — orders are kept on this device and go "
                                      "to the kitchen as soon as it is back (2 waiting).")
                     : QStringLiteral("فقد الاتصال بالجهاز الرئيسي — الطلبات محفوظة على هذا الجهاز وتنرسل للمطبخ أول "
                                      "ما يرجع (2 بالانتظار)."));
        picture(en ? QStringLiteral("banners-lan-lost-en") : QStringLiteral("banners-lan-lost-ar"));
    }
}

TEST_F(RestaurantBannersTest, ReceiptsBarFollowsTheAgeOfTheOldestPendingReceipt)
{
    struct Case {
        const char* name;
        qint64 ageMs;
        QString key;
        QString en;
        QString ar;
    };
    // The key names a band while the text tells the real age: 21 h falls in the band keyed 20 and
    // 30 h in the one keyed 23. One minute under 12 h shows nothing. Ages must rise from case to
    // case, because the clock is moved forward by the difference.
    const Case cases[] = {
        {"11h59", 12 * kHour - kMinute, QString(), {}, {}},
        {"12h", 12 * kHour, QStringLiteral("banner-offline-12"),
         QStringLiteral("Receipts not sent for 12 h — ZATCA reporting is due within 24 h. Connect now."),
         QStringLiteral("فواتير لم تصل منذ 12 ساعة — مهلة الإبلاغ لهيئة الزكاة 24 ساعة. اتصل بالإنترنت.")},
        {"21h", 21 * kHour, QStringLiteral("banner-offline-20"),
         QStringLiteral("Receipts not sent for 21 h — ZATCA reporting is due within 24 h. Connect now."),
         QStringLiteral("فواتير لم تصل منذ 21 ساعة — مهلة الإبلاغ لهيئة الزكاة 24 ساعة. اتصل بالإنترنت.")},
        {"30h", 30 * kHour, QStringLiteral("banner-offline-23"),
         QStringLiteral("Receipts not sent for 30 h — ZATCA reporting is due within 24 h. Connect now."),
         QStringLiteral("فواتير لم تصل منذ 30 ساعة — مهلة الإبلاغ لهيئة الزكاة 24 ساعة. اتصل بالإنترنت.")},
    };
    // Offline before the item is queued, so it stays unsent and grows old as the clock moves.
    goOffline();
    NewOutboxItem item;
    item.idem = QStringLiteral("idem-1");
    item.kind = QStringLiteral("drawer_op");
    // Written as local time at UTC+3 (3 * 3600 seconds) with milliseconds. The age is measured
    // from this moment, so it is taken from the test clock and not from the system's.
    item.occurredAt = clock.now().toOffsetFromUtc(3 * 3600).toString(Qt::ISODateWithMs);
    item.payload = Json{{"n", 1}};
    item.userId = QStringLiteral("u-cashier");
    store->enqueue(item);
    qint64 age = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Moves the clock by what is missing to the wanted age: from 12 h to 21 h it advances 9 h.
        // The language loop below does not touch the clock, so both languages see the same age.
        clock.advance(c.ageMs - age);
        age = c.ageMs;
        await(controller->tick());
        for (const bool en : {true, false}) {
            setLanguage(en ? QStringLiteral("en") : QStringLiteral("ar"));
            open();
            // Looks for the receipt bars alone, because the till is offline here and the general
            // offline bar is up as well.
            const QStringList shown = keysUnder(screen, {QStringLiteral("banner-offline-")});
            if (c.key.isEmpty()) {
                EXPECT_TRUE(shown.isEmpty());
                continue;
            }
            EXPECT_EQ(shown, QStringList{c.key});
            EXPECT_EQ(textOf(c.key + QStringLiteral("-text")), en ? c.en : c.ar);
        }
    }
}

TEST_F(RestaurantBannersTest, OnlyTheFirstTwoRefusedOperationsGetBarsAndDismissingBringsUpTheNext)
{
    threeRefused();
    // A copy taken before anything is dismissed, so the three ids can still be used after the
    // controller has dropped their operations.
    const std::vector<OrderOp> failed = rest->failedOps();
    // With showFailed off the three refusals exist but get no bar.
    open(false);
    EXPECT_TRUE(bars().isEmpty());

    setLanguage(QStringLiteral("en"));
    open(true);
    EXPECT_EQ(bars(), (QStringList{rest_keys::opFailed(failed[0].id), rest_keys::opFailed(failed[1].id)}));
    // The orders have no number yet: each is named by its type.
    const QString message = QString::fromStdString(failed[0].error->value("messageEn", std::string()));
    // The order was stored without setting a type, and its label is expected to be the takeaway
    // one.
    EXPECT_EQ(textOf(rest_keys::opFailed(failed[0].id) + QStringLiteral("-text")),
              QStringLiteral("The server refused an operation on order ") + orderTypeLabel(OrderType::takeaway, false)
                  + QStringLiteral(": ") + message);

    // The view is not reopened from here on: it has to follow the controller by itself. Dropping
    // the first operation moves the second one up and brings the third into the free place.
    ASSERT_TRUE(tap(rest_keys::opDrop(failed[0].id)));
    EXPECT_EQ(bars(), (QStringList{rest_keys::opFailed(failed[1].id), rest_keys::opFailed(failed[2].id)}));
    EXPECT_EQ(rest->failedOps().size(), 2u);

    // Retry sends it again; the back office takes it this time.
    ASSERT_TRUE(tap(rest_keys::opRetry(failed[1].id)));
    // Waits for the flush to end as well as for the count to fall, so the check does not pass on a
    // state in which the retried send is still under way. The scripted refusals are used up, so
    // the request gets the normal answer.
    EXPECT_TRUE(waitFor([&] { return rest->failedOps().size() == 1u && !rest->flushing(); }));
    EXPECT_EQ(bars(), QStringList{rest_keys::opFailed(failed[2].id)});
}

TEST_F(RestaurantBannersTest, ARefusedOperationNamesTheOrderNumberAndTheMessageInTheUiLanguage)
{
    RestOrder o;
    o.localId = QStringLiteral("N");
    o.number = QStringLiteral("42");
    rest->put(o);
    rest->op(QStringLiteral("create"), o.localId, Json{{"keys", Json::array()}});
    office.scriptOnce(QStringLiteral("/v1/orders"), FakeReply::error(422, QStringLiteral("order.invalid")));
    await(rest->flush());
    ASSERT_EQ(rest->failedOps().size(), 1u);
    // Copied by value, so the same failure supplies the expected message in both languages,
    // whatever the controller does meanwhile.
    const OrderOp op = rest->failedOps()[0];
    for (const bool en : {true, false}) {
        setLanguage(en ? QStringLiteral("en") : QStringLiteral("ar"));
        open();
        const QString message = QString::fromStdString(op.error->value(en ? "messageEn" : "messageAr", std::string()));
        EXPECT_EQ(textOf(rest_keys::opFailed(op.id) + QStringLiteral("-text")),
                  (en ? QStringLiteral("The server refused an operation on order #42: ")
                      : QStringLiteral("رفض الخادم عملية على الطلب #42: ")) +
                      message);
        picture(en ? QStringLiteral("banners-refused-en") : QStringLiteral("banners-refused-ar"));
    }
}

// A failure this device made itself is not called the server's refusal:
// the answer to a create was lost and the order is no longer open at the
// back office (paid on another device), so the create waits for staff.
TEST_F(RestaurantBannersTest, AnOperationHeldOnThisDeviceIsNotCalledTheServersRefusal)
{
    RestOrder o;
    o.localId = QStringLiteral("M");
    o.number = QStringLiteral("9");
    rest->put(o);
    rest->op(QStringLiteral("create"), o.localId, Json{{"keys", Json::array()}});
    // The fake back office carries out the next create but its answer does not arrive, so the
    // order exists there while the till has no id for it.
    office.state().restaurant.createAnswersLost = 1;
    await(rest->flush());
    QString id;
    // The till never learned the server id, so the test finds it on the back office side through
    // the local id that the create carried.
    for (const QString& serverId : office.state().restaurant.orderIds) {
        if (office.state().restaurant.orders[serverId].value("localId", "") == "M")
            id = serverId;
    }
    ASSERT_FALSE(id.isEmpty()) << "the back office made the order";
    ASSERT_TRUE(payOrderElsewhere(office, id));
    // By the time of the second flush the order is already paid elsewhere. The till cannot tell
    // from the open orders whether its create arrived, so it holds the operation and does not send
    // it blindly again.
    online();
    await(controller->tick());
    await(rest->flush());
    ASSERT_EQ(rest->failedOps().size(), 1u);
    const OrderOp op = rest->failedOps()[0];
    // Pins down which failure this is before the wording is compared. Both held cases in these
    // tests carry a code starting with "pos.", unlike the "order.invalid" that the back office
    // answers with.
    ASSERT_EQ(op.error->value("code", ""), "pos.order_maybe_sent");
    for (const bool en : {true, false}) {
        setLanguage(en ? QStringLiteral("en") : QStringLiteral("ar"));
        open();
        const QString message = QString::fromStdString(op.error->value(en ? "messageEn" : "messageAr", std::string()));
        EXPECT_EQ(textOf(rest_keys::opFailed(op.id) + QStringLiteral("-text")),
                  (en ? QStringLiteral("An operation on order #9 is held on this device: ")
                      : QStringLiteral("عملية على الطلب #9 موقوفة على هذا الجهاز: ")) +
                      message);
    }
}

// An operation whose order's record does not read is held here too: the bar
// says so, and names the order as the open orders name one without a number.
TEST_F(RestaurantBannersTest, AnOperationOnAnOrderWhoseRecordDoesNotReadIsHeldOnThisDevice)
{
    // The items are a string where a list belongs, which is enough to make the whole record
    // unreadable. Its number 9 is therefore not used either, and the bar shows "#—".
    const Json damaged{{"localId", "M"}, {"id", "o-m"}, {"number", "9"}, {"items", "lost"}};
    const Json queued{{"id", "op-1"}, {"kind", "fire"}, {"orderLocalId", "M"}, {"userId", "u-cashier"},
                      {"payload", Json::object()}, {"attempts", 0}};
    // Both records go into the store before the new controller starts, so it meets the damaged
    // order and the operation waiting on it as it would after a restart.
    store->setKv(QStringLiteral("rest.orders"), qstr(Json::array({damaged}).dump()));
    store->setKv(QStringLiteral("rest.queue"), qstr(Json::array({queued}).dump()));
    rest = std::make_unique<RestaurantController>(*controller);
    await(rest->start());
    RestaurantScope::installOn(root.get(), *rest, RestaurantScope::kitchenOf(root.get()));
    online();
    await(rest->flush());
    ASSERT_EQ(rest->failedOps().size(), 1u);
    const OrderOp op = rest->failedOps()[0];
    ASSERT_EQ(op.error->value("code", ""), "pos.order_unreadable");
    for (const bool en : {true, false}) {
        setLanguage(en ? QStringLiteral("en") : QStringLiteral("ar"));
        open();
        const QString message = QString::fromStdString(op.error->value(en ? "messageEn" : "messageAr", std::string()));
        EXPECT_EQ(textOf(rest_keys::opFailed(op.id) + QStringLiteral("-text")),
                  (en ? QStringLiteral("An operation on order #— is held on this device: ")
                      : QStringLiteral("عملية على الطلب #— موقوفة على هذا الجهاز: ")) +
                      message);
    }
    delete screen;
    screen = nullptr;
}

// The till goes on with a setup the back office could not wholly give it
// (a record that did not read, a refused refresh): the banner says what,
// in the UI language, until a refresh reads whole.
TEST_F(RestaurantBannersTest, ASetupThatDidNotReadWhollyIsTold)
{
    // A setup that reads whole, used first to show that no bar appears without an error. The price
    // list's id is the one marked unreadable later.
    Json setup = Json::parse(R"({"floors": [{"id": "f1", "nameAr": "الصالة", "tables": []}],
      "priceLists": [{"id": "pl-dine", "name": "صالة", "items": [{"productId": "p1", "price": "15.00"}]}]})");
    office.state().restaurant.setup = setup;
    await(rest->refreshSetup());
    ASSERT_TRUE(rest->setupLoaded());
    open();
    EXPECT_FALSE(screen->findChild<QWidget*>(rest_keys::setupError));

    office.state().restaurant.unreadablePriceList = QStringLiteral("pl-dine");
    await(rest->refreshSetup());
    // Must hold before the loop, which dereferences the error to get the expected texts.
    ASSERT_TRUE(rest->setupError());
    for (const bool en : {true, false}) {
        setLanguage(en ? QStringLiteral("en") : QStringLiteral("ar"));
        open();
        EXPECT_EQ(textOf(rest_keys::setupError + QStringLiteral("-text")),
                  en ? rest->setupError()->messageEn() : rest->setupError()->messageAr());
    }

    office.state().restaurant.unreadablePriceList.reset();
    await(rest->refreshSetup());
    // The view opened in the last round is still up and is not rebuilt by the test, so the bar has
    // to leave by itself once the refresh has cleared the error.
    settle();
    EXPECT_FALSE(rest->setupError());
    EXPECT_FALSE(screen->findChild<QWidget*>(rest_keys::setupError));
}

// An order the back office holds twice is told with both numbers, in the
// interface language, until staff dismiss it.
TEST_F(RestaurantBannersTest, AnOrderMadeTwiceIsToldWithBothNumbers)
{
    // The fields are the order's local id, the number this device follows, and the other numbers.
    // The numbers already carry their "#", while the bar and its dismiss button are keyed by the
    // local id.
    rest->noteTwins({QStringLiteral("D-1"), QStringLiteral("#41"), {QStringLiteral("#42")}});
    for (const bool en : {true, false}) {
        setLanguage(en ? QStringLiteral("en") : QStringLiteral("ar"));
        open();
        EXPECT_EQ(textOf(rest_keys::orderTwins(QStringLiteral("D-1")) + QStringLiteral("-text")),
                  en ? QStringLiteral("Order #41 was made twice at the back office (also as #42). This device follows "
                                      "#41: cancel #42 from the list of orders.")
                     : QStringLiteral("الطلب #41 انعمل مرتين في الخادم (#42 أيضًا). هذا الجهاز يتابع #41: ألغِ #42 "
                                      "من قائمة الطلبات."));
        pictureOf(screen, QStringLiteral("banner-twins-") + (en ? QStringLiteral("en") : QStringLiteral("ar")));
    }
    // Dismissing must clear the controller's list as well as the bar; otherwise a view opened
    // later would show the same order again.
    ASSERT_TRUE(tap(rest_keys::orderTwinsDismiss(QStringLiteral("D-1"))));
    settle();
    EXPECT_TRUE(rest->twinOrders().empty());
    EXPECT_FALSE(screen->findChild<QWidget*>(rest_keys::orderTwins(QStringLiteral("D-1"))));
}

// Two devices paid the order within one settle's round trip: the other
// device's settlement reached the back office first, and this till's is
// refused. The money was taken here all the same: the bar names the sale and
// its amount, so staff check the order and refund a payment taken twice.
TEST_F(RestaurantBannersTest, ARefusedSettlementNamesTheSaleAndWhereTheMoneyWasTaken)
{
    LocalShift shift;
    shift.localId = QStringLiteral("shift-1");
    shift.userId = QStringLiteral("u-cashier");
    shift.openedAt = QStringLiteral("2026-01-01T08:00:00.000+03:00");
    // The open shift is stored before init() and the login, so the controller finds it when it
    // starts and the sale below can be made in it.
    store->putShift(shift);
    await(controller->init());
    await(controller->pinLogin(member(QStringLiteral("u-cashier")), QStringLiteral("1111")));

    RestOrder o;
    o.localId = QStringLiteral("S");
    o.number = QStringLiteral("7");
    RestItem burger;
    burger.key = QStringLiteral("k1");
    burger.nameAr = QStringLiteral("برجر");
    burger.unitPrice = burger.lineTotal = Dec::of(22);
    o.items = {burger};
    rest->put(o);
    // The key "k1" ties the create to the item above. The order is sent without being fired to the
    // kitchen.
    rest->op(QStringLiteral("create"), o.localId, Json{{"keys", Json::array({"k1"})}, {"fire", false}});
    await(rest->flush());
    const QString id = rest->byLocal(QStringLiteral("S"))->id.value_or(QString());
    ASSERT_FALSE(id.isEmpty());
    // A reference into the fake back office's own copy of the order. The line is priced there at
    // 22.00, and loadOrder() then brings that price back to the till before payment is prepared.
    Json& line = office.state().restaurant.orders[id]["items"][0];
    line["unitPrice"] = "22.00";
    line["lineTotal"] = "22.00";
    await(rest->loadOrder(QStringLiteral("S")));

    // The other device's settlement lands while this till's is on its way.
    bool paidThere = false;
    office.setLever([&](FakeRequest& request, const std::function<FakeReply()>& route) {
        if (request.path.endsWith(QStringLiteral("/settle")) && !paidThere) {
            // The flag is set before the other payment is made, so a settle request coming from
            // that payment goes straight through and does not trigger another one. The till's own
            // request is routed after that and meets an order already paid.
            paidThere = true;
            payOrderElsewhere(office, id);
        }
        return route();
    });
    await(rest->preparePay(QStringLiteral("S")));
    // Pays with 50 in cash on an order of 22. The bar must name the sale's 22.00, not the money
    // handed over.
    const IssuedDoc issued = await(rest->pay(QStringLiteral("S"), {Tender{QStringLiteral("cash"), Dec::of(50)}}));
    await(rest->flush());
    // The lever holds references to locals of this test, so it is taken out as soon as the flush
    // is over.
    office.setLever({});
    // Shows that the interception really happened; without it the settlement would have gone
    // through and there would be no refusal to look at.
    ASSERT_TRUE(paidThere);
    ASSERT_EQ(rest->failedOps().size(), 1u);
    const OrderOp op = rest->failedOps()[0];
    EXPECT_EQ(op.kind, u"settle");
    const QString sale = issued.doc.localNumber;
    for (const bool en : {true, false}) {
        setLanguage(en ? QStringLiteral("en") : QStringLiteral("ar"));
        open();
        const QString message = QString::fromStdString(op.error->value(en ? "messageEn" : "messageAr", std::string()));
        // Formatted through the view just opened, so the amount follows the language set for this
        // round.
        const QString amount = t1ui::t1Format(screen).money(QStringLiteral("22.00"));
        // The three values go into one arg() call, which fills the placeholders in a single pass.
        // With chained calls, a "%1" inside the server's message could be replaced by mistake.
        EXPECT_EQ(textOf(rest_keys::opFailed(op.id) + QStringLiteral("-text")),
                  en ? QStringLiteral("The server refused to close order #7 for sale %1 (%2): %3 The money was taken "
                                      "on this till: check the order at the back office, and if it was paid there "
                                      "too, refund this sale. Dismissing keeps the sale and the order paid on this "
                                      "till.")
                           .arg(sale, amount, message)
                     : QStringLiteral("رفض الخادم إقفال الطلب #7 بالفاتورة %1 (%2): %3 المبلغ انحسب على هذا الجهاز: "
                                      "راجع الطلب في لوحة التحكم، وإذا انحسب مرتين فاسترجع هذه الفاتورة. التجاهل "
                                      "يُبقي الفاتورة والطلب مدفوعًا على هذا الجهاز.")
                           .arg(sale, amount, message));
    }
    ASSERT_TRUE(tap(rest_keys::opDrop(op.id)));
    EXPECT_TRUE(rest->failedOps().empty());
    // Dismissing removes the operation but leaves the money side alone: the order stays paid and
    // its one document stays in the store.
    EXPECT_EQ(rest->byLocal(QStringLiteral("S"))->status, u"paid");
    EXPECT_EQ(store->docs(10).size(), 1u);
}

// On the hub device: a device that fills its share of the kitchen is named
// (the hub device's own orders still go through); a fire its full hub
// refused is named with its order, and wrong network codes given to its hub
// are counted, in the UI language.
TEST_F(RestaurantBannersTest, RefusedFiresAndWrongNetworkCodesAreTold)
{
    // The stored role and code make this device the hub, and the controller created below reads
    // them at start. A peer has to send the same code in its hello.
    store->setKv(QStringLiteral("rest.prefs"),
                 QStringLiteral(R"({"cashierMode":"on","lanRole":"main","lanCode":"123456"})"));
    setup(R"({"stations":[{"id":"s1","nameAr":"شواية","sort":1}]})");
    rest = std::make_unique<RestaurantController>(*controller);
    // Port 0 lets the system choose a free port, so parallel runs do not collide. It has to be set
    // before start(), and hubPort() then tells the real one.
    rest->lanPort = 0;
    await(rest->start());
    RestaurantScope::installOn(root.get(), *rest, RestaurantScope::kitchenOf(root.get()));
    ASSERT_NE(rest->hubPort(), 0);

    // A device fills its share of the kitchen with open tickets.
    RawLanPeer device(rest->hubPort(), QStringLiteral("127.0.0.2"));
    ASSERT_TRUE(device.upgrade());
    device.sendJson(Json{{"t", "hello"}, {"code", "123456"}, {"deviceId", "d1"}, {"name", "Waiter 3"}, {"mode", "waiter"},
                         {"stations", Json::array()}});
    // Waits for the hub's answer to the hello, so the tickets are sent by a device that has
    // already joined.
    ASSERT_TRUE(waitFor([&] { return !device.texts.isEmpty(); }));
    // Forty tickets are the upper limit of the attempt, about 8 million characters of notes. The
    // loop ends as soon as the hub names the device as the one filling its share.
    for (int i = 0; i < 40 && !rest->kitchenFiller(); ++i) {
        LanFire fire;
        // Every fire has an id and an order of its own, so it counts as a new ticket and not as a
        // repeat of the last one.
        fire.fireId = QStringLiteral("f%1").arg(i);
        fire.orderLocalId = QStringLiteral("o%1").arg(i);
        // 200 * 1024 gives 204,800 characters a ticket, so the share is used up after a few
        // tickets rather than after thousands.
        fire.notes = QString(200 * 1024, u'n');
        fire.at = controller->now();
        LanFireItem item;
        item.key = QStringLiteral("i1");
        item.nameAr = QStringLiteral("برجر");
        fire.items.push_back(item);
        // Counted before sending: the wait below then sees the answer to this very frame, and the
        // tickets go out one at a time.
        const qsizetype before = device.texts.size();
        device.sendJson(lanFireFrame(fire));
        ASSERT_TRUE(waitFor([&] { return device.texts.size() > before; }));
        // Lets the controller handle what the frame has queued before the loop condition asks for
        // the filler again.
        QCoreApplication::processEvents();
    }
    ASSERT_TRUE(rest->kitchenFiller());
    // One device's share is smaller than the whole kitchen, so room is left for the hub's own
    // orders. The block below proves it by sending one.
    EXPECT_FALSE(rest->kitchenState()->full());
    Product burger;
    burger.id = QStringLiteral("p-burger");
    burger.nameAr = QStringLiteral("برجر");
    burger.type = QStringLiteral("stocked");
    burger.tracking = QStringLiteral("none");
    burger.salePrice = QStringLiteral("10");
    {
        // The cashier's own order still goes to the kitchen.
        const RestOrder own = rest->newOrder(OrderType::takeaway);
        rest->addItem(own.localId, burger, 1, std::nullopt);
        await(rest->send(own.localId));
        EXPECT_TRUE(rest->fireRefusals().empty());
        EXPECT_FALSE(rest->fireWaiting(own.localId));
    }
    for (const bool en : {true, false}) {
        setLanguage(en ? QStringLiteral("en") : QStringLiteral("ar"));
        open();
        EXPECT_EQ(textOf(rest_keys::kitchenFiller + QStringLiteral("-text")),
                  en ? QStringLiteral("\"Waiter 3\" fills its share of the kitchen with open tickets: its new items "
                                      "are not taken until its tickets are bumped. The other devices' orders go "
                                      "through as usual.")
                     : QStringLiteral("«Waiter 3» مالي حصته من المطبخ بتذاكر مفتوحة، فما تُستلم طلباته الجديدة لين "
                                      "تنتهي تذاكره. طلبات باقي الأجهزة توصل عادي."));
    }
    // The view is bound to the controller that is stopped and replaced below, so it goes first.
    // The pointer is cleared because open() deletes whatever it holds.
    delete screen;
    screen = nullptr;

    // Restarted over a kitchen its own orders filled to the bound.
    await(rest->stop());
    // This time the bound of the whole kitchen is reached, not one device's share, so even the
    // hub's own order will be turned away.
    const KitchenState full = fullKitchen(QStringLiteral("own-"));
    store->setKv(QStringLiteral("rest.prefs"),
                 QStringLiteral(R"({"cashierMode":"on","lanRole":"main","lanCode":"123456"})"));
    // Stored while no hub is running: after the old controller has stopped and before the new one
    // starts and reads it. The check on full() below confirms that the state was taken over.
    store->setKv(QStringLiteral("rest.hub"), QString::fromUtf8(full.storedText()));
    rest = std::make_unique<RestaurantController>(*controller);
    rest->lanPort = 0;
    await(rest->start());
    RestaurantScope::installOn(root.get(), *rest, RestaurantScope::kitchenOf(root.get()));
    ASSERT_TRUE(rest->kitchenState()->full());

    // The cashier's own order is refused...
    const RestOrder o = rest->newOrder(OrderType::takeaway);
    rest->addItem(o.localId, burger, 1, std::nullopt);
    // The same product went through before the restart; now the full hub refuses it, and the
    // refusal is kept with the order's local id.
    await(rest->send(o.localId));
    ASSERT_EQ(rest->fireRefusals().size(), 1u);
    // ...and a stranger guesses the code.
    RawLanPeer guesser(rest->hubPort(), QStringLiteral("127.0.0.9"));
    ASSERT_TRUE(guesser.upgrade());
    guesser.sendJson(Json{{"t", "hello"}, {"code", "000000"}});
    // The count rises when the hub has handled the hello, which happens later than sendJson()
    // returns, so the test waits for it.
    ASSERT_TRUE(waitFor([&] { return rest->hubWrongCodes() == 1; }));

    for (const bool en : {true, false}) {
        setLanguage(en ? QStringLiteral("en") : QStringLiteral("ar"));
        open();
        // Checks for membership and not for the exact list, since other bars may stand beside
        // these two.
        const QStringList shown = keysUnder(screen, {QStringLiteral("fire-refused-"), QStringLiteral("hub-wrong-codes")});
        EXPECT_TRUE(shown.contains(rest_keys::fireRefused(o.localId))) << shown.join(u',').toStdString();
        EXPECT_TRUE(shown.contains(rest_keys::hubWrongCodes));
        // Compares the beginning alone, as the name of the order follows and is not fixed here.
        EXPECT_TRUE(textOf(rest_keys::fireRefused(o.localId) + QStringLiteral("-text"))
                        .startsWith(en ? QStringLiteral("The kitchen hub is full and did not take the items of order")
                                       : QStringLiteral("جهاز المطبخ ممتلئ ولم يستلم أصناف الطلب")));
        EXPECT_EQ(textOf(rest_keys::hubWrongCodes + QStringLiteral("-text")),
                  en ? QStringLiteral("Wrong codes were tried on the kitchen network (1). If those devices are not "
                                      "yours, change the code in the kitchen network settings.")
                     : QStringLiteral("جُرّبت رموز خاطئة على شبكة المطبخ (1). إن لم تكن الأجهزة أجهزتكم فغيّر الرمز "
                                      "من إعدادات شبكة المطبخ."));
    }
    // OK takes the refusal away.
    ASSERT_TRUE(tap(rest_keys::fireRefusedDismiss(o.localId)));
    settle();
    EXPECT_TRUE(rest->fireRefusals().empty());
    await(rest->stop());
}

// These tests set the fixture's list of notices and call notify() to make the strip read it; the
// orders behind the notices need not exist.
class ReadyNoticesTest : public RestaurantScreenFixture {};

TEST_F(ReadyNoticesTest, ChipsNameTheOrderAndTableAndDoneDismissesTheOrder)
{
    // Laid out at the top of a page, as the ordering screens place it.
    auto* page = new QWidget(root.get());
    auto* column = new QVBoxLayout(page);
    auto* view = new ReadyNotices(page);
    column->addWidget(view);
    // The stretch takes the spare height, so the strip keeps the height it asks for and can be
    // seen to shrink to nothing when there are no notices.
    column->addStretch(1);
    screen = page;
    page->setGeometry(0, 0, 1280, 200);
    page->show();
    settle();
    EXPECT_EQ(view->height(), 0);

    // The order id, its number and its table. The second notice has neither number nor table: it
    // must read "#—" and leave the table part out, not show an empty one.
    notices = {{QStringLiteral("o2"), QStringLiteral("7"), QStringLiteral("4")},
               {QStringLiteral("o1"), std::nullopt, std::nullopt}};
    rest->notify();
    setLanguage(QStringLiteral("en"));
    settle();
    EXPECT_GT(view->height(), 0);
    EXPECT_EQ(keysUnder(view, {QStringLiteral("ready-o")}), (QStringList{QStringLiteral("ready-o2"), QStringLiteral("ready-o1")}));
    EXPECT_EQ(find(QStringLiteral("ready-o2"))->accessibleName(), QStringLiteral("Order #7 is ready · table 4"));
    EXPECT_EQ(find(QStringLiteral("ready-o1"))->accessibleName(), QStringLiteral("Order #— is ready"));
    // The icon-only dismiss button is named for a screen reader.
    const auto doneName = [&] {
        // Asks Qt's accessibility layer, which is what a screen reader sees. If there is no
        // interface the name comes back empty, and the comparison fails without a crash.
        QAccessibleInterface* done = QAccessible::queryAccessibleInterface(find(rest_keys::readyDone(QStringLiteral("o2"))));
        return done ? done->text(QAccessible::Name) : QString();
    };
    EXPECT_EQ(doneName(), QStringLiteral("Done"));
    picture(QStringLiteral("ready-strip-en"));
    // The strip is neither rebuilt by the test nor notified here: a change of language has to
    // reach the existing chips and their buttons.
    setLanguage(QStringLiteral("ar"));
    settle();
    EXPECT_EQ(find(QStringLiteral("ready-o2"))->accessibleName(), QStringLiteral("الطلب #7 جاهز · طاولة 4"));
    EXPECT_EQ(doneName(), QStringLiteral("تم"));
    picture(QStringLiteral("ready-strip-ar"));

    ASSERT_TRUE(tap(rest_keys::readyDone(QStringLiteral("o2"))));
    EXPECT_EQ(dismissed, QStringList{QStringLiteral("o2")});
    EXPECT_EQ(keysUnder(view, {QStringLiteral("ready-o")}), QStringList{QStringLiteral("ready-o1")});
}

// After a busy hour the cashier has 40 orders' notices: the strip stays one
// row (the screen's controls stay where they were with one notice), the
// newest notices show whole, newest first, and a count names the others.
TEST_F(ReadyNoticesTest, ManyNoticesStayOneRowOfWholeChipsAndACount)
{
    auto* page = new QWidget(root.get());
    auto* column = new QVBoxLayout(page);
    // Without margins, the position of the widget below depends on the strip's height and the
    // column's spacing alone, so it serves as the measure of the strip.
    column->setContentsMargins(0, 0, 0, 0);
    auto* view = new ReadyNotices(page);
    column->addWidget(view);
    auto* below = new QWidget(page); // the menu, say
    below->setMinimumHeight(100);
    column->addWidget(below, 1);
    screen = page;
    page->show();

    struct Case {
        const char* language;
        int width;
    };
    // The narrow 420 case leaves the least room for whole chips, yet the strip must still show at
    // least one of them and the count.
    const Case cases[] = {{"en", 1280}, {"ar", 1280}, {"en", 1024}, {"ar", 1024}, {"ar", 420}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.language) + " " + std::to_string(c.width));
        setLanguage(QString::fromLatin1(c.language));
        root->resize(c.width, 700);
        page->setGeometry(0, 0, c.width, 700);
        // One notice sets the reference height. It is measured anew for every case, because
        // language and width may change the height of a row.
        notices = {{QStringLiteral("o1"), QStringLiteral("1"), QStringLiteral("4")}};
        rest->notify();
        settle();
        const int oneRow = below->y();
        ASSERT_GT(oneRow, 0);

        notices.clear();
        // Runs from o40 down to o1 with the numbers 140 to 101. Every third order has a table,
        // such as o39 with "Terrace 39", so the chips differ in width and the strip cannot rely on
        // equal ones.
        for (int i = 40; i >= 1; --i) // newest first
            notices.push_back({QStringLiteral("o%1").arg(i), QString::number(100 + i),
                               i % 3 == 0 ? std::optional<QString>(QStringLiteral("Terrace %1").arg(i)) : std::nullopt});
        rest->notify();
        settle();
        EXPECT_EQ(below->y(), oneRow) << "the strip pushed the screen down";
        const QStringList shown = keysUnder(view, {QStringLiteral("ready-o")});
        ASSERT_FALSE(shown.isEmpty());
        // Some must be left out, or the count checked below would have nothing to count.
        EXPECT_LT(shown.size(), 40);
        // The newest, in order, with nothing skipped.
        for (int i = 0; i < shown.size(); ++i)
            EXPECT_EQ(shown.at(i), QStringLiteral("ready-o%1").arg(40 - i));
        QWidget* strip = find(rest_keys::readyStrip);
        for (const QString& key : shown) {
            QWidget* chip = find(key);
            // Whole: as wide as it asks, within the strip, its text uncut.
            EXPECT_GE(chip->width(), chip->sizeHint().width()) << key.toStdString();
            // The chip's position is converted to the strip's coordinates, since the chip need not
            // be its direct child.
            const QRect inStrip(chip->mapTo(strip, QPoint(0, 0)), chip->size());
            EXPECT_TRUE(strip->rect().contains(inStrip)) << key.toStdString();
            // A chip can be wide enough and still cut a text inside it, so every text is measured
            // against its own wish too.
            for (auto* text : chip->findChildren<t1ui::T1Text*>())
                EXPECT_GE(text->width(), text->sizeHint().width()) << key.toStdString();
        }
        auto* more = find<t1ui::T1Text>(QStringLiteral("ready-more"));
        ASSERT_NE(more, nullptr);
        // Asks whether the count would show whenever the root does, so the answer does not depend
        // on the root window being shown.
        EXPECT_TRUE(more->isVisibleTo(root.get()));
        // With five chips shown this is 35, and the text reads "+35 more ready".
        const QString rest40 = QString::number(40 - shown.size());
        EXPECT_EQ(more->text(), QLatin1String(c.language) == u"en" ? QStringLiteral("+%1 more ready").arg(rest40)
                                                                   : QStringLiteral("+%1 جاهزة غيرها").arg(rest40));
        EXPECT_TRUE(QRect(QPoint(0, 0), strip->size()).contains(QRect(more->mapTo(strip, QPoint(0, 0)), more->size())));
        picture(QStringLiteral("ready-strip-40-%1-%2").arg(QString::fromLatin1(c.language)).arg(c.width));

        // Done on the newest brings the next one in.
        ASSERT_TRUE(tap(rest_keys::readyDone(QStringLiteral("o40"))));
        rest->notify();
        // value(0) gives an empty string for an empty strip, so the test fails there and does not
        // read past the end.
        EXPECT_EQ(keysUnder(view, {QStringLiteral("ready-o")}).value(0), QStringLiteral("ready-o39"));
    }
}

class AskReasonTest : public RestaurantScreenFixture {};

TEST_F(AskReasonTest, ConfirmNeedsThreeLettersAndGivesTheTrimmedReason)
{
    setLanguage(QStringLiteral("en"));
    auto task = askReason(root.get(), QStringLiteral("Cancel the order"));
    ASSERT_TRUE(waitFor([&] { return dialogNamed(rest_keys::reasonDialog) != nullptr; }));
    EXPECT_FALSE(enabled(rest_keys::reasonOk));
    // Six characters are typed but two are left after trimming, so the button must stay disabled:
    // the minimum of three applies to the trimmed text.
    type(rest_keys::reasonField, QStringLiteral("  ab  "));
    EXPECT_FALSE(enabled(rest_keys::reasonOk));
    auto* input = find<QLineEdit>(rest_keys::reasonField);
    EXPECT_EQ(input->maxLength(), 200);
    // The field is emptied first, as typing would add to what is there.
    input->clear();
    type(rest_keys::reasonField, QStringLiteral("  abc  "));
    EXPECT_TRUE(enabled(rest_keys::reasonOk));
    pictureOf(dialogNamed(rest_keys::reasonDialog), QStringLiteral("reason-en"));
    ASSERT_TRUE(tap(rest_keys::reasonOk));
    EXPECT_EQ(await(std::move(task)), std::optional<QString>(QStringLiteral("abc")));
}

// The string "close" is no widget key: it selects the branch that asks the dialog itself to close,
// while the other way taps the Back button.
TEST_F(AskReasonTest, BackOrCloseGivesNoReason)
{
    for (const QString& way : {rest_keys::reasonBack, QStringLiteral("close")}) {
        SCOPED_TRACE(way.toStdString());
        auto task = askReason(root.get(), QStringLiteral("إلغاء الطلب"));
        ASSERT_TRUE(waitFor([&] { return dialogNamed(rest_keys::reasonDialog) != nullptr; }));
        // A reason long enough to be confirmed is entered first, so nullopt must come from the way
        // of leaving and not from an empty field.
        enter(rest_keys::reasonField, QStringLiteral("سبب واضح"));
        if (way == QLatin1String("close")) {
            pictureOf(dialogNamed(rest_keys::reasonDialog), QStringLiteral("reason-ar"));
            dialogNamed<t1ui::T1Dialog>(rest_keys::reasonDialog)->requestClose();
        } else {
            ASSERT_TRUE(tap(way));
        }
        EXPECT_EQ(await(std::move(task)), std::nullopt);
        settle();
    }
}

// At the till's own window sizes, in both languages, the field, Back and
// Confirm are in view without scrolling.
TEST_F(AskReasonTest, TheFieldAndActionsFitTheTillsWindows)
{
    for (const QString& language : {QStringLiteral("ar"), QStringLiteral("en")}) {
        for (const QSize size : tillWindowSizes()) {
            SCOPED_TRACE((language + QStringLiteral(" %1x%2").arg(size.width()).arg(size.height())).toStdString());
            setLanguage(language);
            // As with the other sheet, the window is sized before the dialog opens, so the dialog
            // is laid out for that size. Back ends each round, and the task is awaited before the
            // next dialog opens.
            root->resize(size);
            auto task = askReason(root.get(), QStringLiteral("Cancel the order"));
            ASSERT_TRUE(waitFor([&] { return dialogNamed(rest_keys::reasonDialog) != nullptr; }));
            settle();
            QWidget* d = dialogNamed(rest_keys::reasonDialog);
            EXPECT_TRUE(allWhollyShown(d, {rest_keys::reasonField, rest_keys::reasonBack, rest_keys::reasonOk}));
            EXPECT_LE(d->height(), size.height());
            ASSERT_TRUE(tap(rest_keys::reasonBack));
            EXPECT_EQ(await(std::move(task)), std::nullopt);
            settle();
        }
    }
}

// These helpers return plain strings and take the UI language from the widget they are given, so
// no view has to be opened.
class OrderTextsTest : public RestaurantScreenFixture {};

TEST_F(OrderTextsTest, SubtitleLeavesOutAnUnknownTableAndCountsGuests)
{
    // The setup knows the single table t4. An order at t99 must therefore drop the table part and
    // go straight from the type to the guests.
    setup(R"({"floors": [{"id": "f1", "nameAr": "الصالة", "tables": [{"id": "t4", "name": "4"}]}]})");
    struct Case {
        const char* name;
        OrderType type;
        std::optional<QString> table;
        std::optional<int> guests;
        QString en;
        QString ar;
    };
    // The type labels come from the same function the screens use, so this test checks how the
    // parts are joined and not the wording of the labels.
    const QString dineEn = orderTypeLabel(OrderType::dineIn, false);
    const QString dineAr = orderTypeLabel(OrderType::dineIn, true);
    // The guest count has several forms. English tells 1 guest from 2 guests, while Arabic uses a
    // dual word without a numeral for two and a plural after the numeral for five.
    const Case cases[] = {
        {"unknown table, 2 guests", OrderType::dineIn, QStringLiteral("t99"), 2, dineEn + QStringLiteral(" · 2 guests"),
         dineAr + QStringLiteral(" · ضيفان")},
        {"one guest, in the singular", OrderType::dineIn, std::nullopt, 1, dineEn + QStringLiteral(" · 1 guest"),
         dineAr + QStringLiteral(" · 1 ضيف")},
        {"known table, 5 guests", OrderType::dineIn, QStringLiteral("t4"), 5,
         dineEn + QStringLiteral(" · Table 4 · 5 guests"), dineAr + QStringLiteral(" · طاولة 4 · 5 ضيوف")},
        {"takeaway alone", OrderType::takeaway, std::nullopt, std::nullopt, orderTypeLabel(OrderType::takeaway, false),
         orderTypeLabel(OrderType::takeaway, true)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RestOrder o;
        o.type = c.type;
        o.tableId = c.table;
        o.guests = c.guests;
        setLanguage(QStringLiteral("en"));
        EXPECT_EQ(orderSubtitle(root.get(), *rest, o), c.en);
        setLanguage(QStringLiteral("ar"));
        EXPECT_EQ(orderSubtitle(root.get(), *rest, o), c.ar);
    }
}

TEST_F(OrderTextsTest, LineStatusLabels)
{
    // The unknown status "mystery" falls back to the label of a new line, so a status that the
    // till does not know still gets a readable text.
    const std::pair<const char*, QString> cases[] = {
        {"held", QStringLiteral("Held")},         {"fired", QStringLiteral("In the kitchen")},
        {"preparing", QStringLiteral("Preparing")}, {"ready", QStringLiteral("Ready")},
        {"served", QStringLiteral("Served")},     {"void", QStringLiteral("Void")},
        {"new", QStringLiteral("New")},           {"mystery", QStringLiteral("New")},
    };
    setLanguage(QStringLiteral("en"));
    for (const auto& [status, label] : cases)
        EXPECT_EQ(itemStatusLabel(root.get(), QString::fromLatin1(status)), label) << status;
    setLanguage(QStringLiteral("ar"));
    EXPECT_EQ(itemStatusLabel(root.get(), QStringLiteral("fired")), QStringLiteral("بالمطبخ"));
    EXPECT_EQ(itemStatusLabel(root.get(), QStringLiteral("mystery")), QStringLiteral("جديد"));
}

// An order held for later (sent to the back office, not fired) is not in the
// kitchen yet.
TEST_F(OrderTextsTest, OrderKitchenLabelFollowsTheLinesNotSentYet)
{
    // Builds an order from its own status and the statuses of its lines, the two inputs that these
    // cases vary.
    const auto orderOf = [](const char* status, std::initializer_list<const char*> lines) {
        RestOrder order;
        order.status = QString::fromLatin1(status);
        for (const char* line : lines) {
            RestItem item;
            item.status = QString::fromLatin1(line);
            order.items.push_back(item);
        }
        return order;
    };
    // A ready order keeps its label even with a held line. Otherwise one new or held line is
    // enough for "Not sent to the kitchen", as in fired plus new. A void line does not count
    // against the order, and a served order still reads "In the kitchen".
    const struct {
        RestOrder order;
        const char* label;
    } cases[] = {
        {orderOf("ready", {"ready", "held"}), "Ready"},
        {orderOf("open", {"fired", "new"}), "Not sent to the kitchen"},
        {orderOf("open", {"held", "held"}), "Not sent to the kitchen"},
        {orderOf("fired", {"fired", "void"}), "In the kitchen"},
        {orderOf("served", {"served"}), "In the kitchen"},
    };
    setLanguage(QStringLiteral("en"));
    for (const auto& c : cases)
        EXPECT_EQ(orderKitchenLabel(root.get(), c.order), QString::fromLatin1(c.label)) << c.label;
    setLanguage(QStringLiteral("ar"));
    EXPECT_EQ(orderKitchenLabel(root.get(), orderOf("open", {"held"})), QStringLiteral("لم يُرسل للمطبخ"));
}

// The frame calls the given function for a fresh body whenever a controller reports a change. The
// tests count those calls and look at the body that is left.
class RestaurantBuilderTest : public RestaurantScreenFixture {};

TEST_F(RestaurantBuilderTest, RebuildsOnceAfterChangesOfEitherController)
{
    int builds = 0;
    // Starts at -1, so a builder that never ran cannot be mistaken for one that saw no orders.
    int ordersSeen = -1;
    auto* frame = new RestaurantBuilder(
        [&](QWidget* context, PosController&, RestaurantController& r) {
            ++builds;
            ordersSeen = int(r.orderIds().size());
            auto* body = new QWidget(context);
            // Each body is named after its build, which lets the test tell the new one from the
            // old and prove that the old one is gone.
            body->setObjectName(QStringLiteral("body-%1").arg(builds));
            return body;
        },
        root.get());
    screen = frame;
    frame->show();
    // The first body is there without settle(), while later rebuilds wait for the event loop.
    EXPECT_EQ(builds, 1);
    EXPECT_EQ(ordersSeen, 0);

    RestOrder o;
    o.localId = QStringLiteral("X");
    rest->put(o);
    rest->notify();
    settle();
    EXPECT_EQ(builds, 2); // two notifications, one rebuild
    EXPECT_EQ(ordersSeen, 1);
    EXPECT_EQ(frame->body()->objectName(), QStringLiteral("body-2"));
    EXPECT_EQ(find(QStringLiteral("body-1")), nullptr);

    // So far the changes came from the restaurant controller; this one comes from the till's own
    // controller and must cause a rebuild too.
    await(controller->tick());
    settle();
    EXPECT_EQ(builds, 3);
}

// The new body shows in the same loop turn as the rebuild: no frame in
// which the old one is gone and the new one not there yet.
TEST_F(RestaurantBuilderTest, NewBodyIsVisibleAsSoonAsItIsBuilt)
{
    // The builder captures this by reference, so setting it later changes the bodies built from
    // then on and leaves the current one as it is.
    bool hiddenOne = false;
    auto* frame = new RestaurantBuilder(
        [&](QWidget* context, PosController&, RestaurantController&) {
            auto* body = new QWidget(context);
            if (hiddenOne)
                body->hide();
            return body;
        },
        root.get());
    screen = frame;
    // A widget counts as visible only when its parents are shown, so the root has to be shown for
    // isVisible() to say anything about the body.
    root->show();
    frame->show();
    settle();
    rest->notify();
    // Only the rebuild runs: what the layout would post to show the body waits.
    QCoreApplication::sendPostedEvents(frame, QEvent::MetaCall);
    ASSERT_NE(frame->body(), nullptr);
    EXPECT_TRUE(frame->body()->isVisible());

    // A body its builder hid stays hidden.
    hiddenOne = true;
    rest->notify();
    QCoreApplication::sendPostedEvents(frame, QEvent::MetaCall);
    // Everything else in the queue now runs too, including what the layout posts, so the hidden
    // body has had every chance to be shown by mistake.
    settle();
    EXPECT_FALSE(frame->body()->isVisible());
}

} // namespace
} // namespace pos::test
