#pragma once

#include "core/clock.h"
#include "hardware/display_hub.h"

#include <QHostAddress>
#include <QList>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

class QTcpSocket;
class QWebSocket;

namespace pos {

class LanGate;

// The customer-display hub on the till: an HTTP and WebSocket server (port
// 8765 by default). A display is served only after it proves the pairing
// code shown on the till, in its hello frame ({"t": "hello", "code", ...})
// or, for a plain HTTP request, in the "x-t1-display-code" header. A pay
// result is passed on only from a display that was sent that pay request,
// once per request. A display is known by the "displayId" of its hello (by
// its connection when it gives none), so one that lost its link while it
// charged a card can still report the charge after it connects again, even
// once the till has withdrawn the request.
//
// Anyone on the shop's network can connect, so what a peer costs the till is
// bounded (through LanGate, the front door it shares with the kitchen hub):
// connections not yet paired are capped in total and per address
// (more are closed at once), a frame or message larger than a display sends
// closes its socket, what Qt holds of a peer's input is capped, an unpaired
// peer is answered nothing (a socket that would get an answer before its
// hello, such as a pong, is closed), and a display whose unsent backlog passes
// a bound (one that does not read) is closed. Wrong codes are limited per
// address and for all addresses together; after repeated wrong codes the code
// is replaced by a new one (pairingCodeReplaced), so guessing never adds up.
// A refused hello is told which it was: a wrong code ("display.code_invalid",
// close code 4401) or a code not tried while the limits hold ("display.
// try_later", 4429), after which a display may come back by itself.
class DisplayHubServer : public DisplayHub {
    Q_OBJECT
public:
    struct Options {
        QHostAddress bindAddress = QHostAddress(QHostAddress::AnyIPv4);
        quint16 port = 8765;       // 0 picks a free port (tests)
        QString pairingCode;       // empty: no display can pair
        int helloTimeoutMs = 10000; // an unpaired socket is closed after this
        int maxPending = 32;        // connections not yet paired, all addresses
        int maxPendingPerPeer = 4;  // connections not yet paired, one address
        qint64 maxBacklogBytes = 8 * 1024 * 1024; // unsent bytes a display may hold up
        int wrongCodesPerMinute = 5;      // all addresses together
        int wrongCodesBeforeNewCode = 10; // since the code was set
        const Clock* clock = nullptr;     // none: the machine's stopwatch
    };

    static constexpr int kCodeInvalidCloseCode = 4401;
    static constexpr int kTryLaterCloseCode = 4429;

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
    // Connections not yet paired (plain requests and sockets before their hello).
    int pendingConnections() const;
    // What Qt holds for all connections now: input not yet processed and
    // output not yet sent.
    qint64 bufferedBytes() const;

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
        // Who the display is: its hello's "displayId", else this connection.
        QString identity;
    };

    void answerPlainRequest(QTcpSocket* socket, const QByteArray& head);
    void onNewSocket(QWebSocket* socket);
    void onMessage(QWebSocket* socket, const QString& text);
    // tried: the code was looked at and is wrong; else it was not tried
    // (too many wrong codes lately) and the display may come back later.
    void refuse(Client& client, bool tried);
    void dropClient(QWebSocket* socket);
    Client* clientOf(QWebSocket* socket);
    bool codeMatches(const QString& code) const;
    void wrongCode(const QHostAddress& peer);
    void rememberPayRequest(const Json& state);
    void sendText(Client& client, const QString& text);

    Options m_options;
    std::unique_ptr<LanGate> m_gate;
    std::vector<std::unique_ptr<Client>> m_clients;
    QString m_lastState = QStringLiteral("{}");

    // Pay requests published and the displays each was sent to; an id is
    // removed when its first result passes. The newest few are kept.
    struct PayRequest {
        QString id;
        QStringList sentTo; // identities
    };
    QList<PayRequest> m_payRequests;
    std::optional<QString> m_currentPayId;

    int m_wrongSinceNewCode = 0;
};

} // namespace pos
