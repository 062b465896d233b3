#include "restaurant_fixture.h"

#include "fake_back_office/fake_restaurant_pricing.h"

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

class RestaurantOutboxKeptTest : public RestaurantFixture {
protected:
    void SetUp() override
    {
        RestaurantFixture::SetUp();
        pairDemo();
        signIn();
    }
    int settles() { return int(office.state().restaurant.log.filter(QStringLiteral("settle ")).size()); }
    // The back office's orders made for this local id.
    QStringList madeFor(const QString& localId)
    {
        QStringList out;
        for (const QString& id : office.state().restaurant.orderIds) {
            if (office.state().restaurant.orders[id].value("localId", "") == localId.toStdString())
                out << id;
        }
        return out;
    }
};

// An operation whose order this till can no longer read (its stored record
// is damaged) is not finished: it stays queued as a failed operation staff
// see, and a settle among them keeps its sale's number when dismissed.
TEST_F(RestaurantOutboxKeptTest, AnOperationWhoseOrderDoesNotReadStaysAsAFailedOperation)
{
    struct Case {
        const char* kind;
        Json payload;
        const char* backOfficeLog; // what the back office must not have been asked
    };
    const Case cases[] = {
        {"settle", {{"localNumber", "S-17"}}, "settle "},
        {"cancel", {{"reason", "guest left"}}, "cancel "},
        {"void", {{"key", "k1"}, {"reason", "wrong dish"}}, ""},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const QString localId = QStringLiteral("L-%1").arg(++n);
        const QString serverId = QStringLiteral("o-kept-%1").arg(n);
        office.state().restaurant.orders[serverId] = Json{{"id", serverId.toStdString()},
                                                          {"localId", localId.toStdString()},
                                                          {"status", "fired"},
                                                          {"items", Json::array({Json{{"id", "i-1"}, {"status", "fired"}}})}};
        office.state().restaurant.orderIds << serverId;
        // The record of the order does not read; its operation does.
        const Json damaged{{"localId", localId.toStdString()}, {"id", serverId.toStdString()}, {"items", "lost"}};
        const Json queued{{"id", "op-" + std::to_string(n)}, {"kind", c.kind}, {"orderLocalId", localId.toStdString()},
                          {"userId", "u-cashier"}, {"payload", c.payload}, {"attempts", 0}};
        store->setKv(QStringLiteral("rest.orders"), qstr(Json::array({damaged}).dump()));
        store->setKv(QStringLiteral("rest.queue"), qstr(Json::array({queued}).dump()));
        const int settledBefore = settles();
        const qsizetype logBefore = office.state().restaurant.log.size();

        restart();
        signIn();
        await(rest->start());
        await(rest->flush());
        EXPECT_FALSE(rest->byLocal(localId));
        ASSERT_EQ(rest->queue().size(), 1u);
        const std::vector<OrderOp> failed = rest->failedOps();
        ASSERT_EQ(failed.size(), 1u);
        EXPECT_EQ(failed[0].kind, QString::fromLatin1(c.kind));
        ASSERT_TRUE(failed[0].error);
        EXPECT_EQ(rows::textAt(*failed[0].error, "code"), u"pos.order_unreadable");
        EXPECT_FALSE(rows::textAt(*failed[0].error, "messageAr").isEmpty());
        const QString en = rows::textAt(*failed[0].error, "messageEn");
        EXPECT_TRUE(en.contains(QStringLiteral("could not be read"))) << qPrintable(en);
        if (std::string_view(c.kind) == "settle") {
            EXPECT_TRUE(en.contains(QStringLiteral("S-17"))) << qPrintable(en);
        }
        // Nothing reached the back office, which still holds the order open.
        EXPECT_EQ(settles(), settledBefore);
        if (*c.backOfficeLog) {
            EXPECT_TRUE(office.state().restaurant.log.mid(logBefore).filter(QString::fromLatin1(c.backOfficeLog)).isEmpty());
        }
        EXPECT_EQ(office.state().restaurant.orders[serverId].value("status", ""), "fired");

        // It is still there after another start, until staff dismiss it.
        restart();
        signIn();
        await(rest->start());
        await(rest->flush());
        ASSERT_EQ(rest->failedOps().size(), 1u);
        rest->dropOp(rest->failedOps()[0].id);
        EXPECT_TRUE(rest->queue().empty());
        if (std::string_view(c.kind) == "settle") {
            const std::optional<Json> marks = stored("rest.unsettled");
            ASSERT_TRUE(marks && marks->is_array() && !marks->empty());
            EXPECT_EQ(rows::textAt(marks->back(), "localNumber"), u"S-17");
        }
    }
}

