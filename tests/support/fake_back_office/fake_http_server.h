#pragma once

#include "fake_back_office/fake_reply.h"
#include "fake_back_office/fake_request.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

class QTcpServer;
class QTcpSocket;

namespace pos::test {

// A small HTTP/1.1 server on 127.0.0.1: reads one request per connection
// (Content-Length bodies), asks the handler for the reply and carries out its
// delay, drop, hang or trickle. Every answer closes the connection.
class FakeHttpServer : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<FakeReply(FakeRequest&)>;
    // Takes over a connection that asks for a WebSocket upgrade; its request
    // head is still unread on the socket.
    using Upgrade = std::function<void(QTcpSocket*, const QByteArray& head)>;

    explicit FakeHttpServer(Handler handler, QObject* parent = nullptr);
    ~FakeHttpServer() override;

    // Listens on 127.0.0.1; port 0 picks a free one.
    bool listen(quint16 port = 0);
    quint16 port() const;
    // Stops taking connections (they are refused) until listen() again;
    // connections already taken go on.
    void stopListening();
    void setUpgrade(Upgrade upgrade) { m_upgrade = std::move(upgrade); }
    // Closes every connection a hanging reply left unanswered, as a network
    // that gives up does; the number closed.
    int dropHanging();
    // Sends the held answers, in the order they were made; the number sent.
    int releaseHeld();

private:
    void onNewConnection();
    void onReadyRead(QTcpSocket* socket);
    void answer(QTcpSocket* socket, const FakeReply& reply);

    Handler m_handler;
    Upgrade m_upgrade;
    QTcpServer* m_server;
    int m_nextRequestId = 1;
    QList<QPointer<QTcpSocket>> m_hanging;
    QList<QPair<QPointer<QTcpSocket>, FakeReply>> m_held;
};

} // namespace pos::test
