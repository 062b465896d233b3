#include "restaurant_fixture.h"

#include "core/errors.h"
#include "fake_back_office/fake_restaurant_pricing.h"
#include "restaurant/menu_rules.h"
#include "store/local_shift.h"

#include <sqlite3.h>

#include <algorithm>

namespace pos::test {
namespace {

// Timers the test fires by hand; each knows its interval while it runs.
class HandTimers {
public:
    class Timer final : public LoopTimer {
    public:
        explicit Timer(std::shared_ptr<std::vector<Timer*>> all) : m_all(std::move(all)) { m_all->push_back(this); }
        ~Timer() override { std::erase(*m_all, this); }
        void start(int intervalMs, std::function<void()> onFire) override
        {
            interval = intervalMs;
            fire = std::move(onFire);
            active = true;
        }
        void stop() override { active = false; }
        bool isActive() const override { return active; }

        int interval = 0;
        bool active = false;
        std::function<void()> fire;

    private:
        std::shared_ptr<std::vector<Timer*>> m_all;
    };

    std::function<std::unique_ptr<LoopTimer>()> factory()
    {
        return [all = m_all] { return std::make_unique<Timer>(all); };
    }
    Timer* running(int intervalMs) const
    {
        for (Timer* t : *m_all) {
            if (t->active && t->interval == intervalMs)
                return t;
        }
        return nullptr;
    }
    // Waits for a timer of that interval to run, then lets its time pass.
    bool pass(int intervalMs)
    {
        if (!spinUntil([&] { return running(intervalMs) != nullptr; }))
            return false;
        Timer* t = running(intervalMs);
        t->active = false;
        const std::function<void()> fire = t->fire;
        fire();
        return true;
    }

private:
    std::shared_ptr<std::vector<Timer*>> m_all = std::make_shared<std::vector<Timer*>>();
};

Json modifier(const char* name, const char* productId, Json qty = nullptr)
{
    Json m{{"modifierId", std::string("m-") + name}, {"nameAr", name}, {"price", "1.00"}};
    if (productId)
        m["productId"] = productId;
    if (!qty.is_null())
        m["qty"] = qty;
    return m;
}

RestItem priced(const QString& key, const QString& product, int qty, int unit)
{
    RestItem i = item(key, product);
    i.qty = Dec::of(qty);
    i.unitPrice = Dec::of(unit);
    i.lineTotal = Dec::of(qty * unit);
    return i;
}

// A paired till with an open shift, the cashier signed in, the call-track
// feature on and products p1 (87.50) and p2 (2.50) in the catalogue.
class RestaurantPayTest : public RestaurantFixture {
protected:
    void SetUp() override
    {
        RestaurantFixture::SetUp();
        office.state().sync.putRow(QStringLiteral("products"),
                                   Json{{"id", "p1"}, {"name_ar", "قهوة"}, {"sale_price", "87.50"}, {"active", true}});
        office.state().sync.putRow(QStringLiteral("products"),
                                   Json{{"id", "p2"}, {"name_ar", "ماء"}, {"sale_price", "2.50"}, {"active", true}});
        office.state().extraSettings["tavloCall"] = {{"enabled", true}};
        office.state().restaurant.callTrack = {{"trackUrl", "https://call.example/t/1"}};
        // The restaurant's cashier also takes orders.
        for (FakeStaff& s : office.state().staff) {
            if (s.userId == u"u-cashier")
                s.permissions.append(QStringLiteral("orders.create"));
        }
        pairDemo();
        openShift();
        signIn();
        await(rest->start());
        rest->callTrackTimers = timers.factory();
    }
    void openShift()
    {
        LocalShift shift;
        shift.localId = QStringLiteral("shift-1");
        shift.userId = QStringLiteral("u-cashier");
        shift.openedAt = QStringLiteral("2026-01-01T08:00:00.000+03:00");
        store->putShift(shift);
    }
    // The order as the back office knows it: created there, items held.
    RestOrder sent(const QString& localId, std::vector<RestItem> items, const char* number = "12")
    {
        RestOrder o = order(localId, std::move(items));
        if (number)
            o.number = QString::fromLatin1(number);
        return sentOrder(o);
    }
    RestOrder sentOrder(RestOrder o)
    {
        const QString localId = o.localId;
        rest->put(o);
        Json ks = Json::array();
        for (const RestItem& i : o.items)
            ks.push_back(utf8(i.key));
        rest->op(QStringLiteral("create"), localId, Json{{"keys", ks}, {"fire", false}});
        await(rest->flush());
        EXPECT_TRUE(rest->queue().empty());
        // The fake echoes no names or prices: keep ours, with the server's
        // ids, and let the back office price the lines as the till did.
        const RestOrder adopted = *rest->byLocal(localId);
        if (adopted.id && office.state().restaurant.orders.contains(*adopted.id)) {
            Json& lines = office.state().restaurant.orders[*adopted.id]["items"];
            for (std::size_t i = 0; i < lines.size() && i < o.items.size(); ++i) {
                lines[i]["unitPrice"] = utf8(o.items[i].unitPrice.toString());
                lines[i]["lineTotal"] = utf8(o.items[i].lineTotal.toFixed(2));
            }
        }
        RestOrder kept = o;
        kept.id = adopted.id;
        for (RestItem& i : kept.items) {
            for (const RestItem& a : adopted.items) {
                if (a.key == i.key) {
                    i.id = a.id;
                    i.status = a.status;
                }
            }
        }
        rest->put(kept);
        return kept;
    }
    // A paid order of one p1 item (87.50), the sale issued in cash.
    IssuedDoc payOne(const QString& localId)
    {
        await(rest->preparePay(localId));
        return await(rest->pay(localId, {Tender{QStringLiteral("cash"), Dec::parse("100")}}));
    }
    QString trackPath(const RestOrder& o) { return QStringLiteral("/v1/orders/") + *o.id + QStringLiteral("/call-track"); }
    int settles() { return int(office.state().restaurant.log.filter(QStringLiteral("settle ")).size()); }

