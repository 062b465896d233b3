// Two tills and two users take, change and move restaurant orders at random
// while the back office refuses, fails, applies without answering (taking
// whatever is sent again as new) and goes out of reach; once the faults stop and the outboxes drain, the back
// office's orders must hold exactly what the tills did, in the order they
// did it.

#include "two_till_fixture.h"

#include "core/json_read.h"
#include "fake_back_office/fake_restaurant_pricing.h"
#include "sell/product.h"

#include <QRandomGenerator>

#include <cstdio>
#include <map>
#include <set>
#include <utility>

// Texts in failure messages as text.
static void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace pos::test {
namespace {

Product chaosDish(int n)
{
    Product p;
    p.id = QStringLiteral("p-%1").arg(n);
    p.nameAr = QStringLiteral("طبق %1").arg(n);
    p.nameEn = QStringLiteral("Dish %1").arg(n);
    p.type = QStringLiteral("stocked");
    p.tracking = QStringLiteral("none");
    p.categoryId = QStringLiteral("c-main");
    p.salePrice = QStringLiteral("%1").arg(5 + n);
    return p;
}

bool orderPath(const QString& path)
{
    return path.startsWith(QStringLiteral("/v1/orders")) || path.startsWith(QStringLiteral("/v1/pos/restaurant/orders"));
}

// The faults the back office shows while they are on.
enum class Fault { none, refuse, fail, applyThenDrop, offline };

const char* faultName(Fault f)
{
    switch (f) {
    case Fault::none: return "none";
    case Fault::refuse: return "refuse";
    case Fault::fail: return "5xx";
    case Fault::applyThenDrop: return "apply then drop";
    case Fault::offline: return "offline";
    }
    return "?";
}

// One line a till added, as the test remembers it: on which till, under
// which key, and the back office's id once the till learnt it.
struct Added {
    int till = 0;
    QString key;
    QString productId;
    std::optional<QString> id;
    bool voided = false;
    // A dish added again to a line not sent yet raises its quantity.
    int qty = 1;
};

class RestaurantChaosTest : public RestaurantFixture {
protected:
    void SetUp() override
    {
        RestaurantFixture::SetUp();
        for (FakeStaff& s : office.state().staff) {
            if (s.userId == u"u-cashier" || s.userId == u"u-super")
                s.permissions.append({QStringLiteral("orders.create"), QStringLiteral("orders.view"), QStringLiteral("pos.void.approve")});
        }
        Json tables = Json::array();
        for (int t = 1; t <= 8; ++t)
            tables.push_back(Json{{"id", "t-" + std::to_string(t)}, {"name", std::to_string(t)}});
        office.state().restaurant.setup = Json{{"floors", Json::array({Json{{"id", "f1"}, {"nameAr", "الصالة"}, {"sort", 1}, {"tables", tables}}})}};

        // The back office prices the dishes as the tills do.
        for (int n = 0; n < 4; ++n) {
            const Product p = chaosDish(n);
            office.state().sync.putRow(QStringLiteral("products"),
                                       Json{{"id", utf8(p.id)}, {"name_ar", utf8(p.nameAr)}, {"name_en", utf8(*p.nameEn)},
                                            {"sale_price", utf8(p.salePrice)}, {"active", true}});
        }
        pairDemo();
        second = std::make_unique<SecondTill>(office, clock);
        second->pair(QStringLiteral("246810"));
        for (const FakeDevice& d : office.state().devices) {
            if (!d.token.isEmpty())
                tills.insert(d.token, d.code);
        }
        codes = {QStringLiteral("T01"), QStringLiteral("T02")};
        for (int t = 0; t < 2; ++t) {
            signInAs(t, 1); // a user's first sign-in on a device is online
            signInAs(t, 0);
            await(restOf(t).start());
        }
        office.setLever([this](FakeRequest& request, const std::function<FakeReply()>& route) {
            return pull(request, route);
        });
    }
    void TearDown() override
    {
        office.setLever({});
        second.reset();
        RestaurantFixture::TearDown();
    }

    PosController& till(int t) { return t == 0 ? *controller : *second->controller; }
    RestaurantController& restOf(int t) { return t == 0 ? *rest : *second->rest; }
    void signInAs(int t, int user)
    {
        const QString id = user == 0 ? QStringLiteral("u-cashier") : QStringLiteral("u-super");
        const QString pin = user == 0 ? QStringLiteral("1111") : QStringLiteral("2222");
        if (t == 1) {
            second->signInAs(id, pin);
            return;
        }
        controller->lock();
        await(controller->pinLogin(member(id), pin));
    }

    void note(const QString& line) { journal.append(line); }
    static QString shortId(const QString& id) { return id.left(8); }

    int roll(int n) { return static_cast<int>(rng.bounded(static_cast<quint32>(n))); }

    // The back office under the current fault.
    FakeReply pull(FakeRequest& request, const std::function<FakeReply()>& route)
    {
        const QString code = tills.value(QString::fromUtf8(request.header("x-t1-device").value_or(QByteArray())));
        if (fault == Fault::offline && code == codes[offlineTill]) {
            ++faultsShown[fault];
            return FakeReply::dropped();
        }
        // A final order takes no more lines, fires, voids or moves.
        if (request.path.startsWith(QStringLiteral("/v1/orders/")) && request.method != "GET") {
            const QStringList parts = request.path.split(QLatin1Char('/'));
            const bool change = parts.size() >= 5 && parts[4] != u"cancel" && parts[4] != u"bill";
            const auto order = office.state().restaurant.orders.find(parts.value(3));
            if (change && order != office.state().restaurant.orders.end()) {
                const std::string status = order->value("status", "");
                if (status == "cancelled" || status == "closed" || status == "paid")
                    return FakeReply::error(409, QStringLiteral("order.closed"), QStringLiteral("الطلب مغلق."),
                                            QStringLiteral("The order is closed."));
            }
        }
        if (request.path.endsWith(QStringLiteral("/merge")) && request.method == "POST") {
            FakeRestaurantState& r = office.state().restaurant;
            const QString first = request.path.split(QLatin1Char('/')).value(5);
            const QString other = QString::fromStdString(request.json().value("orderId", ""));
            for (const QString& id : {first, other}) {
                const std::string status = r.orders.contains(id) ? r.orders[id].value("status", "") : std::string();
                if (status == "cancelled" || status == "closed" || status == "paid")
                    return FakeReply::error(409, QStringLiteral("order.closed"), QStringLiteral("الطلب مغلق."),
                                            QStringLiteral("The order is closed."));
            }
        }
        if (fault == Fault::none || fault == Fault::offline || !orderPath(request.path) || roll(2) != 0)
            return route();
        ++faultsShown[fault];
        note(QStringLiteral("  office %1 %2 %3 -> %4").arg(code, QString::fromLatin1(request.method), request.path, QString::fromLatin1(faultName(fault))));
        switch (fault) {
        case Fault::refuse:
            return FakeReply::error(409, QStringLiteral("order.busy"), QStringLiteral("الطلب مشغول."),
                                    QStringLiteral("The order is busy."));
        case Fault::fail:
            return FakeReply::error(503, QStringLiteral("server.unavailable"));
        case Fault::applyThenDrop: {
            // Applied, then the connection closes unanswered (or after bytes
            // that are no HTTP answer); whatever comes again afterwards is
            // applied again, as by a back office that keeps no record of
            // the requests it took.
            const FakeRequest* taken = &request;
            const auto loss = faultsShown[fault] % 2 == 0 ? FakeBackOffice::Loss::closed : FakeBackOffice::Loss::notHttp;
            office.loseAnswers([taken](const FakeRequest& r) { return &r == taken; }, 1, loss);
            return route();
        }
        default:
            return route();
        }
    }

    // The active orders till t holds.
    std::vector<RestOrder> active(int t)
    {
        std::vector<RestOrder> out;
        for (const QString& id : restOf(t).orderIds()) {
            if (const auto o = restOf(t).byLocal(id); o && o->isActive())
                out.push_back(*o);
        }
        return out;
    }

    // Gives each remembered line its back-office id once its till knows it.
    void learnIds()
    {
        for (auto& [unused, lines] : model) {
            for (Added& a : lines) {
                if (a.id)
                    continue;
                // Keys are unique; a merge carries a line to another order.
                for (const QString& other : restOf(a.till).orderIds()) {
                    const std::optional<RestOrder> o = restOf(a.till).byLocal(other);
                    for (const RestItem& i : o->items) {
                        if (i.key == a.key && i.id)
                            a.id = i.id;
                    }
                }
            }
        }
    }

    // The order as both tills and the back office hold it.
    std::string describe(const QString& localId)
    {
        QStringList out;
        for (int t = 0; t < 2; ++t) {
            const auto o = restOf(t).byLocal(localId);
            if (!o) {
                out << QStringLiteral("till %1: none").arg(t);
                continue;
            }
            QStringList items;
            for (const RestItem& i : o->items)
                items << QStringLiteral("%1/%2/%3/%4").arg(shortId(i.key), i.id.value_or(QStringLiteral("-")), i.status, i.qty.toString());
            out << QStringLiteral("till %1: %2 %3 [%4]").arg(t).arg(o->id.value_or(QStringLiteral("-")), o->status, items.join(QLatin1Char(' ')));
        }
        for (const QString& id : office.state().restaurant.orderIds) {
            const Json& so = office.state().restaurant.orders[id];
            if (so.value("localId", "") == localId.toStdString())
                out << QStringLiteral("office: %1").arg(QString::fromStdString(so.dump()));
        }
        return out.join(QLatin1Char('\n')).toStdString();
    }

    void remember(const QString& localId, int t, const RestItem& i)
    {
        for (Added& a : model[localId]) {
            if (a.till == t && a.key == i.key) {
                ++a.qty;
                return;
            }
        }
        model[localId].push_back(Added{t, i.key, *i.productId, std::nullopt, false, 1});
    }

    // One random operation on till t; what it did goes into the model.
    void step(int t)
    {
        RestaurantController& r = restOf(t);
        const std::vector<RestOrder> open = active(t);
        const auto some = [&]() -> const RestOrder& { return open[static_cast<std::size_t>(roll(static_cast<int>(open.size())))]; };
        const auto liveItems = [](const RestOrder& o) {
            std::vector<RestItem> out;
            for (const RestItem& i : o.items) {
                if (i.status != u"void")
                    out.push_back(i);
            }
            return out;
        };
        const int pick = open.empty() ? 0 : roll(20);
        note(QStringLiteral("till %1 pick %2 user %3 online %4").arg(t).arg(pick).arg(till(t).session() ? till(t).session()->userId : QString()).arg(till(t).online()));
        try {
            if (pick <= 1) {
                const bool dineIn = roll(2) == 0;
                const QString table = QStringLiteral("t-%1").arg(1 + roll(8));
                const RestOrder o = dineIn ? r.newOrder(OrderType::dineIn, table, 2) : r.newOrder(OrderType::takeaway);
                touched[o.localId].insert(t);
                const RestItem i = r.addItem(o.localId, chaosDish(roll(4)), 1 + roll(2), std::nullopt);
                remember(o.localId, t, i);
                note(QStringLiteral("  new order %1 item %2").arg(shortId(o.localId), shortId(i.key)));
            } else if (pick <= 5) {
                const RestOrder& o = some();
                const RestItem i = r.addItem(o.localId, chaosDish(roll(4)), 1 + roll(2), std::nullopt);
                touched[o.localId].insert(t);
                remember(o.localId, t, i);
                note(QStringLiteral("  add to %1 item %2").arg(shortId(o.localId), shortId(i.key)));
            } else if (pick <= 9) {
                const RestOrder& o = some();
                touched[o.localId].insert(t);
                note(QStringLiteral("  send %1").arg(shortId(o.localId)));
                await(r.send(o.localId, roll(3) == 0 ? std::optional<int>(1) : std::nullopt, roll(2) == 0));
            } else if (pick == 10) {
                const RestOrder& o = some();
                touched[o.localId].insert(t);
                note(QStringLiteral("  fire course %1").arg(shortId(o.localId)));
                await(r.fireCourse(o.localId, 1 + roll(2)));
            } else if (pick == 11) {
                const RestOrder& o = some();
                const std::vector<RestItem> items = liveItems(o);
                if (items.empty())
                    return;
                const RestItem& i = items[static_cast<std::size_t>(roll(static_cast<int>(items.size())))];
                touched[o.localId].insert(t);
                note(QStringLiteral("  void %1 item %2").arg(shortId(o.localId), shortId(i.key)));
                await(r.voidItem(o.localId, i.key, QStringLiteral("خطأ")));
                // A line the kitchen never saw is simply taken off.
                const auto after = r.byLocal(o.localId);
                const bool gone = !after || std::none_of(after->items.begin(), after->items.end(),
                                                         [&](const RestItem& x) { return x.key == i.key; });
                if (gone && !i.id)
                    std::erase_if(model[o.localId], [&](const Added& a) { return a.till == t && a.key == i.key; });
                else
                    voids.push_back({o.localId, t, i.key, i.id});
            } else if (pick == 12) {
                const RestOrder& o = some();
                if (o.type != OrderType::dineIn)
                    return;
                const QString table = QStringLiteral("t-%1").arg(1 + roll(8));
                touched[o.localId].insert(t);
                note(QStringLiteral("  move %1 to %2").arg(shortId(o.localId), table));
                await(r.moveTable(o.localId, table));
                moves[o.localId].push_back({t, table});
            } else if (pick == 13 && open.size() >= 2) {
                const RestOrder& a = open[0];
                const RestOrder& b = open[1];
                learnIds();
                note(QStringLiteral("  merge %1 %2").arg(shortId(a.localId), shortId(b.localId)));
                touched[a.localId].insert(t);
                touched[b.localId].insert(t);
                try {
                    await(r.merge(a.localId, b.localId));
                } catch (const PosError& e) {
                    // The back office may have merged with the answer lost:
                    // staff try again once it answers.
                    if (e.code() == u"pos.online_required")
                        lostMerges.push_back({t, a.localId, b.localId});
                    throw;
                }
            } else if (pick == 14 && roll(4) == 0) {
                const RestOrder& o = some();
                touched[o.localId].insert(t);
                note(QStringLiteral("  cancel %1").arg(shortId(o.localId)));
                await(r.cancelOrder(o.localId, QStringLiteral("طلب الزبون")));
                cancelled.insert(o.localId);
            } else if (pick == 15 || pick == 16) {
                await(r.refreshOrders());
                note(QStringLiteral("  refresh: %1 orders, %2").arg(r.orderIds().size()).arg(r.ordersError() ? r.ordersError()->code() : QStringLiteral("ok")));
            } else if (pick == 17) {
                signInAs(t, roll(2));
            } else {
                await(r.flush());
            }
        } catch (const PosError& e) {
            note(QStringLiteral("  refused %1").arg(e.code()));
            // Refused on the till (offline, unsent lines, nothing to fire…):
            // nothing changed that the model must know.
        }
        learnIds();
    }

    // A void queued behind an operation the back office refused (a move of
    // the table): the line is off the bill at once, and opening the order
    // does not bring it back while the void waits.
    void voidBehindRefusal(int t)
    {
        RestaurantController& r = restOf(t);
        if (!till(t).online())
            return;
        const auto queued = [&](const QString& localId) {
            const std::vector<OrderOp> ops = r.queue();
            return std::any_of(ops.begin(), ops.end(), [&](const OrderOp& op) { return op.orderLocalId == localId; });
        };
        for (const RestOrder& o : active(t)) {
            if (o.type != OrderType::dineIn || !o.id || queued(o.localId))
                continue;
            std::vector<RestItem> sent;
            for (const RestItem& i : o.items) {
                if (i.id && i.status != u"void")
                    sent.push_back(i);
            }
            const QString table = QStringLiteral("t-%1").arg(1 + roll(8));
            if (sent.empty() || r.orderForTable(table))
                continue;
            const RestItem line = sent[static_cast<std::size_t>(roll(static_cast<int>(sent.size())))];
            touched[o.localId].insert(t);
            note(QStringLiteral("  move %1 to %2 (refused), then void item %3").arg(shortId(o.localId), table, shortId(line.key)));
            office.scriptOnce(QStringLiteral("/v1/orders/") + *o.id + QStringLiteral("/move"),
                              FakeReply::error(409, QStringLiteral("order.busy"), QStringLiteral("الطلب مشغول."),
                                               QStringLiteral("The order is busy.")));
            try {
                await(r.moveTable(o.localId, table));
                moves[o.localId].push_back({t, table});
                await(r.voidItem(o.localId, line.key, QStringLiteral("خطأ")));
                voids.push_back({o.localId, t, line.key, line.id});
            } catch (const PosError& e) {
                note(QStringLiteral("  refused %1").arg(e.code()));
            }
            office.clearScripts();
            const std::optional<RestOrder> opened = await(r.loadOrder(o.localId));
            if (opened && queued(o.localId)) {
                for (const RestItem& i : opened->items) {
                    EXPECT_FALSE(i.key == line.key && i.status != u"void")
                        << "a void waiting behind a refusal came back as " << qPrintable(i.status) << "\n"
                        << describe(o.localId);
                }
            }
            return;
        }
    }

    // The faults stop: each till comes back and its users retry what was
    // refused, until both outboxes are empty.
    void drain()
    {
        fault = Fault::none;
        note(QStringLiteral("drain"));
        for (int round = 0; round < 20; ++round) {
            bool empty = true;
            for (const auto& [t, a, b] : std::exchange(lostMerges, {})) {
                await(till(t).tick());
                const auto first = restOf(t).byLocal(a);
                const auto other = restOf(t).byLocal(b);
                if (!first || !other || !first->isActive() || !other->isActive())
                    continue;
                note(QStringLiteral("retry merge %1 %2").arg(shortId(a), shortId(b)));
                try {
                    await(restOf(t).merge(a, b));
                } catch (const PosError& e) {
                    note(QStringLiteral("  refused %1").arg(e.code()));
                }
            }
            for (int t = 0; t < 2; ++t) {
                await(till(t).tick());
                // Lines still on the till go to the kitchen's list now.
                for (const RestOrder& o : active(t)) {
                    if (std::any_of(o.items.begin(), o.items.end(), [](const RestItem& i) { return !i.id && i.status != u"void"; })) {
                        try {
                            await(restOf(t).send(o.localId, std::nullopt, false));
                        } catch (const PosError&) {
                        }
                    }
                }
                // Staff retry what was refused, and dismiss what a closed
                // order can no longer take.
                for (const OrderOp& op : restOf(t).failedOps()) {
                    if (op.error && op.error->value("code", "") == "order.closed")
                        restOf(t).dropOp(op.id);
                    else
                        await(restOf(t).retryOp(op.id));
                }
                await(restOf(t).flush());
                empty = empty && restOf(t).queue().empty();
            }
            if (empty)
                break;
        }
        learnIds();
    }

    // The back office's orders hold exactly the lines the tills added, none
    // lost, none twice, voids and moves as last done.
    void check()
    {
        for (int t = 0; t < 2; ++t) {
            ASSERT_TRUE(restOf(t).queue().empty()) << "till " << t << " kept " << restOf(t).queue().size() << " operations";
        }
        FakeRestaurantState& server = office.state().restaurant;
        // The merges the back office made, whether or not a till heard of it.
        const auto localOf = [&](const QString& id) {
            return QString::fromStdString(server.orders[id].value("localId", ""));
        };
        for (const QString& line : server.log) {
            const QStringList parts = line.split(QLatin1Char(' '));
            if (parts.size() == 3 && parts[0] == u"merge")
                merged.push_back({localOf(parts[1]), localOf(parts[2])});
        }
        // Merged orders: the lines of the second now belong to the first.
        // Lines a till added to the second after the merge found it closed
        // and were dismissed.
        // A line whose answer was lost before the merge may have gone with
        // the merged lines all the same: the back office may hold it or not.
        std::map<QString, QStringList> maybe;
        for (const auto& [into, from] : merged) {
            for (Added& a : model[from]) {
                if (a.id)
                    model[into].push_back(a);
                else
                    maybe[into].append(a.productId);
            }
            model[from].clear();
        }
        std::map<QString, QString> seenIds; // item id -> the line that took it
        for (const auto& [localId, lines] : model) {
            SCOPED_TRACE(qPrintable(QStringLiteral("order ") + localId));
            QStringList serverIds;
            for (const QString& id : server.orderIds) {
                if (server.orders[id].value("localId", "") == localId.toStdString())
                    serverIds.append(id);
            }
            // A cancelled order keeps only what reached the back office.
            std::vector<Added> kept = lines;
            const auto final = [&](const QString& id) {
                const std::string status = server.orders[id].value("status", "");
                return status == "cancelled" || status == "closed" || status == "paid";
            };
            if (cancelled.contains(localId) || (serverIds.size() == 1 && final(serverIds[0])))
                std::erase_if(kept, [](const Added& a) { return !a.id; });
            // An order whose lines were all taken off before sending never
            // needed the back office.
            if (kept.empty() && serverIds.isEmpty())
                continue;
            ASSERT_EQ(serverIds.size(), 1) << "the back office holds the order " << serverIds.size() << " times\n" << describe(localId);
            const Json& so = server.orders[serverIds[0]];
            std::map<QString, std::pair<bool, QString>> serverItems; // id -> voided, quantity
            for (const Json& i : so["items"]) {
                serverItems[QString::fromStdString(i.value("id", ""))] = {
                    i.value("status", "") == "void", Dec::parse(i.value("qty", std::string("0"))).toString()};
            }
            std::map<QString, std::pair<bool, QString>> expected;
            for (const Added& a : kept) {
                ASSERT_TRUE(a.id) << "a line of till " << a.till << " never reached the back office: " << qPrintable(shortId(a.key)) << "\n" << describe(localId);
                const QString who = QStringLiteral("till %1 line %2").arg(a.till).arg(shortId(a.key));
                const auto [seen, fresh] = seenIds.emplace(*a.id, who);
                EXPECT_TRUE(fresh) << "two lines took the item " << qPrintable(*a.id) << ": " << qPrintable(seen->second)
                                   << " and " << qPrintable(who) << "\n" << describe(localId);
                expected[*a.id] = {false, Dec::of(a.qty).toString()};
            }
            for (const auto& v : voids) {
                if (v.localId != localId && !std::any_of(merged.begin(), merged.end(), [&](const auto& m) {
                        return m.first == localId && m.second == v.localId;
                    }))
                    continue;
                std::optional<QString> id = v.id;
                if (!id) {
                    for (const Added& a : lines) {
                        if (a.till == v.till && a.key == v.key)
                            id = a.id;
                    }
                }
                // A void dismissed because the order closed meanwhile
                // leaves the line as it was.
                if (id && expected.contains(*id) && !(serverIds.size() == 1 && final(serverIds[0]) && !serverItems[*id].first))
                    expected[*id].first = true;
            }
            for (auto it = serverItems.begin(); it != serverItems.end();) {
                const Json* line = nullptr;
                for (const Json& i : so["items"]) {
                    if (QString::fromStdString(i.value("id", "")) == it->first)
                        line = &i;
                }
                const QString product = line ? QString::fromStdString(line->value("productId", "")) : QString();
                if (!expected.contains(it->first) && maybe[localId].removeOne(product))
                    it = serverItems.erase(it);
                else
                    ++it;
            }
            EXPECT_EQ(serverItems, expected);
            if (cancelled.contains(localId)) {
                EXPECT_EQ(so.value("status", ""), "cancelled");
            }
            const auto& m = moves[localId];
            const bool oneTill = touched[localId].size() == 1;
            if (!m.empty() && oneTill) {
                EXPECT_EQ(so.value("tableId", Json()), Json(m.back().second.toStdString()));
            }
            // An order only one till touched reads the same there.
            if (oneTill && !cancelled.contains(localId)) {
                const int t = *touched[localId].begin();
                const auto local = restOf(t).byLocal(localId);
                ASSERT_TRUE(local);
                std::map<QString, QString> localStatus;
                for (const RestItem& i : local->items)
                    localStatus[i.id.value_or(QStringLiteral("?"))] = i.status;
                std::map<QString, QString> serverStatus;
                for (const Json& i : so["items"])
                    serverStatus[QString::fromStdString(i.value("id", ""))] = QString::fromStdString(i.value("status", ""));
                if (!std::any_of(merged.begin(), merged.end(), [&](const auto& mm) { return mm.second == localId; })) {
                    EXPECT_EQ(localStatus, serverStatus);
                }
            }
        }
    }

    // The day ends: every order still open is paid on one till, sometimes
    // split first; the other till, which holds the same order, tries to pay
    // it too and is refused. Every sale's total is its order's total, the
    // parts of a split add up to their parent, and the back office settles
    // each bill once.
    void payAll()
    {
        note(QStringLiteral("pay all"));
        for (int t = 0; t < 2; ++t) {
            signInAs(t, 0);
            await(till(t).openShift({}));
            await(restOf(t).refreshOrders());
        }
        FakeRestaurantState& server = office.state().restaurant;
        const auto settleCount = [&](const QString& serverId) {
            return server.log.filter(QStringLiteral("settle ") + serverId + QLatin1Char(' ')).size();
        };
        // Pays one order on till t: the sale is the order the back office
        // holds, its live lines and its total to the halala. A bill the back
        // office holds otherwise is shown first; the cashier pays it.
        const auto payOn = [&](int t, const RestOrder& o) {
            try {
                await(restOf(t).preparePay(o.localId));
            } catch (const PosError& e) {
                if (e.code() != u"pos.order_changed_elsewhere")
                    throw;
                note(QStringLiteral("  the bill of %1 changed at the back office").arg(shortId(o.localId)));
                await(restOf(t).preparePay(o.localId));
            }
            const Dec due = restOf(t).byLocal(o.localId)->total();
            const IssuedDoc issued =
                await(restOf(t).pay(o.localId, {Tender{QStringLiteral("cash"), due + Dec::of(100)}}));
            await(restOf(t).flush());
            const Json& there = server.orders[*o.id];
            const auto [service, delivery] = restaurantOrderFees(there);
            EXPECT_EQ(halalasOf(Json(utf8(rows::textAt(issued.doc.json, "payable")))),
                      restaurantOrderTotal(there) + service + delivery)
                << describe(o.localId);
            QStringList sold;
            for (const Json& line : rows::field(issued.doc.json, "lines")) {
                if (!rows::textAt(line, "productId").isEmpty())
                    sold << rows::textAt(line, "productId") + QLatin1Char(' ')
                                + Dec::parse(rows::textAt(line, "quantity")).toString();
            }
            QStringList held;
            for (const Json& line : rows::field(there, "items")) {
                // Shares and fees of a split are lines of no dish, like the
                // sale's fee lines; the dishes are compared.
                if (rows::textAt(line, "status") != u"void" && !rows::textAt(line, "productId").isEmpty())
                    held << rows::textAt(line, "productId") + QLatin1Char(' ')
                                + Dec::parse(rows::textAt(line, "qty")).toString();
            }
            sold.sort();
            held.sort();
            EXPECT_EQ(sold, held) << describe(o.localId);
            paidBills.push_back(*o.id);
        };
        // Pay's own read of the order is answered late: meanwhile the other
        // device adds a dish and this till's open-orders refresh merges it.
        // The late answer, made before the dish, takes nothing off the
        // till's order: the payment is refused as changed, and the bill the
        // cashier then pays holds the dish.
        bool lateMerged = false;
        const auto lateRead = [&](int t, int other, const QString& localId) {
            try {
                await(restOf(t).preparePay(localId));
            } catch (const PosError& e) {
                if (e.code() != u"pos.order_changed_elsewhere")
                    throw;
                await(restOf(t).preparePay(localId));
            }
            const RestOrder before = *restOf(t).byLocal(localId);
            const QString path = QStringLiteral("/v1/orders/") + *before.id;
            const auto reads = office.requestsTo(path).size();
            office.holdNext(path);
            QCoro::Task<IssuedDoc> paying =
                restOf(t).pay(localId, {Tender{QStringLiteral("cash"), before.total() + Dec::of(100)}});
            ASSERT_TRUE(spinUntil([&] { return office.requestsTo(path).size() > reads; })) << describe(localId);
            restOf(other).addItem(localId, chaosDish(roll(4)), 1, std::nullopt);
            await(restOf(other).send(localId, std::nullopt, true));
            await(restOf(other).flush());
            await(restOf(t).refreshOrders());
            const bool merged = restOf(t).byLocal(localId)->live().size() > before.live().size();
            office.releaseHeld();
            note(QStringLiteral("  late answer to the read of %1 on till %2, dish %3").arg(shortId(localId)).arg(t)
                     .arg(merged ? QStringLiteral("merged") : QStringLiteral("not merged")));
            const PosError refused = refusal(std::move(paying));
            if (merged) {
                EXPECT_EQ(refused.code(), u"pos.order_changed_elsewhere") << describe(localId);
                EXPECT_EQ(restOf(t).byLocal(localId)->live().size(), before.live().size() + 1) << describe(localId);
            }
            lateMerged = merged;
        };
        // Every run makes the late answer at least once, on an order of its
        // own open on both tills, besides the orders the run drew for it.
        {
            const RestOrder o = restOf(0).newOrder(OrderType::takeaway);
            restOf(0).addItem(o.localId, chaosDish(roll(4)), 1, std::nullopt);
            await(restOf(0).send(o.localId, std::nullopt, true));
            await(restOf(0).flush());
            await(restOf(1).refreshOrders());
            ASSERT_TRUE(restOf(1).byLocal(o.localId)) << "the other till does not list the order it is to add to";
            note(QStringLiteral("pay %1 on till 0 with a late answer").arg(shortId(o.localId)));
            lateRead(0, 1, o.localId);
            if (HasFatalFailure())
                return;
            EXPECT_TRUE(lateMerged) << "the dish added on the other till was not merged before the answer";
            payOn(0, *restOf(0).byLocal(o.localId));
        }
        std::vector<QString> ids;
        for (const auto& [localId, unused] : model)
            ids.push_back(localId);
        for (const QString& localId : ids) {
            const int t = roll(2);
            const std::optional<RestOrder> o = restOf(t).byLocal(localId);
            if (!o || !o->isActive() || !o->id || o->live().empty())
                continue;
            const int other = 1 - t;
            const bool split = o->live().size() >= 2 && roll(3) == 0;
            note(QStringLiteral("pay %1 on till %2%3").arg(shortId(localId)).arg(t).arg(split ? QStringLiteral(" split") : QString()));
            try {
                if (split) {
                    const std::vector<RestOrder> parts = await(restOf(t).split(localId, QStringLiteral("equal"), 2));
                    Dec sum = Dec::zero();
                    for (const RestOrder& part : parts)
                        sum += part.total();
                    EXPECT_EQ(sum.toFixed(2), o->total().toFixed(2)) << describe(localId);
                    for (const RestOrder& part : parts)
                        payOn(t, *restOf(t).byLocal(part.localId));
                } else {
                    // Sometimes the other device adds a dish just before the
                    // guest pays, and this till does not hear of it.
                    const std::optional<RestOrder> there = restOf(other).byLocal(localId);
                    const int pick = roll(3);
                    if (there && there->isActive() && pick == 0) {
                        restOf(other).addItem(localId, chaosDish(roll(4)), 1, std::nullopt);
                        await(restOf(other).send(localId, std::nullopt, true));
                        await(restOf(other).flush());
                        note(QStringLiteral("  till %1 added a dish to %2 first").arg(other).arg(shortId(localId)));
                    } else if (there && there->isActive() && pick == 1 && roll(2) == 0) {
                        lateRead(t, other, localId);
                        if (HasFatalFailure())
                            return;
                    }
                    payOn(t, *o);
                }
            } catch (const PosError& e) {
                ADD_FAILURE() << "paying " << qPrintable(localId) << " was refused: " << qPrintable(e.code()) << "\n"
                              << describe(localId);
                continue;
            }
            // The second device, with the order still on its screen.
            if (const std::optional<RestOrder> there = restOf(other).byLocal(localId); there && there->isActive()) {
                const int docsBefore = static_cast<int>((other == 0 ? *store : *second->store).docs(1000).size());
                try {
                    await(restOf(other).preparePay(localId));
                    await(restOf(other).pay(localId, {Tender{QStringLiteral("cash"), there->total() + Dec::of(100)}}));
                    ADD_FAILURE() << "till " << other << " took a second payment for " << qPrintable(localId) << "\n"
                                  << describe(localId);
                } catch (const PosError& e) {
                    note(QStringLiteral("  second device refused %1").arg(e.code()));
                    ++secondRefused;
                }
                EXPECT_EQ(static_cast<int>((other == 0 ? *store : *second->store).docs(1000).size()), docsBefore);
            }
        }
        for (int t = 0; t < 2; ++t)
            await(restOf(t).flush());
        for (const QString& id : paidBills)
            EXPECT_EQ(settleCount(id), 1) << "the bill " << qPrintable(id) << " was settled " << settleCount(id) << " times";
    }

    void runSeed(quint32 seed, int steps)
    {
        SCOPED_TRACE(qPrintable(QStringLiteral("chaos seed %1").arg(seed)));
        rng.seed(seed);
        for (int s = 0; s < steps; ++s) {
            if (s % 5 == 0) {
                fault = static_cast<Fault>(roll(5));
                offlineTill = roll(2);
                note(QStringLiteral("fault %1 (till %2 offline)").arg(QString::fromLatin1(faultName(fault))).arg(offlineTill));
            }
            const int t = roll(2);
            if (!till(t).online() && roll(3) == 0)
                await(till(t).tick());
            step(t);
            if (s % 6 == 5)
                voidBehindRefusal(t);
            if (HasFatalFailure())
                return;
        }
        drain();
        check();
        if (!HasFatalFailure())
            payAll();
        if (qEnvironmentVariableIsSet("T1_CHAOS_VERBOSE")) {
            int shared = 0;
            for (const auto& [id, tills] : touched)
                shared += tills.size() > 1 ? 1 : 0;
            std::printf("seed %u: refuse %d, 5xx %d, apply-drop %d, offline %d; %d orders on both tills, %d merges, "
                        "%d bills paid, %d second payments refused\n",
                        seed, faultsShown[Fault::refuse], faultsShown[Fault::fail], faultsShown[Fault::applyThenDrop],
                        faultsShown[Fault::offline], shared, static_cast<int>(merged.size()),
                        static_cast<int>(paidBills.size()), secondRefused);
        }
        if (HasFailure())
            ADD_FAILURE() << "replay with chaos seed " << seed << ", last fault " << faultName(fault) << "\n"
                          << qPrintable(journal.join(QLatin1Char('\n')));
    }

    std::unique_ptr<SecondTill> second;
    QMap<QString, QString> tills; // device token -> device code
    QStringList codes;
    QRandomGenerator rng;
    Fault fault = Fault::none;
    int offlineTill = 0;
    // What happened, printed when the run fails.
    QStringList journal;
    std::map<Fault, int> faultsShown;

    std::map<QString, std::vector<Added>> model;
    struct Void {
        QString localId;
        int till;
        QString key;
        std::optional<QString> id;
    };
    std::vector<Void> voids;
    std::map<QString, std::vector<std::pair<int, QString>>> moves;
    std::map<QString, std::set<int>> touched;
    std::vector<std::pair<QString, QString>> merged;
    struct LostMerge {
        int till;
        QString into;
        QString from;
    };
    std::vector<LostMerge> lostMerges;
    QSet<QString> cancelled;
    // The back-office ids of the bills paid at the end of the day.
    std::vector<QString> paidBills;
    int secondRefused = 0;
};

class RestaurantChaosSeeds : public RestaurantChaosTest, public ::testing::WithParamInterface<quint32> {};

TEST_P(RestaurantChaosSeeds, TheBackOfficeEndsWithWhatTheTillsDid)
{
    runSeed(GetParam(), 60);
    // The seeds are chosen so that each run also loses answers to writes the
    // back office applied.
    EXPECT_GT(faultsShown[Fault::applyThenDrop], 0) << "seed " << GetParam() << " lost no answer";
}

// T1_CHAOS_SEED=<n> replays one seed (and T1_CHAOS_STEPS more steps).
TEST_F(RestaurantChaosTest, TheSeedGivenReplays)
{
    if (!qEnvironmentVariableIsSet("T1_CHAOS_SEED"))
        GTEST_SKIP() << "no seed given";
    const int steps = qEnvironmentVariableIsSet("T1_CHAOS_STEPS") ? qEnvironmentVariableIntValue("T1_CHAOS_STEPS") : 60;
    runSeed(static_cast<quint32>(qEnvironmentVariableIntValue("T1_CHAOS_SEED")), steps);
}

INSTANTIATE_TEST_SUITE_P(Seeds, RestaurantChaosSeeds, ::testing::Values(1u, 7u, 20u, 23u));

} // namespace
} // namespace pos::test
