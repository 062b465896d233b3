/*
 * Decides what becomes of a WebSocket upgrade request and sends JSON messages to the devices it
 * let in. take() refuses the socket, leaves it hanging or passes it to the WebSocket server. The
 * handshake finishes through a signal, so take() stores the device, branch and topics under the
 * client's port, and onNewSocket() moves them to the open socket. ended() is emitted when an
 * accepted or hanging connection closes, not for a refused one.
 */
#include "fake_back_office/fake_live_link.h"

#include "fake_back_office/fake_back_office_state.h"

#include <QTcpSocket>
#include <QUrl>
#include <QUrlQuery>
#include <QWebSocket>
#include <QWebSocketServer>

namespace pos::test {
namespace {

void refuse(QTcpSocket* socket, const QByteArray& status)
{
    socket->write("HTTP/1.1 " + status + "\r\ncontent-length: 0\r\nconnection: close\r\n\r\n");
    socket->disconnectFromHost();
    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
}

} // namespace

FakeLiveLink::FakeLiveLink(FakeBackOfficeState& state, QObject* parent)
    : QObject(parent)
    , m_state(state)
    , m_server(new QWebSocketServer(QStringLiteral("fake-back-office"), QWebSocketServer::NonSecureMode, this))
{
    connect(m_server, &QWebSocketServer::newConnection, this, &FakeLiveLink::onNewSocket);
}

FakeLiveLink::~FakeLiveLink()
{
    // Cuts the disconnect lambdas while the lists they change still exist.
    for (QWebSocket* socket : m_sockets)
        socket->disconnect(this);
    for (QTcpSocket* socket : m_hanging)
        socket->disconnect(this);
}

void FakeLiveLink::take(QTcpSocket* socket, const QByteArray& head)
{
    emit attempted();
    const QByteArray target = head.left(head.indexOf('\n')).trimmed().split(' ').value(1);
    const QUrl url(QString::fromUtf8(target));
    if (url.path() != u"/v1/ws") {
        refuse(socket, "404 Not Found");
        return;
    }
    // Kept encoded until the items are split, so an encoded "&" inside a value does not start a
    // new item.
    const QUrlQuery query(url.query(QUrl::FullyEncoded));
    const QString token = query.queryItemValue(QStringLiteral("device"), QUrl::FullyDecoded);
    const FakeDevice* device = m_state.deviceByToken(token);
    // Unknown and inactive devices get the same answer and both count as refused; a wrong path
    // does not count.
    if (!device || !device->active) {
        ++refused;
        refuse(socket, "401 Unauthorized");
        return;
    }
    // Comes after the token check, so only an active device's request is left hanging.
    if (hang) {
        m_hanging.append(socket);
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_hanging.removeAll(socket);
            socket->deleteLater();
            emit ended();
        });
        return;
    }
    const QString topics = query.queryItemValue(QStringLiteral("topics"), QUrl::FullyDecoded);
    // Splitting an empty string would give one empty topic instead of none.
    m_pendingTopics = topics.isEmpty() ? QStringList() : topics.split(QLatin1Char(','));
    // Must be stored before handleConnection(), because onNewSocket() looks the peer up by this
    // port.
    m_pendingPeers.insert(socket->peerPort(), Peer{device->deviceId, device->branchId, m_pendingTopics});
    m_server->handleConnection(socket);
}

void FakeLiveLink::onNewSocket()
{
    while (QWebSocket* socket = m_server->nextPendingConnection()) {
        socket->setParent(this);
        m_sockets.append(socket);
        topicsSeen.append(m_pendingTopics);
        m_peers.insert(socket, m_pendingPeers.take(socket->peerPort()));
        connect(socket, &QWebSocket::disconnected, this, [this, socket] {
            m_sockets.removeAll(socket);
            m_peers.remove(socket);
            socket->deleteLater();
            emit ended();
        });
        // Sent before accepted(), so it precedes anything a slot on that signal pushes.
        if (hello)
            socket->sendTextMessage(QStringLiteral("{\"type\":\"hello\"}"));
        emit accepted();
    }
}

void FakeLiveLink::push(const QString& type, const nlohmann::ordered_json& data)
{
    const nlohmann::ordered_json message{{"type", type.toStdString()}, {"data", data}};
    sendText(QString::fromStdString(message.dump()));
}

void FakeLiveLink::sendText(const QString& text)
{
    // Goes to every open socket, whatever topics it asked for.
    for (QWebSocket* socket : m_sockets)
        socket->sendTextMessage(text);
}

void FakeLiveLink::pushToBranch(const QString& branchId, const QString& fromDeviceId, const QString& type,
                                const nlohmann::ordered_json& data)
{
    const nlohmann::ordered_json message{{"type", type.toStdString()}, {"data", data}};
    const QString text = QString::fromStdString(message.dump());
    for (QWebSocket* socket : m_sockets) {
        const Peer peer = m_peers.value(socket);
        // Skips the sending device, other branches, and devices that did not subscribe to their
        // own topic: "d2" needs "orders:d2".
        if (peer.deviceId.isEmpty() || peer.deviceId == fromDeviceId || peer.branchId != branchId
            || !peer.topics.contains(QStringLiteral("orders:") + peer.deviceId))
            continue;
        socket->sendTextMessage(text);
        branchPushes.append(type + QLatin1Char(' ') + peer.deviceId);
    }
}

void FakeLiveLink::drop()
{
    // Loops over copies, since abort() can run the disconnect lambdas, which remove entries from
    // these lists.
    for (QWebSocket* socket : QList<QWebSocket*>(m_sockets))
        socket->abort();
    for (QTcpSocket* socket : QList<QTcpSocket*>(m_hanging))
        socket->abort();
}

} // namespace pos::test
