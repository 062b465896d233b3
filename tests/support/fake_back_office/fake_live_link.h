#pragma once

#include <nlohmann/json.hpp>

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class QTcpSocket;
class QWebSocket;
class QWebSocketServer;

namespace pos::test {

struct FakeBackOfficeState;

// The back office's live link at "/v1/ws?device=<token>&topics=<a,b>": a
// device whose token the back office knows is upgraded to a WebSocket and
// greeted with {"type": "hello"}; any other request is refused with 401.
// Tests push events to every open connection and pull levers:
//
//   office.live().push("order.ready", {{"id", "o-1"}});
//   office.live().hello = false;     // new connections are never greeted
//   office.live().hang = true;       // attempts get no handshake answer
//   office.live().drop();            // every connection ends at once
class FakeLiveLink : public QObject {
    Q_OBJECT
public:
    FakeLiveLink(FakeBackOfficeState& state, QObject* parent = nullptr);
    ~FakeLiveLink() override;

    // Takes a connection whose request head (up to the blank line, unread)
    // asks for a WebSocket upgrade.
    void take(QTcpSocket* socket, const QByteArray& head);

    // {"type", "data"} to every open connection.
    void push(const QString& type, const nlohmann::ordered_json& data = nlohmann::ordered_json::object());
    // Any text as one message, to every open connection.
    void sendText(const QString& text);
    // {"type", "data"} as the back office tells a branch of a change one of
    // its devices made: to every other device of the branch that follows
    // its order events (topic "orders:<its device id>").
    void pushToBranch(const QString& branchId, const QString& fromDeviceId, const QString& type,
                      const nlohmann::ordered_json& data);
    // Messages sent by pushToBranch, as "<type> <device id>".
    QStringList branchPushes;
    void drop();

    // Open WebSocket connections.
    int openCount() const { return static_cast<int>(m_sockets.size()); }
    // Attempts held without an answer (hang) that are still connected.
    int hangingCount() const { return static_cast<int>(m_hanging.size()); }
    // The topics of each accepted connection, in order.
    QList<QStringList> topicsSeen;
    // Upgrade requests refused for their token.
    int refused = 0;

    bool hello = true;
    bool hang = false;

signals:
    void accepted();
    void ended();
    void attempted();

private:
    void onNewSocket();

    FakeBackOfficeState& m_state;
    QWebSocketServer* m_server;
    // Who is on a connection: its device, branch and topics.
    struct Peer {
        QString deviceId;
        QString branchId;
        QStringList topics;
    };

    QList<QWebSocket*> m_sockets;
    QList<QTcpSocket*> m_hanging;
    QStringList m_pendingTopics;
    // Upgrades under way, by the peer's port, until their socket is taken.
    QHash<quint16, Peer> m_pendingPeers;
    QHash<QWebSocket*, Peer> m_peers;
};

} // namespace pos::test
