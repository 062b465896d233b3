#pragma once

#include "hardware/display_hub.h"

#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

class QTcpServer;
class QTcpSocket;
class QTimer;
class QWebSocket;
class QWebSocketServer;

namespace pos {

// The customer-display hub on the till: an HTTP and WebSocket server (port
// 8765 by default). A display is served only after it proves the pairing
// code shown on the till, in its hello frame ({"t": "hello", "code", ...})
// or, for a plain HTTP request, in the "x-t1-display-code" header. A pay
// result is passed on only from a display that was sent that pay request,
// once per request.
class DisplayHubServer : public DisplayHub {
    Q_OBJECT
public:
    struct Options {
        QHostAddress bindAddress = QHostAddress(QHostAddress::AnyIPv4);
        quint16 port = 8765;       // 0 picks a free port (tests)
        QString pairingCode;       // empty: no display can pair
        int helloTimeoutMs = 10000; // an unpaired socket is closed after this
    };

    static constexpr int kCodeInvalidCloseCode = 4401;

    explicit DisplayHubServer(Options options, QObject* parent = nullptr);
    ~DisplayHubServer() override;

    bool running() const override;
    QCoro::Task<void> start() override;
    QCoro::Task<void> stop() override;
    void publish(const Json& state) override;
    bool terminalReady() const override;

    int clients() const override;
    QString pairingCode() const override { return m_options.pairingCode; }
    // The port the server listens on (the chosen one when 0 was asked).
    quint16 serverPort() const;
    QString lastState() const { return m_lastState; }
    // A new code takes effect for the next hello; paired displays stay.
    void setPairingCode(const QString& code);

    // Six random digits for a new pairing.
    static QString newPairingCode();
    // This machine's addresses, interface by interface, without loopback and
    // link-local ones; IPv4 and IPv6.
    static QStringList localAddresses();

private:
    struct Client {
        std::unique_ptr<QWebSocket> socket;
        bool paired = false;
        std::optional<Json> hello;
        QTimer* helloTimer = nullptr;
    };

    void onNewConnection();
    void onRequestBytes(QTcpSocket* socket);
    void answerPlainRequest(QTcpSocket* socket, const QByteArray& head);
    void onNewSocket();
    void onMessage(QWebSocket* socket, const QString& text);
    void refuse(Client& client);
    void dropClient(QWebSocket* socket);
    Client* clientOf(QWebSocket* socket);
    bool codeMatches(const QString& code) const;
    bool peerThrottled(const QHostAddress& peer);
    void rememberPayRequest(const Json& state);
    void sendText(Client& client, const QString& text);

    Options m_options;
    std::unique_ptr<QTcpServer> m_server;
    std::unique_ptr<QWebSocketServer> m_upgrader;
    std::vector<std::unique_ptr<Client>> m_clients;
    QString m_lastState = QStringLiteral("{}");

    // Pay requests published and the displays each was sent to; an id is
    // removed when its first result passes. The newest few are kept.
    struct PayRequest {
        QString id;
        QList<QWebSocket*> sentTo;
    };
    QList<PayRequest> m_payRequests;
    std::optional<QString> m_currentPayId;

    // Peers that gave a wrong code recently: one try per second each.
    QHash<QString, qint64> m_failedPeers;
    QElapsedTimer m_uptime;
};

} // namespace pos