// A create whose answer was lost, for an order the back office has closed
// since (paid on another device), is not made a second time behind staff's
// back: it waits as a failed operation that says the order may already be
// there, and staff send it again or dismiss it.
TEST_F(RestaurantOutboxKeptTest, ALostCreateWhoseOrderClosedElsewhereWaitsForStaff)
{
    struct Case {
        const char* action;
        int ordersAfter;
    };
    const Case cases[] = {{"send again", 2}, {"dismiss", 1}};
    await(rest->start());
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        const QString localId = QStringLiteral("A-%1").arg(++n);
        rest->put(order(localId, {item(QStringLiteral("a1"), QStringLiteral("p1"))}));
        rest->op(QStringLiteral("create"), localId, Json{{"keys", keys({"a1"})}});
        office.state().restaurant.createAnswersLost = 1;
        await(rest->flush());
        EXPECT_FALSE(controller->online());
        ASSERT_EQ(madeFor(localId).size(), 1);
        EXPECT_FALSE(rest->byLocal(localId)->id);
        // Paid on another device meanwhile: no longer among the open orders.
        ASSERT_TRUE(payOrderElsewhere(office, madeFor(localId)[0]));

        backOnline();
        await(rest->flush());
        ASSERT_EQ(madeFor(localId).size(), 1) << "made a second time";
        ASSERT_EQ(rest->queue().size(), 1u);
        const std::vector<OrderOp> failed = rest->failedOps();
        ASSERT_EQ(failed.size(), 1u);
        EXPECT_EQ(failed[0].kind, u"create");
        ASSERT_TRUE(failed[0].error);
        EXPECT_EQ(rows::textAt(*failed[0].error, "code"), u"pos.order_maybe_sent");
        EXPECT_FALSE(rows::textAt(*failed[0].error, "messageAr").isEmpty());
        EXPECT_TRUE(rows::textAt(*failed[0].error, "messageEn").contains(QStringLiteral("may already be")));
        // Later flushes leave it to staff.
        await(rest->flush());
        EXPECT_EQ(madeFor(localId).size(), 1);
        // Stored so: it is there after a restart too.
        const std::optional<Json> queue = stored("rest.queue");
        ASSERT_TRUE(queue && queue->size() == 1);
        EXPECT_EQ(rows::textAt(rows::field(queue->at(0), "error"), "code"), u"pos.order_maybe_sent");

        if (std::string_view(c.action) == "send again")
            await(rest->retryOp(rest->failedOps()[0].id));
        else
            rest->dropOp(rest->failedOps()[0].id);
        EXPECT_TRUE(rest->queue().empty());
        EXPECT_EQ(madeFor(localId).size(), c.ordersAfter);
        if (c.ordersAfter == 2) {
            EXPECT_EQ(rest->byLocal(localId)->id.value_or(QString()), madeFor(localId)[1]);
        }
    }
}

// A server fault of the back office's own says the order was not made, and
// the create goes again by itself; a gateway's time-out or bad gateway says
// nothing of what stood behind it: the order may have been made (and paid
// elsewhere since), so the create waits for staff.
TEST_F(RestaurantOutboxKeptTest, ACreateAnsweredByAGatewayFaultIsNotMadeAgainByItself)
{
    struct Case {
        int status;
        bool madeBehind; // the back office made the order before the fault
        const char* failedCode; // empty: sent again and made once
    };
    const Case cases[] = {{503, false, ""}, {502, true, "pos.order_maybe_sent"}, {504, true, "pos.order_maybe_sent"}};
    await(rest->start());
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        const QString localId = QStringLiteral("G-%1").arg(++n);
        rest->put(order(localId, {item(QStringLiteral("g1"), QStringLiteral("p1"))}));
        rest->op(QStringLiteral("create"), localId, Json{{"keys", keys({"g1"})}});
        bool faulted = false;
        office.setLever([&](FakeRequest& request, const std::function<FakeReply()>& route) {
            if (faulted || request.method != "POST" || request.path != u"/v1/orders")
                return route();
            faulted = true;
            if (c.madeBehind)
                route();
            return FakeReply::error(c.status, QStringLiteral("server.fault"));
        });
        await(rest->flush());
        office.setLever({});
        ASSERT_TRUE(faulted);
        if (c.madeBehind) {
            ASSERT_EQ(madeFor(localId).size(), 1);
            ASSERT_TRUE(payOrderElsewhere(office, madeFor(localId)[0]));
        }
        backOnline();
        await(rest->flush());
        await(rest->flush());
        EXPECT_EQ(madeFor(localId).size(), 1) << "made a second time, or never";
        if (std::string_view(c.failedCode).empty()) {
            EXPECT_TRUE(rest->failedOps().empty());
            EXPECT_TRUE(rest->queue().empty());
        } else {
            const std::vector<OrderOp> failed = rest->failedOps();
            ASSERT_EQ(failed.size(), 1u);
            ASSERT_TRUE(failed[0].error);
            EXPECT_EQ(rows::textAt(*failed[0].error, "code"), QString::fromLatin1(c.failedCode));
            rest->dropOp(failed[0].id);
        }
    }
}

} // namespace
} // namespace pos::test
