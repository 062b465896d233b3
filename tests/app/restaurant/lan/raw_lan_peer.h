/*
 * Gives tests a WebSocket client built on a raw TCP socket. The constructor connects, upgrade()
 * has to succeed next, and then sendText or sendJson write masked frames. The readyRead signal
 * drives read(), which strips the HTTP answer and leaves the rest to parse(), which fills texts
 * and closeCode. Both run from the event loop of the calling thread, so nothing is recorded until
 * waitFor or another loop spins.
 */
#pragma once

#include "core/json.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QStringList>
#include <QTcpSocket>

#include <functional>
#include <optional>

namespace pos::test {

// Tests the condition before the clock, so one that already holds returns true without any event
// being handled.
inline bool waitFor(const std::function<bool()>& done, int ms = 5000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms)
            return false;
        // Handling events here is what lets the socket's signals fire. The 10 ms cap keeps a
        // steady stream of events from delaying the next check of done().
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// A WebSocket client written by hand on a plain TCP socket, from a chosen
// loopback address: it sends what no client of ours would and records every
// frame the hub sends (texts, and the close code).
struct RawLanPeer {
    QTcpSocket socket;
    QByteArray buffer; // after the handshake's answer, not yet parsed
    bool upgraded = false;
    bool closed = false;
    QStringList texts;
    std::optional<int> closeCode;
    // Set to false to play a peer that stays connected but leaves pings unanswered.
    bool answerPings = true;

    explicit RawLanPeer(quint16 port, const QString& from = QStringLiteral("127.0.0.1"))
    {
        QObject::connect(&socket, &QTcpSocket::readyRead, [this] { read(); });
        QObject::connect(&socket, &QTcpSocket::disconnected, [this] { closed = true; });
        QObject::connect(&socket, &QTcpSocket::errorOccurred, [this] { closed = true; });
        socket.bind(QHostAddress(from));
        socket.connectToHost(QHostAddress::LocalHost, port);
        // A refused connection sets closed through errorOccurred, which ends this wait early
        // instead of after the full 5 s.
        waitFor([this] { return socket.state() == QAbstractSocket::ConnectedState || closed; });
    }

    bool upgrade()
    {
        socket.write("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                     "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n");
        return waitFor([this] { return upgraded || closed; }) && upgraded;
    }

    // A masked frame, as a client sends.
    static QByteArray frame(quint8 opcode, const QByteArray& payload)
    {
        QByteArray out(1, char(0x80 | opcode));
        const quint64 length = quint64(payload.size());
        // The length takes the shortest of three forms: 125 fits in the second byte, 300 becomes
        // 126 then 0x01 0x2C, and 70000 becomes 127 then eight bytes, high byte first. The 0x80 in
        // that byte marks the frame as masked.
        if (length < 126) {
            out.append(char(0x80 | length));
        } else if (length <= 0xFFFF) {
            out.append(char(0x80 | 126));
            out.append(char(length >> 8)).append(char(length & 0xFF));
        } else {
            out.append(char(0x80 | 127));
            for (int i = 7; i >= 0; --i)
                out.append(char((length >> (8 * i)) & 0xFF));
        }
        const char mask[4] = {0x11, 0x22, 0x33, 0x44};
        out.append(mask, 4);
        for (qsizetype i = 0; i < payload.size(); ++i)
            out.append(char(payload[i] ^ mask[i % 4]));
        return out;
    }

    void sendText(const QByteArray& text) { socket.write(frame(0x1, text)); }
    void sendJson(const Json& value) { sendText(QByteArray::fromStdString(value.dump())); }

    // The text frames received so far, read as JSON.
    std::vector<Json> frames() const
    {
        std::vector<Json> out;
        for (const QString& text : texts)
            out.push_back(Json::parse(text.toStdString()));
        return out;
    }

private:
    void read()
    {
        buffer += socket.readAll();
        if (!upgraded) {
            const qsizetype end = buffer.indexOf("\r\n\r\n");
            if (end < 0)
                return;
            upgraded = buffer.startsWith("HTTP/1.1 101");
            // The hub's first frames can arrive in the same read as the 101 answer, so the bytes
            // after the blank line are kept for parse().
            buffer = buffer.mid(end + 4);
        }
        parse();
    }

    // Unmasked frames from the server; no fragments expected.
    void parse()
    {
        // TCP may cut a frame anywhere. Both early returns leave buffer untouched, so the next
        // read starts again at the same frame header.
        while (buffer.size() >= 2) {
            const int opcode = quint8(buffer[0]) & 0x0F;
            quint64 length = quint8(buffer[1]) & 0x7F;
            qsizetype at = 2;
            const int extra = length == 126 ? 2 : length == 127 ? 8 : 0;
            if (buffer.size() < at + extra)
                return;
            if (extra) {
                length = 0;
                for (int i = 0; i < extra; ++i)
                    length = (length << 8) | quint8(buffer[at++]);
            }
            if (quint64(buffer.size() - at) < length)
                return;
            const QByteArray payload = buffer.mid(at, qsizetype(length));
            buffer = buffer.mid(at + qsizetype(length));
            // A close frame without a two-byte code leaves closeCode empty; bytes 0x03 0xE8 give
            // 1000.
            if (opcode == 0x1)
                texts.append(QString::fromUtf8(payload));
            else if (opcode == 0x8 && payload.size() >= 2)
                closeCode = (quint8(payload[0]) << 8) | quint8(payload[1]);
            else if (opcode == 0x9 && answerPings)
                socket.write(frame(0xA, payload));
        }
    }
};

} // namespace pos::test
