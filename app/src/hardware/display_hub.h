#pragma once

#include "core/json.h"

#include <QObject>

#include <qcoro/qcorotask.h>

namespace pos {

// The till's side of the customer-display link: serves the last published
// state to paired displays and passes on what they send back.
class DisplayHub : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~DisplayHub() override = default;

    virtual bool running() const = 0;
    // Starts serving when not running; a failure to bind is thrown.
    virtual QCoro::Task<void> start() = 0;
    // Closes every display connection and the server.
    virtual QCoro::Task<void> stop() = 0;
    // Keeps the state as the last one and sends it to every display; a
    // display whose send fails is dropped. Never throws.
    virtual void publish(const Json& state) = 0;
    // True when a connected display announced a payment terminal.
    virtual bool terminalReady() const = 0;
    // Paired displays connected now.
    virtual int clients() const = 0;
    // The code a display must give before it is served; the till shows it.
    virtual QString pairingCode() const = 0;

signals:
    // A frame received from a display: {"t": "hello", ...} or
    // {"t": "pay_result", ...}.
    void received(const pos::Json& frame);
    // The hub stopped serving: no display frame arrives until it starts again.
    void stopped();
    // Repeated wrong codes made the hub replace its pairing code: displays
    // pair from now on with `code`, the ones paired stay.
    void pairingCodeReplaced(const QString& code);
};

} // namespace pos
