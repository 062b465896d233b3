#pragma once

#include "fake_back_office/fake_back_office_state.h"
#include "fake_back_office/fake_reply.h"
#include "fake_back_office/fake_request.h"

#include <QList>
#include <QObject>
#include <QUrl>

#include <functional>
#include <optional>

namespace pos::test {

class FakeHttpServer;
class FakeLiveLink;

// An in-memory back office behind real HTTP on 127.0.0.1, in the manner of a
// fake peer: it keeps state (state()), answers the paths that routes install,
// records every request, and has levers for faults:
//
//   FakeBackOffice office;             // listening on a free port
//   office.script("/v1/me", FakeReply::error(401, "auth.expired"));
//   office.script("/v1/time", FakeReply::hanging());
//   ... run the client against office.baseUrl() ...
//   EXPECT_EQ(office.requests().size(), 1);
//
// A scripted reply wins over the route; scriptOnce() answers one request only.
// Qt resends a read once when its connection drops before any answer, so
// script a drop of a GET with script(), not scriptOnce().
// Unknown paths get 404 with the code "not_found".
class FakeBackOffice : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<FakeReply(FakeRequest&)>;

    // Listens at once (port 0: a free port) and installs the account and
    // device routes. Check listening() when a fixed port is asked for.
    explicit FakeBackOffice(quint16 port = 0, QObject* parent = nullptr);
    ~FakeBackOffice() override;

    bool listening() const;
    // A back office that is down: every connection is refused (nothing of
    // a request reaches it) until refuseConnections(false), which listens
    // again on the same port.
    void refuseConnections(bool refuse);
    quint16 port() const;
    QUrl baseUrl() const;

    FakeBackOfficeState& state() { return m_state; }
    // The live link's WebSocket at "/v1/ws" (fake_live_link.h).
    FakeLiveLink& live() { return *m_live; }
    // Publishes the kitchen events held back (state().restaurant.kitchenEvents
    // held), in order; the number published.
    int releaseKitchenEvents();

    // Adds or replaces a route. Segments written ":name" match any one
    // segment and land in FakeRequest::params.
    void route(const QByteArray& method, const QString& pattern, Handler handler);

    // Faults and special answers by path (any method), until cleared or
    // scripted anew.
    void script(const QString& path, const FakeReply& reply);
    void scriptOnce(const QString& path, const FakeReply& reply);
    void clearScripts();
    // Drops every connection a hanging reply holds, and turns the hanging
    // scripts into drops: the client sees the network give up at the moment
    // the test chooses, not when its own time limit passes (a wall-clock
    // timer a loaded machine can reach before the test has looked). The
    // number of connections dropped.
    int dropHanging();
    // The next request to `path` (any method) is answered as it would be,
    // the answer made from the state of that moment, but kept back until
    // releaseHeld(): an answer that comes late, after other requests have
    // changed the state. releaseHeld() gives the number of answers sent.
    void holdNext(const QString& path) { m_holdNext.append(path); }
    int releaseHeld();

    // A fault that depends on the request: sees every request no script
    // answers and answers it, calling `route` (at most once) when the
    // back office is to apply it. None: the routes answer.
    using Lever = std::function<FakeReply(FakeRequest& request, const std::function<FakeReply()>& route)>;
    void setLever(Lever lever) { m_lever = std::move(lever); }
    // Answers lost on the way back: the next `times` requests that `which`
    // picks are applied (through the lever and the routes, as any other),
    // then their connection closes without a byte of answer, or after bytes
    // that are no HTTP answer. Whatever the client sends again afterwards
    // is a request of its own and applied again, as by a back office that
    // does not recognise repeats.
    enum class Loss { closed, notHttp };
    void loseAnswers(std::function<bool(const FakeRequest&)> which, int times = 1, Loss loss = Loss::closed);

    QList<FakeRequest> requests() const { return m_requests; }
    QList<FakeRequest> requestsTo(const QString& path) const;
    // The last request; an empty one when none came.
    FakeRequest lastRequest() const;
    void clearRequests() { m_requests.clear(); }

signals:
    void requestReceived(const QString& path);

private:
    struct Route {
        QByteArray method;
        QStringList segments;
        Handler handler;
    };
    struct Script {
        QString path;
        FakeReply reply;
        bool once;
    };

    FakeReply handle(FakeRequest& request);
    FakeReply answered(FakeRequest& request);
    FakeReply routed(FakeRequest& request);

    FakeBackOfficeState m_state;
    FakeHttpServer* m_server;
    FakeLiveLink* m_live;
    QList<Route> m_routes;
    QList<Script> m_scripts;
    QList<FakeRequest> m_requests;
    Lever m_lever;
    quint16 m_port = 0;
    struct LostAnswers {
        std::function<bool(const FakeRequest&)> which;
        int times;
        Loss loss;
    };
    QList<LostAnswers> m_lost;
    QStringList m_holdNext;
};

// The paths of the account session, of the device API and of e-invoicing
// onboarding.
void installAccountRoutes(FakeBackOffice& office);
void installDeviceRoutes(FakeBackOffice& office);
void installTillRoutes(FakeBackOffice& office);
// Catalog pull, outbox push and the sold-document look-up.
void installSyncRoutes(FakeBackOffice& office);
void installEInvoiceRoutes(FakeBackOffice& office);
void installPosDocRoutes(FakeBackOffice& office);
// GET /v1/pos/bookings/today and /staff, POST /v1/pos/bookings/:id/check-in,
// /assign and /complete (state().bookings); an applied sale whose line
// carries a booking id completes that booking.
void installBookingRoutes(FakeBackOffice& office);
// Counter products, quotes, shifts and reports, punches, cards, stored value.
void installTillOpsRoutes(FakeBackOffice& office);
// Branches, devices and pairing codes for an account; the account's own PIN.
void installAccountPairRoutes(FakeBackOffice& office);
// Restaurant orders and their items, the setup, delivery-app orders, the
// ready board and kitchen tickets.
void installRestaurantRoutes(FakeBackOffice& office);
// The kitchen tickets of items just fired (fake_kitchen_events.cpp): made,
// listed in their feeds and published or held by the kitchenEvents lever.
void publishKitchenTickets(FakeBackOffice& office, const QString& branchId, const nlohmann::ordered_json& order,
                           const std::vector<nlohmann::ordered_json>& fired);
// The order is on this table now (none: on no table, as once it is closed):
// the setups' tables name it as their current order, or no longer do
// (fake_restaurant_routes.cpp).
void seatOrder(FakeRestaurantState& r, const QString& orderId, const nlohmann::ordered_json& tableId);

} // namespace pos::test