    HandTimers timers;
};

TEST_F(RestaurantPayTest, LoadIntoCartBuildsOneLineGroupPerLiveItemThenTheFees)
{
    RestItem burger = priced(QStringLiteral("k1"), QStringLiteral("p1"), 3, 20);
    burger.nameEn = QStringLiteral("Burger");
    burger.modifiers = {modifier("جبن", "p2", 2), modifier("بدون بصل", nullptr)};
    RestItem ghost = priced(QStringLiteral("k2"), QStringLiteral("not-in-catalogue"), 1, 40);
    RestItem voided = priced(QStringLiteral("k3"), QStringLiteral("p1"), 1, 99);
    voided.status = QStringLiteral("void");
    RestOrder o = order(QStringLiteral("L1"), {burger, voided, ghost});
    o.type = OrderType::dineIn;
    o.serviceChargePct = Dec::of(10);
    o.deliveryFee = Dec::parse("5.50");
    o.number = QStringLiteral("12");
    controller->cart().addCustom(QStringLiteral("قديم"), Dec::of(1));

    rest->loadIntoCart(o);
    const QList<CartLine> lines = controller->cart().lines();
    ASSERT_EQ(lines.size(), 5);

    const CartLine& item = lines[0];
    EXPECT_EQ(item.key, u"k1");
    EXPECT_EQ(item.productId.value_or(QString()), u"p1");
    EXPECT_EQ(item.nameAr, u"برجر (جبن ×2، بدون بصل)");
    EXPECT_EQ(item.nameEn.value_or(QString()), u"Burger");
    EXPECT_EQ(item.description.value_or(QString()), item.nameAr);
    EXPECT_EQ(item.quantity, Dec::of(3));
    EXPECT_EQ(item.unitPrice, Dec::of(20));
    EXPECT_FALSE(item.promoEligible);
    EXPECT_FALSE(item.listPriced);
    EXPECT_EQ(item.tracking, u"none");

    // Only the modifier with a product: qty 3 × 2, price 0.
    const CartLine& cheese = lines[1];
    EXPECT_EQ(cheese.productId.value_or(QString()), u"p2");
    EXPECT_EQ(cheese.nameAr, u"+ جبن");
    EXPECT_FALSE(cheese.nameEn);
    EXPECT_EQ(cheese.description.value_or(QString()), u"+ جبن");
    EXPECT_EQ(cheese.quantity, Dec::of(6));
    EXPECT_TRUE(cheese.unitPrice.isZero());
    EXPECT_NE(cheese.key, u"k1");
    EXPECT_FALSE(cheese.key.isEmpty());

    // Missing from the catalogue: still loads, standard rated at 15.
    const CartLine& unknown = lines[2];
    EXPECT_EQ(unknown.key, u"k2");
    EXPECT_FALSE(unknown.description);
    EXPECT_EQ(unknown.tax, TaxSpec::standard());

    // Subtotal 100.00 (the void item left out): 10 % service, then delivery.
    EXPECT_EQ(lines[3].nameAr, u"رسوم خدمة");
    EXPECT_FALSE(lines[3].productId);
    EXPECT_EQ(lines[3].unitPrice.toFixed(2), u"10.00");
    EXPECT_EQ(lines[4].nameAr, u"رسوم توصيل");
    EXPECT_EQ(lines[4].unitPrice.toFixed(2), u"5.50");
    EXPECT_EQ(controller->cart().orderNo().value_or(-1), 12);
}

TEST_F(RestaurantPayTest, FeesOfZeroAddNoLineAndOnlyAPlainNumberSetsTheOrderNo)
{
    struct Case {
        std::optional<QString> number;
        std::optional<qint64> orderNo;
    };
    const Case cases[] = {
        {QStringLiteral("12"), 12},
        {QStringLiteral("A12"), std::nullopt},
        {QStringLiteral("12b"), std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        RestOrder o = order(QStringLiteral("L1"), {item(QStringLiteral("k1"), QStringLiteral("p1"))});
        o.serviceChargePct = Dec::zero();
        o.deliveryFee = Dec::zero();
        o.number = c.number;
        controller->cart().setOrderNo(99);
        rest->loadIntoCart(o);
        EXPECT_EQ(controller->cart().lines().size(), 1) << c.number.value_or(QStringLiteral("none")).toStdString();
        EXPECT_EQ(controller->cart().orderNo(), c.orderNo) << c.number.value_or(QStringLiteral("none")).toStdString();
    }
}

TEST_F(RestaurantPayTest, PreparePayRefusesInItsOrder)
{
    sent(QStringLiteral("A"), {item(QStringLiteral("k1"), QStringLiteral("p1"))});
    RestItem gone = item(QStringLiteral("v1"), QStringLiteral("p1"));
    gone.status = QStringLiteral("void");
    rest->put(order(QStringLiteral("E"), {gone}));
    RestOrder paid = order(QStringLiteral("P"), {item(QStringLiteral("k2"), QStringLiteral("p1"))});
    paid.status = QStringLiteral("paid");
    rest->put(paid);

    EXPECT_EQ(refusal(rest->preparePay(QStringLiteral("nope"))).code(), u"not_found");
    const PosError empty = refusal(rest->preparePay(QStringLiteral("E")));
    EXPECT_EQ(empty.code(), u"document.lines_required");
    EXPECT_EQ(empty.messageEn(), u"The order is empty. Add an item first.");
    EXPECT_EQ(refusal(rest->preparePay(QStringLiteral("P"))).code(), u"pos.order_not_payable");

    // Signed out, then without a shift.
    store->putShift([] {
        LocalShift s;
        s.localId = QStringLiteral("shift-1");
        s.userId = QStringLiteral("u-cashier");
        s.status = QStringLiteral("closed");
        s.openedAt = QStringLiteral("2026-01-01T08:00:00.000+03:00");
        return s;
    }());
    restart();
    await(rest->start());
    EXPECT_EQ(refusal(rest->preparePay(QStringLiteral("A"))).code(), u"auth.session_expired");
    signIn();
    EXPECT_EQ(refusal(rest->preparePay(QStringLiteral("A"))).code(), u"shift.not_found");
    EXPECT_TRUE(controller->cart().isEmpty());
}

TEST_F(RestaurantPayTest, PreparePayFiresNewItemsBeforeLoadingTheCart)
{
    // Never sent: created with fire. The back office is busy, so the
    // operation stays queued and shows what was sent.
    RestOrder o = order(QStringLiteral("N"), {item(QStringLiteral("k1"), QStringLiteral("p1"))});
    o.number = QStringLiteral("7");
    rest->put(o);
    office.script(QStringLiteral("/v1/orders"), FakeReply::error(503, QStringLiteral("server.busy")));
    await(rest->preparePay(QStringLiteral("N")));
    ASSERT_EQ(kinds(), QStringList{QStringLiteral("create N")});
    EXPECT_EQ(rest->queue()[0].payload.value("fire", false), true);
    EXPECT_FALSE(rest->byLocal(QStringLiteral("N"))->items[0].isNew());
    ASSERT_EQ(controller->cart().lines().size(), 1);
    EXPECT_EQ(controller->cart().lines()[0].key, u"k1");

    // Sent already: a new item is added, then fired.
    office.clearScripts();
    const RestOrder a = sent(QStringLiteral("A"), {item(QStringLiteral("a1"), QStringLiteral("p1"))});
    RestOrder more = a;
    more.items.push_back(item(QStringLiteral("a2"), QStringLiteral("p2")));
    rest->put(more);
    office.script(QStringLiteral("/v1/orders/") + *a.id + QStringLiteral("/items"),
                  FakeReply::error(503, QStringLiteral("server.busy")));
    await(rest->preparePay(QStringLiteral("A")));
    // (N's create went out with the flush that sent A.)
    EXPECT_EQ(kinds(), (QStringList{QStringLiteral("add A"), QStringLiteral("fire A")}));
    EXPECT_EQ(controller->cart().lines().size(), 2);
}

TEST_F(RestaurantPayTest, PaySellsTheCartQueuesTheSettleAndSendsIt)
{
    const RestOrder a = sent(QStringLiteral("A"), {item(QStringLiteral("k1"), QStringLiteral("p1"))});
    office.clearRequests();
    const IssuedDoc issued = payOne(QStringLiteral("A"));
    EXPECT_EQ(issued.change.toFixed(2), u"90.00");
    EXPECT_EQ(rows::textAt(issued.doc.json, "orderNo"), u"12");
    const std::vector<OutboxItem> pushed = store->outbox();
    ASSERT_FALSE(pushed.empty());
    EXPECT_EQ(rows::textAt(pushed.back().payload, "notes"), u"طلب 12");
    EXPECT_EQ(rows::textAt(issued.doc.json, "callTrackUrl"), u"https://call.example/t/1");
    EXPECT_EQ(rest->byLocal(QStringLiteral("A"))->status, u"paid");
    EXPECT_TRUE(controller->cart().isEmpty());
    EXPECT_EQ(office.requestsTo(trackPath(a)).size(), 1);

    await(controller->settle());
    EXPECT_TRUE(rest->queue().empty());
    EXPECT_EQ(office.state().restaurant.log.filter(QStringLiteral("settle ")),
              QStringList{QStringLiteral("settle %1 %2").arg(*a.id, issued.doc.localNumber)});
    // Paid once: a second payment is refused.
    EXPECT_EQ(refusal(rest->preparePay(QStringLiteral("A"))).code(), u"pos.order_not_payable");
}

TEST_F(RestaurantPayTest, CallTrackAddressIsTakenOnlyWhenHttps)
{
    struct Case {
        Json reply;
        const char* url;
    };
    const Case cases[] = {
        {Json{{"trackUrl", "https://call.example/t/9"}, {"status", "pending"}}, "https://call.example/t/9"},
        {Json{{"trackUrl", "http://call.example/t/9"}}, ""},
        {Json{{"trackUrl", "javascript:alert(1)"}, {"status", "ready"}}, ""},
        {Json{{"status", "unavailable"}}, ""},
    };
    int n = 0;
    for (const Case& c : cases) {
        const QString id = QStringLiteral("C%1").arg(++n);
        sent(id, {item(QStringLiteral("k%1").arg(n), QStringLiteral("p1"))});
        office.state().restaurant.callTrack = c.reply;
        const IssuedDoc issued = payOne(id);
        EXPECT_EQ(rows::textAt(issued.doc.json, "callTrackUrl"), QString::fromLatin1(c.url)) << c.reply.dump();
        EXPECT_EQ(issued.doc.json.contains("callTrackUrl"), *c.url != 0) << c.reply.dump();
    }
    // A failing lookup gives no address and does not hold the payment.
    const RestOrder f = sent(QStringLiteral("F"), {item(QStringLiteral("kf"), QStringLiteral("p1"))});
    office.script(trackPath(f), FakeReply::error(500, QStringLiteral("server.error")));
    EXPECT_FALSE(payOne(QStringLiteral("F")).doc.json.contains("callTrackUrl"));
}

TEST_F(RestaurantPayTest, WithTheFeatureOffNoLookupIsMade)
{
    office.state().extraSettings["tavloCall"] = {{"enabled", "true"}};
    restart();
    await(controller->settle());
    await(rest->start());
    signIn();
    rest->callTrackTimers = timers.factory();
    ASSERT_EQ(controller->posSettings()["tavloCall"]["enabled"], "true");
    const RestOrder a = sent(QStringLiteral("A"), {item(QStringLiteral("k1"), QStringLiteral("p1"))});
    const IssuedDoc issued = payOne(QStringLiteral("A"));
    EXPECT_FALSE(issued.doc.json.contains("callTrackUrl"));
    EXPECT_TRUE(office.requestsTo(trackPath(a)).isEmpty());
}

TEST_F(RestaurantPayTest, APendingLookupRetriesSixTimesAndPayWaitsForItAtMostItsLimit)
{
    office.state().restaurant.callTrack = {{"status", "pending"}};
    const RestOrder a = sent(QStringLiteral("A"), {item(QStringLiteral("k1"), QStringLiteral("p1"))});
    await(rest->preparePay(QStringLiteral("A")));
    QCoro::Task<IssuedDoc> paying = rest->pay(QStringLiteral("A"), {Tender{QStringLiteral("cash"), Dec::parse("100")}});
    // Pay waits; its limit passes while the lookup is still retrying.
    ASSERT_TRUE(timers.pass(1500));
    const IssuedDoc issued = await(std::move(paying));
    EXPECT_FALSE(issued.doc.json.contains("callTrackUrl"));
    EXPECT_EQ(rest->byLocal(QStringLiteral("A"))->status, u"paid");
    // Its lookup runs on to the end, unheard.
    for (int gap = 0; gap < 5; ++gap)
        ASSERT_TRUE(timers.pass(700)) << gap;
    ASSERT_TRUE(spinUntil([&] { return office.requestsTo(trackPath(a)).size() == 6; }));

    // The lookup goes on to its sixth request, and no further.
    const RestOrder b = sent(QStringLiteral("B"), {item(QStringLiteral("k2"), QStringLiteral("p1"))});
    await(rest->preparePay(QStringLiteral("B")));
    for (int gap = 0; gap < 5; ++gap)
        ASSERT_TRUE(timers.pass(700)) << gap;
    ASSERT_TRUE(spinUntil([&] { return office.requestsTo(trackPath(b)).size() == 6; }));
    QCoro::Task<IssuedDoc> late = rest->pay(QStringLiteral("B"), {Tender{QStringLiteral("cash"), Dec::parse("100")}});
    EXPECT_FALSE(await(std::move(late)).doc.json.contains("callTrackUrl"));
    EXPECT_EQ(timers.running(700), nullptr);
    EXPECT_EQ(office.requestsTo(trackPath(b)).size(), 6);
}

TEST_F(RestaurantPayTest, AnAddressFoundWithinTheWaitGoesOnTheSale)
{
    office.state().restaurant.callTrack = {{"status", "pending"}};
    const RestOrder a = sent(QStringLiteral("A"), {item(QStringLiteral("k1"), QStringLiteral("p1"))});
    await(rest->preparePay(QStringLiteral("A")));
    QCoro::Task<IssuedDoc> paying = rest->pay(QStringLiteral("A"), {Tender{QStringLiteral("cash"), Dec::parse("100")}});
    // The first answer said "pending": the lookup waits for its next try.
    ASSERT_TRUE(spinUntil([&] { return timers.running(700) != nullptr; }));
    ASSERT_NE(timers.running(1500), nullptr);
    office.state().restaurant.callTrack = {{"trackUrl", "https://call.example/t/2"}};
    ASSERT_TRUE(timers.pass(700));
    EXPECT_EQ(rows::textAt(await(std::move(paying)).doc.json, "callTrackUrl"), u"https://call.example/t/2");
}

TEST_F(RestaurantPayTest, ALookupThatGetsNoAnswerInItsTimeOutGivesNone)
{
    const RestOrder a = sent(QStringLiteral("A"), {item(QStringLiteral("k1"), QStringLiteral("p1"))});
    // The address comes, but only after the till stopped waiting for it.
    office.script(trackPath(a), FakeReply::json({{"trackUrl", "https://call.example/t/late"}}).withDelay(200));
    await(rest->preparePay(QStringLiteral("A")));
    QCoro::Task<IssuedDoc> paying = rest->pay(QStringLiteral("A"), {Tender{QStringLiteral("cash"), Dec::parse("100")}});
    ASSERT_TRUE(spinUntil([&] { return office.requestsTo(trackPath(a)).size() == 1; }));
    // The request's time-out passes: no address, and no second try.
    ASSERT_TRUE(timers.pass(4000));
    const IssuedDoc issued = await(std::move(paying));
    EXPECT_FALSE(issued.doc.json.contains("callTrackUrl"));
    EXPECT_EQ(timers.running(700), nullptr);
    // The late answer lands and is dropped; the request ends before the
    // till goes, so nothing of it outlives the test.
    spinUntil([] { return false; }, std::chrono::milliseconds(1000));
    EXPECT_EQ(office.requestsTo(trackPath(a)).size(), 1);
}

TEST_F(RestaurantPayTest, AFailingSaleLeavesTheOrderActiveAndQueuesNothing)
{
    sent(QStringLiteral("A"), {item(QStringLiteral("k1"), QStringLiteral("p1"))});
    await(rest->preparePay(QStringLiteral("A")));
    const PosError underpaid =
        refusal(rest->pay(QStringLiteral("A"), {Tender{QStringLiteral("cash"), Dec::parse("5")}}));
    EXPECT_EQ(underpaid.code(), u"pos.underpaid");
    EXPECT_EQ(rest->byLocal(QStringLiteral("A"))->status, u"open");
    EXPECT_TRUE(rest->queue().empty());
    EXPECT_EQ(controller->cart().lines().size(), 1);
    EXPECT_TRUE(store->docs(10).empty());

    // The cart is still the order's: a retry with enough pays it.
    await(rest->pay(QStringLiteral("A"), {Tender{QStringLiteral("cash"), Dec::parse("10")}}));
    EXPECT_EQ(rest->byLocal(QStringLiteral("A"))->status, u"paid");
}

TEST_F(RestaurantPayTest, PayRefusesAnOrderNoLongerActiveOrACartNoLongerItsOwn)
{
    sent(QStringLiteral("A"), {item(QStringLiteral("k1"), QStringLiteral("p1"))});
    sent(QStringLiteral("B"), {item(QStringLiteral("k2"), QStringLiteral("p2"))});
    const QList<Tender> cash{Tender{QStringLiteral("cash"), Dec::parse("100")}};
    struct Case {
        const char* what;
        std::function<void()> change;
        const char* code;
    };
    const Case cases[] = {
        {"never loaded", [] {}, "pos.order_cart_changed"},
        {"a retail item added", [&] {
             await(rest->preparePay(QStringLiteral("A")));
             controller->cart().add(*controller->catalog().productById(QStringLiteral("p2")));
         }, "pos.order_cart_changed"},
        {"another order loaded", [&] { await(rest->preparePay(QStringLiteral("B"))); }, "pos.order_cart_changed"},
        {"paid elsewhere meanwhile", [&] {
             await(rest->preparePay(QStringLiteral("A")));
             rest->put(rest->byLocal(QStringLiteral("A"))->copyWith({.status = QStringLiteral("paid")}));
         }, "pos.order_not_payable"},
    };
    for (const Case& c : cases) {
        controller->cart().clear();
        c.change();
        EXPECT_EQ(refusal(rest->pay(QStringLiteral("A"), cash)).code(), QString::fromLatin1(c.code)) << c.what;
    }
    EXPECT_TRUE(store->docs(10).empty());
    EXPECT_TRUE(rest->queue().empty());
    EXPECT_EQ(refusal(rest->pay(QStringLiteral("nope"), cash)).code(), u"not_found");
}

TEST_F(RestaurantPayTest, APaidOrderSettlesExactlyOnceAcrossARestart)
{
    const RestOrder a = sent(QStringLiteral("A"), {item(QStringLiteral("k1"), QStringLiteral("p1"))});
    // Offline: the settle cannot leave before the till stops.
    offline();
    office.script(QStringLiteral("/v1/pos/restaurant/orders/") + *a.id + QStringLiteral("/settle"), FakeReply::dropped());
    office.script(trackPath(a), FakeReply::dropped());
    const IssuedDoc issued = payOne(QStringLiteral("A"));

    // The sale and its settle were written together: a new process finds both.
    restart();
    await(rest->start());
    // The new process tries to go online as it starts: let that try end
    // while the network is still away, so the tries below do not join it
    // and fail with it.
    await(controller->settle());
    ASSERT_EQ(store->docs(10).size(), 1u);
    EXPECT_EQ(kinds(), QStringList{QStringLiteral("settle A")});
    EXPECT_EQ(rows::textAt(rest->queue()[0].payload, "localNumber"), issued.doc.localNumber);
    EXPECT_EQ(rest->byLocal(QStringLiteral("A"))->status, u"paid");

    online();
    signIn();
    await(controller->syncNow());
    await(rest->flush());
    await(rest->flush());
    EXPECT_TRUE(rest->queue().empty());
    EXPECT_EQ(settles(), 1);
    EXPECT_EQ(refusal(rest->preparePay(QStringLiteral("A"))).code(), u"pos.order_not_payable");
}

TEST_F(RestaurantPayTest, WritesOfTheSaleHookStandOrFallWithTheSale)
{
    const Product& coffee = *controller->catalog().productById(QStringLiteral("p1"));
    const QList<Tender> cash{Tender{QStringLiteral("cash"), Dec::parse("100")}};

    controller->cart().add(coffee);
    SaleExtras failing;
    failing.inTransaction = [](PosStore& tx, const LocalDoc&) {
        tx.setKv(QStringLiteral("probe"), QStringLiteral("written"));
        throw PosError::fromCode(QStringLiteral("not_found"));
    };
    EXPECT_EQ(refusal(controller->issueSale(cash, failing)).code(), u"not_found");
    EXPECT_FALSE(store->kv(QStringLiteral("probe")));
    EXPECT_TRUE(store->docs(10).empty());
    EXPECT_TRUE(store->outbox().empty());
    EXPECT_EQ(controller->cart().lines().size(), 1);

    SaleExtras writing;
    QString seen;
    writing.inTransaction = [&seen](PosStore& tx, const LocalDoc& doc) {
        seen = doc.localNumber;
        tx.setKv(QStringLiteral("probe"), doc.localNumber);
    };
    const IssuedDoc issued = await(controller->issueSale(cash, writing));
    EXPECT_EQ(seen, issued.doc.localNumber);
    EXPECT_EQ(store->kv(QStringLiteral("probe")).value_or(QString()), issued.doc.localNumber);
}

TEST_F(RestaurantPayTest, PreparePayGoesNoFurtherWhenTheBackOfficeRefusedItsSend)
{
    rest->put(order(QStringLiteral("N"), {item(QStringLiteral("k1"), QStringLiteral("p1"))}));
    office.script(QStringLiteral("/v1/orders"), FakeReply::error(409, QStringLiteral("order.table_taken")));
    EXPECT_EQ(refusal(rest->preparePay(QStringLiteral("N"))).code(), u"order.table_taken");
    EXPECT_TRUE(controller->cart().isEmpty());
    EXPECT_EQ(refusal(rest->pay(QStringLiteral("N"), {Tender{QStringLiteral("cash"), Dec::parse("100")}})).code(),
              u"pos.order_cart_changed");
    EXPECT_TRUE(store->docs(10).empty());
}

// The waiter has the table open; the guest pays at the counter or the order
// is cancelled on another device. Online, the till reads the order from the
// back office before it takes money.
TEST_F(RestaurantPayTest, AnOrderPaidOrCancelledElsewhereIsRefusedBeforeTakingMoney)
{
    const QList<Tender> cash{Tender{QStringLiteral("cash"), Dec::parse("100")}};
    struct Case {
        const char* what;
        const char* serverStatus;
        bool beforePrepare;
    };
    const Case cases[] = {
        {"paid before the cart was loaded", "paid", true},
        {"cancelled before the cart was loaded", "cancelled", true},
        {"paid while the payment dialog was open", "paid", false},
        {"cancelled while the payment dialog was open", "cancelled", false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString localId = QStringLiteral("A%1").arg(++n);
        const RestOrder a = sent(localId, {item(QStringLiteral("k%1").arg(n), QStringLiteral("p1"))});
        // No live event reaches this till: only the back office knows.
        Json& there = office.state().restaurant.orders[*a.id];
        if (c.beforePrepare) {
            there["status"] = c.serverStatus;
            EXPECT_EQ(refusal(rest->preparePay(localId)).code(), u"pos.order_not_payable");
        } else {
            await(rest->preparePay(localId));
            there["status"] = c.serverStatus;
            EXPECT_EQ(refusal(rest->pay(localId, cash)).code(), u"pos.order_not_payable");
        }
        EXPECT_EQ(rest->byLocal(localId)->status, QString::fromLatin1(c.serverStatus));
        EXPECT_TRUE(store->docs(10).empty());
        EXPECT_TRUE(rest->queue().empty());
        EXPECT_EQ(settles(), 0);
    }

    // A back office that does not answer does not stop the till, which also
    // sells offline.
    const RestOrder b = sent(QStringLiteral("B"), {item(QStringLiteral("kb"), QStringLiteral("p1"))});
    await(rest->preparePay(QStringLiteral("B")));
    office.script(QStringLiteral("/v1/orders/") + *b.id, FakeReply::dropped());
    await(rest->pay(QStringLiteral("B"), cash));
    EXPECT_EQ(rest->byLocal(QStringLiteral("B"))->status, u"paid");
}

// Lines that reach the order after its cart was loaded (an open-orders
// refresh, a merge, another device) would be settled without being charged.
TEST_F(RestaurantPayTest, PayRefusesAnOrderThatChangedSinceItsCartWasLoaded)
{
    const QList<Tender> cash{Tender{QStringLiteral("cash"), Dec::parse("200")}};
    struct Case {
        const char* what;
        std::function<RestOrder(RestOrder)> change;
    };
    const Case cases[] = {
        {"a line added", [](RestOrder o) {
             RestItem more = priced(QStringLiteral("x1"), QStringLiteral("p2"), 1, 3);
             more.id = QStringLiteral("i-other");
             more.status = QStringLiteral("fired");
             o.items.push_back(more);
             return o;
         }},
        {"a quantity changed", [](RestOrder o) {
             o.items[0].qty = Dec::of(2);
             o.items[0].lineTotal = Dec::of(20);
             return o;
         }},
        {"a service charge set", [](RestOrder o) {
             o.serviceChargePct = Dec::of(10);
             return o;
         }},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString localId = QStringLiteral("A%1").arg(++n);
        sent(localId, {item(QStringLiteral("k%1").arg(n), QStringLiteral("p1"))});
        await(rest->preparePay(localId));
        rest->put(c.change(*rest->byLocal(localId)));
        EXPECT_EQ(refusal(rest->pay(localId, cash)).code(), u"pos.order_changed");
        EXPECT_TRUE(store->docs(10).empty());
        EXPECT_TRUE(rest->queue().empty());
        EXPECT_TRUE(rest->byLocal(localId)->isActive());
    }

    // A line another device added, brought by reading the order again.
    const RestOrder b = sent(QStringLiteral("B"), {item(QStringLiteral("kb"), QStringLiteral("p1"))});
    await(rest->preparePay(QStringLiteral("B")));
    ASSERT_TRUE(addLineElsewhere(office, *b.id, Json{{"productId", "p2"}, {"qty", "1"}}));
    await(rest->loadOrder(QStringLiteral("B")));
    ASSERT_EQ(rest->byLocal(QStringLiteral("B"))->live().size(), 2u);
    EXPECT_EQ(refusal(rest->pay(QStringLiteral("B"), cash)).code(), u"pos.order_changed");
    // Loaded again, the bill holds both lines.
    await(rest->preparePay(QStringLiteral("B")));
    EXPECT_EQ(controller->cart().lines().size(), 2);
    await(rest->pay(QStringLiteral("B"), cash));
    EXPECT_EQ(rest->byLocal(QStringLiteral("B"))->status, u"paid");
}

// The bill is the order the back office holds. A waiter adds a dessert to
// table 5 on the handheld; no live event tells the cashier, but the till
// reads the order before it takes money: it shows the bill with the dessert
// and refuses the payment, so the cashier sees it before charging.
TEST_F(RestaurantPayTest, ADishAddedOnAnotherDeviceIsOnTheBillBeforeAnyMoney)
{
    const QList<Tender> cash{Tender{QStringLiteral("cash"), Dec::parse("100")}};
    struct Case {
        const char* what;
        bool dialogOpen;
    };
    const Case cases[] = {
        {"added before Pay is pressed", false},
        {"added while the payment dialog is open", true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString localId = QStringLiteral("T%1").arg(++n);
        const std::size_t docs = store->docs(100).size();
        const RestOrder t = sent(localId, {item(QStringLiteral("k%1").arg(n), QStringLiteral("p1"))});
        if (c.dialogOpen)
            await(rest->preparePay(localId));
        ASSERT_TRUE(addLineElsewhere(office, *t.id, Json{{"productId", "p2"}, {"qty", "1"}}));
        const PosError refused = c.dialogOpen ? refusal(rest->pay(localId, cash)) : refusal(rest->preparePay(localId));
        EXPECT_EQ(refused.code(), u"pos.order_changed_elsewhere");
        EXPECT_EQ(refused.messageEn(), u"The order changed on another device: check the bill.");
        EXPECT_FALSE(refused.messageAr().isEmpty());
        // The cashier now has the back office's bill in front of them.
        EXPECT_EQ(rest->byLocal(localId)->live().size(), 2u);
        EXPECT_EQ(controller->cart().lines().size(), 2);
        EXPECT_EQ(store->docs(100).size(), docs);
        EXPECT_TRUE(rest->queue().empty());
        EXPECT_EQ(office.state().restaurant.orders[*t.id].value("status", ""), "open");

        if (!c.dialogOpen)
            await(rest->preparePay(localId));
        const IssuedDoc issued = await(rest->pay(localId, cash));
        EXPECT_EQ(rows::textAt(issued.doc.json, "payable"), u"12.50");
        await(rest->flush());
        EXPECT_EQ(office.state().restaurant.orders[*t.id].value("status", ""), "paid");
    }
}

// A create answer is not the bill: the back office's own copy, read before
// the money, is. An answer that prices the burger at 0.01 or 500.00, or says
// the order is paid, while the back office keeps it at 22.00 and open.
TEST_F(RestaurantPayTest, ACreateAnswerThatDisagreesWithTheBackOfficeIsNotWhatIsCharged)
{
    struct Case {
        const char* what;
        std::optional<std::string> price;
        std::optional<std::string> status;
    };
    const Case cases[] = {
        {"priced at 0.01", "0.01", std::nullopt},
        {"priced at 500.00", "500.00", std::nullopt},
        {"said to be paid", std::nullopt, "paid"},
    };
    office.state().sync.putRow(QStringLiteral("products"),
                               Json{{"id", "p-burger"}, {"name_ar", "برجر"}, {"sale_price", "22.00"}, {"active", true}});
    await(controller->pullCatalog(true));
    ASSERT_TRUE(controller->catalog().productById(QStringLiteral("p-burger")));
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString localId = QStringLiteral("C%1").arg(++n);
        rest->put(order(localId, {priced(QStringLiteral("b%1").arg(n), QStringLiteral("p-burger"), 1, 22)}));
        office.state().restaurant.createAnswerPrice = c.price;
        office.state().restaurant.createAnswerStatus = c.status;
        await(rest->preparePay(localId));
        office.state().restaurant.createAnswerPrice.reset();
        office.state().restaurant.createAnswerStatus.reset();
        const std::optional<RestOrder> o = rest->byLocal(localId);
        ASSERT_TRUE(o && o->id);
        const Json& there = office.state().restaurant.orders[*o->id];
        ASSERT_EQ(halalasOf(there["items"][0]["unitPrice"]), 2200);
        ASSERT_EQ(controller->cart().lines().size(), 1);
        EXPECT_EQ(controller->cart().lines()[0].unitPrice.toFixed(2), u"22.00");
        const IssuedDoc issued = await(rest->pay(localId, {Tender{QStringLiteral("cash"), Dec::parse("600")}}));
        EXPECT_EQ(rows::textAt(issued.doc.json, "payable"), u"22.00");
        await(rest->flush());
        EXPECT_EQ(office.state().restaurant.orders[*o->id].value("status", ""), "paid");
    }
}

// The order that is marked paid is the order as it stands when the sale is
// stored: a line an open-orders refresh merged while pay waited for the
// back office was not charged.
TEST_F(RestaurantPayTest, ALineMergedWhilePayWaitsForTheBackOfficeIsNotMarkedPaid)
{
    // The cashier sees the branch's open orders.
    office.state().staffMember(QStringLiteral("u-cashier"))->permissions.append(QStringLiteral("orders.view"));
    controller->lock();
    signIn();
    const RestOrder a = sent(QStringLiteral("A"), {item(QStringLiteral("k1"), QStringLiteral("p1"))});
    await(rest->preparePay(QStringLiteral("A")));
    const QString orderPath = QStringLiteral("/v1/orders/") + *a.id;
    office.script(orderPath, FakeReply::hanging());
    const QList<Tender> cash{Tender{QStringLiteral("cash"), Dec::parse("100")}};
    // preparePay read the order already: wait for pay's own read.
    const auto readsBefore = office.requestsTo(orderPath).size();
    QCoro::Task<IssuedDoc> paying = rest->pay(QStringLiteral("A"), cash);
    ASSERT_TRUE(spinUntil([&] { return office.requestsTo(orderPath).size() == readsBefore + 1; }));
    ASSERT_TRUE(addLineElsewhere(office, *a.id, Json{{"productId", "p2"}, {"qty", "1"}}));
    await(rest->refreshOrders());
    ASSERT_EQ(rest->byLocal(QStringLiteral("A"))->live().size(), 2u);
    // The back office gives no answer in time: the till goes on with its own copy.
    ASSERT_TRUE(timers.pass(5000));
    EXPECT_EQ(refusal(std::move(paying)).code(), u"pos.order_changed");
    EXPECT_TRUE(store->docs(10).empty());
    EXPECT_TRUE(rest->queue().empty());
    EXPECT_TRUE(rest->byLocal(QStringLiteral("A"))->isActive());
    office.clearScripts();
    office.dropHanging();

    await(rest->preparePay(QStringLiteral("A")));
    const IssuedDoc issued = await(rest->pay(QStringLiteral("A"), cash));
    EXPECT_EQ(rows::textAt(issued.doc.json, "payable"), u"12.50");
}

// Pay's own read of the order is answered late: meanwhile a waiter added a
// cola on another device and the open-orders refresh merged it. The late
// answer, made before the cola, takes nothing off the till's order: the
// payment is refused as changed and the bill loaded again with the cola,
// both when Pay is pressed and when the payment is made.
TEST_F(RestaurantPayTest, ALateAnswerToTheReadBeforeTheMoneyDoesNotUndoANewerMerge)
{
    office.state().staffMember(QStringLiteral("u-cashier"))->permissions.append(QStringLiteral("orders.view"));
    controller->lock();
    signIn();
    const QList<Tender> cash{Tender{QStringLiteral("cash"), Dec::parse("100")}};
    for (const bool atPay : {true, false}) {
        SCOPED_TRACE(atPay ? "the read of pay" : "the read of preparePay");
        const QString localId = atPay ? QStringLiteral("L1") : QStringLiteral("L2");
        const RestOrder a = sent(localId, {item(localId + QStringLiteral("-k1"), QStringLiteral("p1"))});
        if (atPay)
            await(rest->preparePay(localId));
        const QString orderPath = QStringLiteral("/v1/orders/") + *a.id;
        const auto readsBefore = office.requestsTo(orderPath).size();
        const std::size_t docs = store->docs(100).size();
        office.holdNext(orderPath);
        QCoro::Task<void> running = [](RestaurantController& r, QString id, QList<Tender> tenders,
                                       bool pay) -> QCoro::Task<void> {
            if (pay)
                co_await r.pay(id, tenders);
            else
                co_await r.preparePay(id);
        }(*rest, localId, cash, atPay);
        ASSERT_TRUE(spinUntil([&] { return office.requestsTo(orderPath).size() == readsBefore + 1; }));
        ASSERT_TRUE(addLineElsewhere(office, *a.id, Json{{"productId", "p2"}, {"qty", "1"}}));
        await(rest->refreshOrders());
        ASSERT_EQ(rest->byLocal(localId)->live().size(), 2u);
        ASSERT_EQ(office.releaseHeld(), 1);
        const PosError refused = refusal(std::move(running));
        EXPECT_EQ(refused.code(), u"pos.order_changed_elsewhere");
        // The till still has the cola, and so has the bill in front of the cashier.
        EXPECT_EQ(rest->byLocal(localId)->live().size(), 2u);
        EXPECT_EQ(controller->cart().lines().size(), 2);
        EXPECT_EQ(store->docs(100).size(), docs);
        EXPECT_TRUE(rest->queue().empty());
        EXPECT_EQ(office.state().restaurant.orders[*a.id].value("status", ""), "open");

        await(rest->preparePay(localId));
        const IssuedDoc issued = await(rest->pay(localId, cash));
        EXPECT_EQ(rows::textAt(issued.doc.json, "payable"), u"12.50");
    }
}

// An answer to the read before the money that is about another order (a
// proxy's mix-up, a cache) says nothing of this one: the bill stays the
// till's and is what is charged.
TEST_F(RestaurantPayTest, AnAnswerAboutAnotherOrderIsNotThisOrdersBill)
{
    const QList<Tender> cash{Tender{QStringLiteral("cash"), Dec::parse("100")}};
    const RestOrder a = sent(QStringLiteral("W"), {item(QStringLiteral("w1"), QStringLiteral("p1"))});
    const QString orderPath = QStringLiteral("/v1/orders/") + *a.id;
    Json other = office.state().restaurant.orders[*a.id];
    other["id"] = "o-someone-else";
    other["items"].push_back(Json{{"id", "i-other"}, {"productId", "p2"}, {"qty", "3"}, {"unitPrice", "2.50"},
                                  {"lineTotal", "7.50"}, {"status", "sent"}});
    office.script(orderPath, FakeReply::json(other));
    const Dec due = rest->byLocal(QStringLiteral("W"))->total();
    await(rest->preparePay(QStringLiteral("W")));
    ASSERT_EQ(controller->cart().lines().size(), 1);
    EXPECT_EQ(controller->cart().lines()[0].productId, QStringLiteral("p1"));
    const IssuedDoc issued = await(rest->pay(QStringLiteral("W"), cash));
    EXPECT_EQ(rows::textAt(issued.doc.json, "payable"), due.toFixed(2));
    EXPECT_EQ(office.requestsTo(orderPath).size(), 2) << "both reads were made";
    EXPECT_EQ(rest->byLocal(QStringLiteral("W"))->live().size(), 1u);
}

// A change the back office refused stands on the order: a void of a dish
// already served keeps it off this till's bill while the back office still
// has it. The order is not paid until the void is sent again or dropped;
// dropped, the dish is on the bill again.
TEST_F(RestaurantPayTest, AChangeTheBackOfficeRefusedStopsPaymentUntilRetriedOrDropped)
{
    const QList<Tender> cash{Tender{QStringLiteral("cash"), Dec::parse("100")}};
    struct Case {
        const char* what;
        bool drop;
        const char* payable;
    };
    const Case cases[] = {
        {"dropped: the dish is charged", true, "20.00"},
        {"retried once the dish was not served after all", false, "10.00"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString localId = QStringLiteral("V%1").arg(++n);
        const std::size_t docs = store->docs(100).size();
        const QString dish = QStringLiteral("d%1").arg(n);
        const RestOrder v = sent(localId, {item(QStringLiteral("k%1").arg(n), QStringLiteral("p1")),
                                           item(dish, QStringLiteral("p1"))});
        Json& served = office.state().restaurant.orders[*v.id]["items"][1];
        served["status"] = "served";
        await(rest->voidItem(localId, dish, QStringLiteral("guest changed mind")));
        ASSERT_EQ(rest->failedOps().size(), 1u);
        EXPECT_EQ(rows::textAt(*rest->failedOps()[0].error, "code"), u"order.item_served");

        EXPECT_EQ(refusal(rest->preparePay(localId)).code(), u"order.item_served");
        EXPECT_TRUE(controller->cart().isEmpty());
        EXPECT_EQ(store->docs(100).size(), docs);

        const QString opId = rest->failedOps()[0].id;
        if (c.drop) {
            rest->dropOp(opId);
            EXPECT_EQ(rest->byLocal(localId)->live().size(), 2u);
        } else {
            served["status"] = "fired";
            await(rest->retryOp(opId));
            EXPECT_EQ(rest->byLocal(localId)->live().size(), 1u);
        }
        EXPECT_TRUE(rest->queue().empty());
        await(rest->preparePay(localId));
        const IssuedDoc issued = await(rest->pay(localId, cash));
        EXPECT_EQ(rows::textAt(issued.doc.json, "payable"), QString::fromLatin1(c.payable));
        await(rest->flush());
        const Json& there = office.state().restaurant.orders[*v.id];
        EXPECT_EQ(there.value("status", ""), "paid");
        EXPECT_EQ(restaurantOrderTotal(there), halalasOf(Json(c.payable)));
    }
}

// The sale's transaction fails after the payment hook marked the order paid
// (here the store refuses the hook's write of the queue): nothing of it
// stands, the order is payable again.
TEST_F(RestaurantPayTest, ASaleWhoseTransactionFailsPutsTheOrderBack)
{
    sent(QStringLiteral("A"), {item(QStringLiteral("k1"), QStringLiteral("p1"))});
    await(rest->preparePay(QStringLiteral("A")));
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(dir.filePath(QStringLiteral("tavlo_one_pos.db")).toUtf8().constData(), &other), SQLITE_OK);
    const auto exec = [&](const char* sql) {
        EXPECT_EQ(sqlite3_exec(other, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(other);
    };
    exec("create trigger full_disk_insert before insert on kv when new.key like 'rest.queue%' "
         "begin select raise(abort, 'disk full'); end;"
         "create trigger full_disk_update before update on kv when new.key like 'rest.queue%' "
         "begin select raise(abort, 'disk full'); end;");

    const QList<Tender> cash{Tender{QStringLiteral("cash"), Dec::parse("100")}};
    EXPECT_THROW(await(rest->pay(QStringLiteral("A"), cash)), std::exception);
    EXPECT_EQ(rest->byLocal(QStringLiteral("A"))->status, u"open");
    EXPECT_TRUE(rest->queue().empty());
    EXPECT_TRUE(store->docs(10).empty());

    exec("drop trigger full_disk_insert; drop trigger full_disk_update;");
    sqlite3_close(other);
    await(rest->pay(QStringLiteral("A"), cash));
    EXPECT_EQ(rest->byLocal(QStringLiteral("A"))->status, u"paid");
    EXPECT_EQ(store->docs(10).size(), 1u);
    await(rest->flush());
    EXPECT_TRUE(rest->queue().empty());
    EXPECT_EQ(settles(), 1);
}

// Something fails after the sale committed: it is issued, so the order stays
// paid with its settle, now and after a restart, and is not paid again.
TEST_F(RestaurantPayTest, ASaleThatFailsAfterItsCommitStaysPaid)
{
    const RestOrder a = sent(QStringLiteral("A"), {item(QStringLiteral("k1"), QStringLiteral("p1"))});
    // The settle cannot leave: it stays queued for the checks below.
    office.script(QStringLiteral("/v1/pos/restaurant/orders/") + *a.id + QStringLiteral("/settle"), FakeReply::dropped());
    await(rest->preparePay(QStringLiteral("A")));
    bool armed = true;
    QObject::connect(&controller->cart(), &Cart::changed, [&] {
        if (armed && controller->cart().isEmpty() && !store->docs(1).empty()) {
            armed = false;
            throw StateError(QStringLiteral("a listener failed"));
        }
    });
    EXPECT_THROW(await(rest->pay(QStringLiteral("A"), {Tender{QStringLiteral("cash"), Dec::parse("100")}})),
                 StateError);
    EXPECT_FALSE(armed);
    EXPECT_EQ(rest->byLocal(QStringLiteral("A"))->status, u"paid");
    EXPECT_EQ(kinds(), QStringList{QStringLiteral("settle A")});

    restart();
    await(rest->start());
    signIn();
    EXPECT_EQ(store->docs(10).size(), 1u);
    EXPECT_EQ(rest->byLocal(QStringLiteral("A"))->status, u"paid");
    EXPECT_EQ(kinds(), QStringList{QStringLiteral("settle A")});
    EXPECT_EQ(refusal(rest->preparePay(QStringLiteral("A"))).code(), u"pos.order_not_payable");
}

// No invoice line carries a negative net price, and the fees on the bill are
// the fees charged: such an order is refused with what to correct.
TEST_F(RestaurantPayTest, PreparePayRefusesAmountsNoInvoiceMayCarry)
{
    struct Case {
        const char* what;
        std::function<void(RestOrder&)> change;
        const char* code;
    };
    const Case cases[] = {
        {"a negative unit price", [](RestOrder& o) {
             o.items[0].unitPrice = Dec::parse("-25");
             o.items[0].lineTotal = Dec::parse("-25");
         }, "pos.order_negative_price"},
        {"a service charge above 100 %", [](RestOrder& o) { o.serviceChargePct = Dec::of(120); }, "pos.order_fee_invalid"},
        {"a negative service charge", [](RestOrder& o) { o.serviceChargePct = Dec::of(-5); }, "pos.order_fee_invalid"},
        {"a negative delivery fee", [](RestOrder& o) { o.deliveryFee = Dec::parse("-3"); }, "pos.order_fee_invalid"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString localId = QStringLiteral("A%1").arg(++n);
        RestOrder o = sent(localId, {item(QStringLiteral("k%1").arg(n), QStringLiteral("p1")),
                                     item(QStringLiteral("m%1").arg(n), QStringLiteral("p2"))});
        c.change(o);
        rest->put(o);
        const PosError refused = refusal(rest->preparePay(localId));
        EXPECT_EQ(refused.code(), QString::fromLatin1(c.code));
        EXPECT_FALSE(refused.messageEn().isEmpty());
        EXPECT_TRUE(controller->cart().isEmpty());
    }
    EXPECT_TRUE(store->docs(10).empty());
}

// A service charge percentage the setup cannot mean is not taken.
TEST_F(RestaurantPayTest, ASetupServiceChargeOutsideItsRangeIsNotTaken)
{
    for (const char* pct : {"120", "-5", "12.5"}) {
        SCOPED_TRACE(pct);
        office.state().restaurant.setup = Json{{"device", Json{{"serviceChargePct", pct}}}};
        await(rest->refreshSetup());
        if (std::string_view(pct) == "12.5")
            EXPECT_EQ(rest->serviceChargePct().value_or(Dec::zero()), Dec::parse("12.5"));
        else
            EXPECT_FALSE(rest->serviceChargePct());
    }
}

// The customer picked for the order on the cashier screen is the sale's
// customer, whatever the cart held since.
TEST_F(RestaurantPayTest, TheOrdersCustomerGoesIntoTheCartItIsPaidFrom)
{
    Customer mona;
    mona.id = QStringLiteral("c-1");
    mona.kind = QStringLiteral("individual");
    mona.nameAr = QStringLiteral("منى");
    Customer other = mona;
    other.id = QStringLiteral("c-2");
    other.nameAr = QStringLiteral("سعد");

    RestOrder a = sent(QStringLiteral("A"), {item(QStringLiteral("k1"), QStringLiteral("p1"))});
    controller->cart().setCustomer(mona);
    rest->setOrderInfo(QStringLiteral("A"), mona.id);
    // Another order is served meanwhile, for another guest.
    sent(QStringLiteral("B"), {item(QStringLiteral("k2"), QStringLiteral("p2"))});
    controller->cart().setCustomer(other);
    rest->setOrderInfo(QStringLiteral("B"), other.id);

    await(rest->preparePay(QStringLiteral("A")));
    ASSERT_TRUE(controller->cart().customer());
    EXPECT_EQ(controller->cart().customer()->id, u"c-1");
    const IssuedDoc issued = await(rest->pay(QStringLiteral("A"), {Tender{QStringLiteral("cash"), Dec::parse("100")}}));
    EXPECT_EQ(rows::textAt(issued.doc.json, "customer"), u"منى");

    await(rest->preparePay(QStringLiteral("B")));
    ASSERT_TRUE(controller->cart().customer());
    EXPECT_EQ(controller->cart().customer()->id, u"c-2");
    // An order without a customer is paid without one.
    sent(QStringLiteral("C"), {item(QStringLiteral("k3"), QStringLiteral("p2"))});
    await(rest->preparePay(QStringLiteral("C")));
    EXPECT_FALSE(controller->cart().customer());
}

// One bill, one VAT figure: the order panel shows the VAT the sale carries,
// line by line as the invoice has it.
TEST_F(RestaurantPayTest, TheBillsVatIsTheSalesVat)
{
    struct Case {
        std::vector<const char*> prices;
        std::optional<int> servicePct;
    };
    const Case cases[] = {
        {{"10.05", "10.05", "16.58"}, std::nullopt},
        {{"11.00", "11.00", "11.00"}, std::nullopt},
        {{"0.05", "0.05", "0.05", "0.05"}, std::nullopt},
        {{"20.10", "7.77"}, 10},
    };
    int n = 0;
    for (const Case& c : cases) {
        const QString localId = QStringLiteral("A%1").arg(++n);
        std::vector<RestItem> items;
        for (const char* price : c.prices) {
            RestItem i = item(localId + QString::number(items.size()), QStringLiteral("p1"));
            i.unitPrice = i.lineTotal = Dec::parse(price);
            items.push_back(i);
        }
        RestOrder o = order(localId, items);
        if (c.servicePct)
            o.serviceChargePct = Dec::of(*c.servicePct);
        o = sentOrder(o);
        const QString shown = rest->billVat(o);
        const IssuedDoc issued = payOne(localId);
        EXPECT_EQ(shown, rows::textAt(issued.doc.json, "vat")) << o.total().toFixed(2).toStdString();
    }
}

// Bottled water kept by batch is sold at a table from the batch the till
// sells first.
TEST_F(RestaurantPayTest, ADishKeptByBatchIsPaidFromTheFirstBatchToExpire)
{
    office.state().sync.putRow(QStringLiteral("products"), Json{{"id", "p-water"}, {"name_ar", "مياه معبأة"},
                                                                {"sale_price", "2.00"}, {"tracking", "batch"}, {"active", true}});
    office.state().sync.putRow(QStringLiteral("batches"),
                               Json{{"id", "b-late"}, {"product_id", "p-water"}, {"code", "L2"}, {"expiry_date", "2099-12-31"}});
    office.state().sync.putRow(QStringLiteral("batches"),
                               Json{{"id", "b-soon"}, {"product_id", "p-water"}, {"code", "L1"}, {"expiry_date", "2098-01-31"}});
    await(controller->pullCatalog(true));
    ASSERT_TRUE(controller->catalog().productById(QStringLiteral("p-water")));
    ASSERT_EQ(controller->catalog().batchesOf(QStringLiteral("p-water")).size(), 2);

    sent(QStringLiteral("A"), {item(QStringLiteral("k1"), QStringLiteral("p-water"))});
    await(rest->preparePay(QStringLiteral("A")));
    ASSERT_EQ(controller->cart().lines().size(), 1);
    EXPECT_EQ(controller->cart().lines()[0].batchId.value_or(QString()), u"b-soon");
    await(rest->pay(QStringLiteral("A"), {Tender{QStringLiteral("cash"), Dec::parse("100")}}));
    EXPECT_EQ(rest->byLocal(QStringLiteral("A"))->status, u"paid");
}

// A product kept by serial number or sold by its variants needs a choice no
// order line makes: an order does not take it, and one that reached the
// order from elsewhere is sold as the order holds it, so the table closes.
TEST_F(RestaurantPayTest, AProductNoOrderLineCanSellIsRefusedOnOrdersAndStillPaidWhereItSlippedIn)
{
    struct Case {
        const char* id;
        Json row;
    };
    const Case cases[] = {
        {"p-phone", Json{{"id", "p-phone"}, {"name_ar", "جوال"}, {"name_en", "Phone"}, {"sale_price", "10.00"},
                         {"tracking", "serial"}, {"active", true}}},
        {"p-shirt", Json{{"id", "p-shirt"}, {"name_ar", "تيشيرت"}, {"name_en", "T-shirt"}, {"sale_price", "10.00"},
                         {"type", "variant_parent"}, {"active", true}}},
    };
    for (const Case& c : cases)
        office.state().sync.putRow(QStringLiteral("products"), c.row);
    await(controller->pullCatalog(true));
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const QString id = QString::fromLatin1(c.id);
        const Product* product = controller->catalog().productById(id);
        ASSERT_TRUE(product);
        EXPECT_FALSE(servedAtTables(*product, controller->catalog()));

        const RestOrder open = rest->newOrder(OrderType::takeaway);
        try {
            rest->addItem(open.localId, *product, 1, std::nullopt);
            ADD_FAILURE() << "the order took it";
        } catch (const PosError& e) {
            EXPECT_EQ(e.code(), u"menu.not_served");
            EXPECT_TRUE(e.messageEn().contains(u"Sell it on the sales screen")) << e.messageEn().toStdString();
        }
        EXPECT_TRUE(rest->byLocal(open.localId)->items.empty());

        const QString localId = QStringLiteral("B%1").arg(++n);
        RestItem dish = priced(localId + QStringLiteral("-1"), id, 2, 10);
        sent(localId, {dish, priced(localId + QStringLiteral("-2"), QStringLiteral("p2"), 1, 3)});
        await(rest->preparePay(localId));
        const IssuedDoc issued =
            await(rest->pay(localId, {Tender{QStringLiteral("cash"), Dec::parse("100")}}));
        EXPECT_EQ(rest->byLocal(localId)->status, u"paid");
        EXPECT_EQ(rows::textAt(issued.doc.json, "payable"), u"23.00");
    }
    // Bottled water kept by batch stays on the menu.
    Product water;
    water.id = QStringLiteral("p-water");
    water.tracking = QStringLiteral("batch");
    EXPECT_TRUE(servedAtTables(water, controller->catalog()));
}

class RestaurantSplitTest : public RestaurantPayTest {
protected:
    Json lastSplitBody()
    {
        const QList<FakeRequest> posts = office.requestsTo(QStringLiteral("/v1/orders/") + serverId + QStringLiteral("/split"));
        return posts.isEmpty() ? Json() : posts.last().json();
    }
    QString serverId;
};

TEST_F(RestaurantSplitTest, SplitSendsServerIdsAndKeepsTheNewOrders)
{
    const RestOrder a = sent(QStringLiteral("A"), {item(QStringLiteral("k1"), QStringLiteral("p1")),
                                                   item(QStringLiteral("k2"), QStringLiteral("p2")),
                                                   item(QStringLiteral("k3"), QStringLiteral("p2"))});
    serverId = *a.id;
    clock.advance(60'000);
    const std::vector<RestOrder> made = await(rest->split(
        QStringLiteral("A"), QStringLiteral("items"), std::nullopt,
        std::vector<QStringList>{{QStringLiteral("k1"), QStringLiteral("k3")}, {QStringLiteral("k2")}}));

    const Json body = lastSplitBody();
    ASSERT_TRUE(body.is_object());
    EXPECT_EQ(body.begin().key(), "by");
    EXPECT_EQ(body["by"], "items");
    EXPECT_FALSE(body.contains("parts"));
    const auto id = [&](int i) { return utf8(*a.items[size_t(i)].id); };
    EXPECT_EQ(body["groups"], Json::parse(R"([[")" + id(0) + R"(",")" + id(2) + R"("],[")" + id(1) + R"("]])"));

    ASSERT_EQ(made.size(), 2u);
    EXPECT_NE(made[0].localId, made[1].localId);
    EXPECT_EQ(made[0].parentOrderId.value_or(QString()), serverId);
    EXPECT_EQ(rest->byLocal(QStringLiteral("A"))->status, u"billed");
    for (const RestOrder& part : made) {
        EXPECT_NE(part.localId, part.id.value_or(QString()));
        const std::optional<RestOrder> kept = rest->byLocal(part.localId);
        ASSERT_TRUE(kept);
        EXPECT_EQ(kept->createdAt, controller->now().toUTC());
    }
    // Stored: a restart finds the parts.
    restart();
    await(rest->start());
    EXPECT_TRUE(rest->byLocal(made[1].localId));
    // The parent's bill is carried by its parts: it is not paid itself.
    signIn();
    EXPECT_EQ(refusal(rest->preparePay(QStringLiteral("A"))).code(), u"pos.order_not_payable");
}

TEST_F(RestaurantSplitTest, SplitBodiesByMode)
{
    // Each its own order: an order is split once.
    const auto fresh = [&](const char* localId) {
        RestItem one = item(QString::fromLatin1(localId) + QStringLiteral("-1"), QStringLiteral("p1"));
        RestItem two = item(QString::fromLatin1(localId) + QStringLiteral("-2"), QStringLiteral("p1"));
        one.seat = 1;
        two.seat = 2;
        serverId = *sent(QString::fromLatin1(localId), {one, two}).id;
    };
    fresh("A");
    await(rest->split(QStringLiteral("A"), QStringLiteral("equal"), 3));
    EXPECT_EQ(lastSplitBody().dump(), R"({"by":"equal","parts":3})");
    fresh("B");
    await(rest->split(QStringLiteral("B"), QStringLiteral("amount"), std::nullopt, std::nullopt,
                      std::vector<Dec>{Dec::parse("10.5"), Dec::of(7)}));
    EXPECT_EQ(lastSplitBody().dump(), R"({"by":"amount","amounts":["10.50","7.00"]})");
    fresh("C");
    await(rest->split(QStringLiteral("C"), QStringLiteral("seat")));
    EXPECT_EQ(lastSplitBody().dump(), R"({"by":"seat"})");
}

// An order is split once: a second split while the first is in flight, or
// after it, would bill the same dishes twice.
TEST_F(RestaurantSplitTest, ASecondSplitOfTheSameOrderIsRefused)
{
    const RestOrder a = sent(QStringLiteral("A"), {item(QStringLiteral("k1"), QStringLiteral("p1"))});
    serverId = *a.id;
    office.script(QStringLiteral("/v1/orders/") + serverId + QStringLiteral("/split"),
                  FakeReply::json(Json::array({Json{{"id", "o-p1"}, {"status", "open"},
                                                    {"items", Json::array({Json{{"id", "i-p1"}, {"nameAr", "حصة"},
                                                                                {"qty", "1"}, {"unitPrice", "5.00"},
                                                                                {"lineTotal", "5.00"}, {"status", "fired"}}})}},
                                               Json{{"id", "o-p2"}, {"status", "open"},
                                                    {"items", Json::array({Json{{"id", "i-p2"}, {"nameAr", "حصة"},
                                                                                {"qty", "1"}, {"unitPrice", "5.00"},
                                                                                {"lineTotal", "5.00"}, {"status", "fired"}}})}}}))
                      .withDelay(100));
    QCoro::Task<std::vector<RestOrder>> first = rest->split(QStringLiteral("A"), QStringLiteral("equal"), 2);
    EXPECT_EQ(refusal(rest->split(QStringLiteral("A"), QStringLiteral("equal"), 3)).code(), u"pos.split_in_progress");
    EXPECT_EQ(await(std::move(first)).size(), 2u);
    EXPECT_EQ(refusal(rest->split(QStringLiteral("A"), QStringLiteral("equal"), 3)).code(), u"pos.order_not_payable");
    EXPECT_EQ(office.requestsTo(QStringLiteral("/v1/orders/") + serverId + QStringLiteral("/split")).size(), 1);
}

// Once its parts are paid they are final and no longer kept; the parent
// stays split, also after a restart and when the back office does not say
// which order the parts came from.
TEST_F(RestaurantSplitTest, ASplitParentIsNeverPayableAgain)
{
    for (const bool echoParent : {true, false}) {
        SCOPED_TRACE(echoParent ? "parent echoed" : "parent not echoed");
        const QString localId = echoParent ? QStringLiteral("A") : QStringLiteral("B");
        const RestOrder a = sent(localId, {item(localId + QStringLiteral("1"), QStringLiteral("p1")),
                                           item(localId + QStringLiteral("2"), QStringLiteral("p1"))});
        serverId = *a.id;
        if (!echoParent) {
            Json parts = splitRestaurantOrder(office.state().restaurant.orders[serverId], Json{{"by", "equal"}, {"parts", 2}});
            int k = 0;
            for (Json& part : parts) {
                part["id"] = "o-b" + std::to_string(++k);
                part["items"][0]["id"] = "i-b" + std::to_string(k);
                office.state().restaurant.orders.insert(QString::fromStdString(part["id"].get<std::string>()), part);
            }
            office.scriptOnce(QStringLiteral("/v1/orders/") + serverId + QStringLiteral("/split"), FakeReply::json(parts));
        }
        const std::vector<RestOrder> made = await(rest->split(localId, QStringLiteral("equal"), 2));
        ASSERT_EQ(made.size(), 2u);
        EXPECT_EQ(refusal(rest->preparePay(localId)).code(), u"pos.order_not_payable");
        for (const RestOrder& part : made) {
            await(rest->preparePay(part.localId));
            await(rest->pay(part.localId, {Tender{QStringLiteral("cash"), Dec::parse("100")}}));
        }
        await(rest->flush());
        restart();
        await(rest->start());
        signIn();
        rest->callTrackTimers = timers.factory();
        EXPECT_EQ(refusal(rest->preparePay(localId)).code(), u"pos.order_not_payable");
    }
}

// What the till charges for the parts is the parent's total, fees included,
// to the halala.
TEST_F(RestaurantSplitTest, PartsAddUpToTheParentWithItsFees)
{
    struct Case {
        const char* what;
        const char* by;
    };
    const Case cases[] = {{"equal", "equal"}, {"by items", "items"}, {"by seat", "seat"}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ++n;
        const QString localId = QStringLiteral("A%1").arg(n);
        // Two lines of 10.05 and a 12.5 % service charge: 2.51 on the bill.
        RestItem one = priced(localId + QStringLiteral("-1"), QStringLiteral("p1"), 1, 0);
        one.unitPrice = one.lineTotal = Dec::parse("10.05");
        one.seat = 1;
        RestItem two = one;
        two.key = localId + QStringLiteral("-2");
        two.seat = 2;
        RestOrder o = order(localId, {one, two});
        o.type = OrderType::dineIn;
        o.serviceChargePct = Dec::parse("12.5");
        const RestOrder parent = sentOrder(o);
        ASSERT_EQ(parent.total().toFixed(2), u"22.61");
        serverId = *parent.id;

        std::optional<std::vector<QStringList>> groups;
        if (std::string_view(c.by) == "items")
            groups = std::vector<QStringList>{{one.key}};
        const std::vector<RestOrder> made =
            await(rest->split(localId, QString::fromLatin1(c.by), std::string_view(c.by) == "equal" ? std::optional<int>(2) : std::nullopt, groups));
        ASSERT_EQ(made.size(), 2u);
        Dec charged = Dec::zero();
        for (const RestOrder& part : made) {
            await(rest->preparePay(part.localId));
            charged += Dec::parse(controller->cart().totals().doc.payable);
            await(rest->pay(part.localId, {Tender{QStringLiteral("cash"), Dec::parse("100")}}));
        }
        EXPECT_EQ(charged.toFixed(2), u"22.61");
    }
}

// The first guest pays, the till restarts and no longer keeps that part
// (its settle went out): what is left is the rest of a split that was
// checked, and the second guest pays it.
TEST_F(RestaurantSplitTest, APartPaidBeforeARestartLeavesTheOtherPartPayable)
{
    serverId = *sent(QStringLiteral("A"), {priced(QStringLiteral("a1"), QStringLiteral("p1"), 1, 20),
                                           priced(QStringLiteral("a2"), QStringLiteral("p1"), 1, 10)})
                    .id;
    const std::vector<RestOrder> made = await(rest->split(QStringLiteral("A"), QStringLiteral("items"), std::nullopt,
                                                          std::vector<QStringList>{{QStringLiteral("a1")}}));
    ASSERT_EQ(made.size(), 2u);
    await(rest->preparePay(made[0].localId));
    EXPECT_EQ(Dec::parse(controller->cart().totals().doc.payable).toFixed(2), u"20.00");
    await(rest->pay(made[0].localId, {Tender{QStringLiteral("cash"), Dec::of(20)}}));
    await(rest->flush());
    ASSERT_TRUE(rest->queue().empty());

    restart();
    await(rest->start());
    signIn();
    rest->callTrackTimers = timers.factory();
    ASSERT_FALSE(rest->byLocal(made[0].localId)) << "the paid part is no longer kept";
    await(rest->preparePay(made[1].localId));
    EXPECT_EQ(Dec::parse(controller->cart().totals().doc.payable).toFixed(2), u"10.00");
    await(rest->pay(made[1].localId, {Tender{QStringLiteral("cash"), Dec::of(10)}}));
    EXPECT_EQ(store->docs(10).size(), 2u);
}

// A split answer that loses a line, or whose parts charge the service charge
// again on shares that already hold it: the parts are held from payment,
// the cashier is told, and they are read again when opened.
TEST_F(RestaurantSplitTest, PartsThatDoNotAddUpAreNotPayable)
{
    struct Case {
        const char* what;
        std::function<void()> lever;
    };
    const Case cases[] = {
        {"a line dropped", [&] { office.state().restaurant.splitDropsLine = true; }},
        {"the service charge again on each share", [&] {
             Json parts = splitRestaurantOrder(office.state().restaurant.orders[serverId], Json{{"by", "equal"}, {"parts", 2}});
             int k = 0;
             for (Json& part : parts) {
                 part["id"] = "o-s" + std::to_string(++k);
                 part["items"][0]["id"] = "i-s" + std::to_string(k);
                 part["serviceChargePct"] = "10";
                 part["parentOrderId"] = serverId.toStdString();
                 office.state().restaurant.orders.insert(QString::fromStdString(part["id"].get<std::string>()), part);
             }
             office.scriptOnce(QStringLiteral("/v1/orders/") + serverId + QStringLiteral("/split"), FakeReply::json(parts));
         }},
        {"every line on one part, none on the other", [&] {
             Json& parent = office.state().restaurant.orders[serverId];
             Json all = Json::array();
             for (const Json& line : parent["items"])
                 all.push_back(line["id"]);
             Json parts = splitRestaurantOrder(parent, Json{{"by", "items"}, {"groups", Json::array({all})}});
             Json none = parts[0];
             none["items"] = Json::array();
             parts.push_back(none);
             int k = 0;
             for (Json& part : parts) {
                 part["id"] = "o-e" + std::to_string(++k);
                 int line = 0;
                 for (Json& item : part["items"])
                     item["id"] = "i-e" + std::to_string(k) + "-" + std::to_string(++line);
                 part["parentOrderId"] = serverId.toStdString();
                 office.state().restaurant.orders.insert(QString::fromStdString(part["id"].get<std::string>()), part);
             }
             office.scriptOnce(QStringLiteral("/v1/orders/") + serverId + QStringLiteral("/split"), FakeReply::json(parts));
         }},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString localId = QStringLiteral("A%1").arg(++n);
        RestOrder o = order(localId, {priced(localId + QStringLiteral("-1"), QStringLiteral("p1"), 1, 20),
                                      priced(localId + QStringLiteral("-2"), QStringLiteral("p1"), 1, 10)});
        o.serviceChargePct = Dec::of(10);
        serverId = *sentOrder(o).id;
        c.lever();
        const PosError refused = refusal(rest->split(localId, QStringLiteral("equal"), 2));
        office.state().restaurant.splitDropsLine = false;
        EXPECT_EQ(refused.code(), u"pos.split_mismatch");
        EXPECT_TRUE(refused.messageEn().contains(QStringLiteral("33.00"))) << refused.messageEn().toStdString();
        // The parent is split at the back office: not payable here either.
        EXPECT_EQ(refusal(rest->preparePay(localId)).code(), u"pos.order_not_payable");
        std::vector<RestOrder> parts;
        for (const QString& id : rest->orderIds()) {
            const RestOrder part = *rest->byLocal(id);
            if (part.parentOrderId == serverId)
                parts.push_back(part);
        }
        ASSERT_EQ(parts.size(), 2u);
        for (const RestOrder& part : parts) {
            EXPECT_EQ(refusal(rest->preparePay(part.localId)).code(), u"pos.split_mismatch");
            EXPECT_TRUE(part.isActive());
        }
        EXPECT_TRUE(store->docs(10).empty());
        // Held across a restart.
        restart();
        await(rest->start());
        signIn();
        rest->callTrackTimers = timers.factory();
        EXPECT_EQ(refusal(rest->preparePay(parts[0].localId)).code(), u"pos.split_mismatch");
    }
}

// The back office sets the split right: opening a part reads the parts again.
TEST_F(RestaurantSplitTest, HeldPartsAreReadAgainWhenOpened)
{
    serverId = *sent(QStringLiteral("A"), {priced(QStringLiteral("a1"), QStringLiteral("p1"), 1, 20),
                                           priced(QStringLiteral("a2"), QStringLiteral("p1"), 1, 10)})
                    .id;
    office.state().restaurant.splitDropsLine = true;
    EXPECT_EQ(refusal(rest->split(QStringLiteral("A"), QStringLiteral("items"), std::nullopt,
                                  std::vector<QStringList>{{QStringLiteral("a1")}}))
                  .code(),
              u"pos.split_mismatch");
    // The second part lost its line: the back office puts it back.
    const QString last = office.state().restaurant.orderIds.last();
    Json& part = office.state().restaurant.orders[last];
    ASSERT_TRUE(part["items"].empty());
    Json line = office.state().restaurant.orders[serverId]["items"][1];
    line["id"] = "i-again";
    part["items"].push_back(line);
    QString partLocal;
    for (const QString& id : rest->orderIds()) {
        if (rest->byLocal(id)->id == last)
            partLocal = id;
    }
    ASSERT_FALSE(partLocal.isEmpty());
    await(rest->preparePay(partLocal));
    EXPECT_EQ(Dec::parse(controller->cart().totals().doc.payable).toFixed(2), u"10.00");
}

TEST_F(RestaurantSplitTest, SplitRefusals)
{
    const RestOrder a = sent(QStringLiteral("A"), {item(QStringLiteral("k1"), QStringLiteral("p1"))});
    serverId = *a.id;

    // A key that names no sent item of the order.
    EXPECT_EQ(refusal(rest->split(QStringLiteral("A"), QStringLiteral("items"), std::nullopt,
                                  std::vector<QStringList>{{QStringLiteral("k9")}}))
                  .code(),
              u"pos.split_unknown_item");

    // The back office's refusal comes through with its code.
    office.scriptOnce(QStringLiteral("/v1/orders/") + serverId + QStringLiteral("/split"),
                      FakeReply::error(409, QStringLiteral("order.split_invalid")));
    EXPECT_EQ(refusal(rest->split(QStringLiteral("A"), QStringLiteral("equal"), 2)).code(), u"order.split_invalid");
    EXPECT_EQ(rest->byLocal(QStringLiteral("A"))->status, u"open");

    // An "add" still queued offline: online required, nothing changes.
    RestOrder more = *rest->byLocal(QStringLiteral("A"));
    more.items.push_back(item(QStringLiteral("k2"), QStringLiteral("p2")));
    rest->put(more);
    rest->op(QStringLiteral("add"), QStringLiteral("A"), Json{{"keys", keys({"k2"})}});
    offline();
    office.script(QStringLiteral("/v1/orders/") + serverId + QStringLiteral("/items"), FakeReply::dropped());
    await(rest->flush());
    const QStringList before = rest->orderIds();
    EXPECT_EQ(refusal(rest->split(QStringLiteral("A"), QStringLiteral("equal"), 2)).code(), u"pos.online_required");
    EXPECT_EQ(rest->orderIds(), before);
    EXPECT_EQ(rest->byLocal(QStringLiteral("A"))->status, u"open");
    EXPECT_EQ(kinds(), QStringList{QStringLiteral("add A")});
    EXPECT_TRUE(office.state().restaurant.log.filter(QStringLiteral("split ")).isEmpty());
}

} // namespace
} // namespace pos::test
