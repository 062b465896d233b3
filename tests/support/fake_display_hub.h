#pragma once

#include "hardware/display_hub.h"

#include <QList>
#include <QString>

namespace pos::test {

// A customer-display server without a socket: records what is published,
// and fails to start when told to (as a port in use does).
class FakeDisplayHub final : public DisplayHub {
    Q_OBJECT
public:
    using DisplayHub::DisplayHub;

    bool running() const override { return m_running; }
    QCoro::Task<void> start() override;
    QCoro::Task<void> stop() override;
    void publish(const Json& state) override { m_published.append(state); }
    bool terminalReady() const override { return m_terminalReady; }
    int clients() const override { return m_clients; }
    QString pairingCode() const override { return m_pairingCode; }

    void setFailStart(bool fail) { m_failStart = fail; }
    void setTerminalReady(bool ready) { m_terminalReady = ready; }
    void setClients(int clients) { m_clients = clients; }
    void setPairingCode(const QString& code) { m_pairingCode = code; }
    // A display sends a frame.
    void receive(const Json& frame) { emit received(frame); }
    // The hub gave up its code after wrong tries.
    void replaceCode(const QString& code)
    {
        m_pairingCode = code;
        emit pairingCodeReplaced(code);
    }

    const QList<Json>& published() const { return m_published; }
    int starts() const { return m_starts; }
    int stops() const { return m_stops; }

private:
    bool m_running = false;
    bool m_failStart = false;
    bool m_terminalReady = false;
    int m_clients = 0;
    QString m_pairingCode = QStringLiteral("123456");
    int m_starts = 0;
    int m_stops = 0;
    QList<Json> m_published;
};

} // namespace pos::test
