/*
 * Answers each request through layers that run in a fixed order. handle() logs the request and
 * decides whether the answer is held, answered() looks for a script, then asks the lever or the
 * routes and may throw the result away as lost, and routed() matches the path against the
 * installed patterns. The route handlers work on one shared m_state, while tests read back the
 * m_requests log. Logging has to come first, because routed() later writes the matched params into
 * the last logged request.
 */
#include "fake_back_office/fake_back_office.h"

#include "fake_back_office/fake_customer_state.h"

#include "fake_back_office/fake_http_server.h"
#include "fake_back_office/fake_live_link.h"

#include <QUrl>

namespace pos::test {

FakeBackOffice::FakeBackOffice(quint16 port, QObject* parent)
    : QObject(parent)
    , m_server(new FakeHttpServer([this](FakeRequest& request) { return handle(request); }, this))
{
    m_server->listen(port);
    m_live = new FakeLiveLink(m_state, this);
    m_server->setUpgrade([this](QTcpSocket* socket, const QByteArray& head) { m_live->take(socket, head); });
    installAccountRoutes(*this);
    installDeviceRoutes(*this);
    installTillRoutes(*this);
    installSyncRoutes(*this);
    installEInvoiceRoutes(*this);
    installPosDocRoutes(*this);
    installTillOpsRoutes(*this);
    installAccountPairRoutes(*this);
    installRestaurantRoutes(*this);
    installCustomerRoutes(*this);
    installBookingRoutes(*this);
}

FakeBackOffice::~FakeBackOffice() = default;

bool FakeBackOffice::listening() const
{
    return m_server->port() != 0;
}

void FakeBackOffice::refuseConnections(bool refuse)
{
    if (refuse) {
        // The server's port reads 0 once it has stopped, so it is kept here for listening again.
        // The test stops a second refusal from overwriting it with 0.
        if (m_server->port() != 0)
            m_port = m_server->port();
        m_server->stopListening();
    } else if (m_server->port() == 0) {
        m_server->listen(m_port);
    }
}

quint16 FakeBackOffice::port() const
{
    if (m_server->port() == 0)
        return m_port;
    return m_server->port();
}

QUrl FakeBackOffice::baseUrl() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port()));
}

void FakeBackOffice::route(const QByteArray& method, const QString& pattern, Handler handler)
{
    const QStringList segments = pattern.split(QLatin1Char('/'));
    for (Route& existing : m_routes) {
        // Patterns are compared as written: "/x/:id" and "/x/:name" count as two routes, and
        // routed() then takes the one installed first.
        if (existing.method == method && existing.segments == segments) {
            existing.handler = std::move(handler);
            return;
        }
    }
    m_routes.append({method, segments, std::move(handler)});
}

void FakeBackOffice::script(const QString& path, const FakeReply& reply)
{
    for (Script& s : m_scripts) {
        if (!s.once && s.path == path) {
            s.reply = reply;
            return;
        }
    }
    m_scripts.append({path, reply, false});
}

void FakeBackOffice::scriptOnce(const QString& path, const FakeReply& reply)
{
    // Appended without replacing, so two one-shot replies for a path are used up in the order they
    // were scripted.
    m_scripts.append({path, reply, true});
}

void FakeBackOffice::clearScripts()
{
    m_scripts.clear();
}

int FakeBackOffice::dropHanging()
{
    // Qt sends a request again once when its connection drops before any
    // answer: that one is dropped too.
    for (Script& script : m_scripts) {
        // Done before the server drops the connections, so a request sent again already finds the
        // drop.
        if (script.reply.hang) {
            script.reply.hang = false;
            script.reply.drop = true;
        }
    }
    return m_server->dropHanging();
}

int FakeBackOffice::releaseHeld()
{
    return m_server->releaseHeld();
}

QList<FakeRequest> FakeBackOffice::requestsTo(const QString& path) const
{
    QList<FakeRequest> out;
    for (const FakeRequest& request : m_requests) {
        if (request.path == path)
            out.append(request);
    }
    return out;
}

FakeRequest FakeBackOffice::lastRequest() const
{
    return m_requests.isEmpty() ? FakeRequest() : m_requests.last();
}

FakeReply FakeBackOffice::handle(FakeRequest& request)
{
    m_requests.append(request);
    emit requestReceived(request.path);
    if (m_holdNext.removeOne(request.path)) {
        FakeReply reply = answered(request);
        reply.held = true;
        return reply;
    }
    return answered(request);
}

FakeReply FakeBackOffice::answered(FakeRequest& request)
{
    // A one-shot script is used before a standing one of the same path.
    for (qsizetype i = 0; i < m_scripts.size(); ++i) {
        if (m_scripts[i].once && m_scripts[i].path == request.path) {
            FakeReply reply = m_scripts[i].reply;
            m_scripts.removeAt(i);
            return reply;
        }
    }
    for (const Script& s : m_scripts) {
        if (s.path == request.path)
            return s.reply;
    }

    // Reached only when no script matched, so a scripted answer changes no back-office state and
    // uses up no loss. The lambda refers to this request and must not be kept by the lever beyond
    // the call.
    FakeReply reply = m_lever ? m_lever(request, [this, &request] { return routed(request); }) : routed(request);
    for (qsizetype i = 0; i < m_lost.size(); ++i) {
        if (m_lost[i].times <= 0 || !m_lost[i].which(request))
            continue;
        const Loss loss = m_lost[i].loss;
        // With times 2 the first loss leaves 1 and the second reaches 0 and removes the entry,
        // which is why loss is copied beforehand.
        if (--m_lost[i].times == 0)
            m_lost.removeAt(i);
        return loss == Loss::notHttp ? FakeReply::notHttp() : FakeReply::dropped();
    }
    return reply;
}

void FakeBackOffice::loseAnswers(std::function<bool(const FakeRequest&)> which, int times, Loss loss)
{
    m_lost.append({std::move(which), times, loss});
}

FakeReply FakeBackOffice::routed(FakeRequest& request)
{
    // Split as sent, then decoded: an id holding an encoded "/" stays one
    // segment, as a real server routes it.
    QStringList segments;
    if (request.rawPath.isEmpty()) {
        segments = request.path.split(QLatin1Char('/'));
    } else {
        // "/v1/pos/devices/a%2Fb/pairing-code" gives six segments with "a/b" as the fifth;
        // splitting the decoded path would give seven and miss the route.
        for (const QByteArray& part : request.rawPath.split('/'))
            segments.append(QUrl::fromPercentEncoding(part));
    }
    for (const Route& r : m_routes) {
        if (r.method != request.method || r.segments.size() != segments.size())
            continue;
        QMap<QString, QString> params;
        bool match = true;
        for (qsizetype i = 0; i < segments.size() && match; ++i) {
            // An empty segment does not fill a parameter: it is compared with ":id" as text and
            // fails.
            if (r.segments[i].startsWith(QLatin1Char(':')) && !segments[i].isEmpty())
                params.insert(r.segments[i].mid(1), segments[i]);
            else
                match = r.segments[i] == segments[i];
        }
        if (!match)
            continue;
        request.params = params;
        // The log holds a copy made before matching, so the params are written there too for tests
        // to read.
        m_requests.last().params = params;
        return r.handler(request);
    }
    // Also the answer for a known path asked with a method it has no route for.
    return FakeReply::error(404, QStringLiteral("not_found"), QStringLiteral("المسار غير موجود."),
                            QStringLiteral("No such path."));
}

} // namespace pos::test
