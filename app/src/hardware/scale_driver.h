#pragma once

#include "hardware/scale_config.h"
#include "hardware/scale_reading.h"

#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>

class QTimer;

namespace pos {

class ScaleTransport;
class ScaleWatch;

// Reads weights from one scale over a byte transport: frames, protocol,
// polling and the stable-weight rules. The transport is opened while at least
// one watch runs and closed when the last one ends.
class ScaleDriver : public QObject {
    Q_OBJECT
public:
    struct Limits {
        std::chrono::milliseconds pollInterval{250};
        std::chrono::milliseconds noData{3000};
        std::chrono::milliseconds unstable{8000};
    };
    // Without a stability flag, this many readings within the band count as
    // stable.
    static constexpr int kReadingsNeeded = 3;

    ScaleDriver(std::unique_ptr<ScaleTransport> transport, ScaleProtocol protocol, QObject* parent = nullptr);
    ScaleDriver(std::unique_ptr<ScaleTransport> transport, ScaleProtocol protocol, Limits limits,
                QObject* parent = nullptr);
    ~ScaleDriver() override;

    ScaleProtocol protocol() const { return m_protocol; }

    // A live stream of readings for one listener; it starts at once and stops
    // (closing the transport when it was the last) when destroyed.
    std::unique_ptr<ScaleWatch> watch();

    // One stable weight, or ScaleException: "scale.no_data" when nothing
    // arrives within 3 s, "scale.unstable" when nothing settles within 8 s,
    // "scale.overload" at the first overload reading.
    QCoro::Task<ScaleReading> readStable();

private:
    friend class ScaleWatch;
    // Opens the transport for the first user; later users wait for that
    // open. Throws ScaleException when it fails.
    QCoro::Task<void> acquire();
    void release();

signals:
    void openSettled(bool ok, const QString& code);

private:
    std::unique_ptr<ScaleTransport> m_transport;
    ScaleProtocol m_protocol;
    Limits m_limits;
    int m_users = 0;
    bool m_open = false;
    bool m_opening = false;
};

// One listener's stream of readings: its own framer, carry and poll timer.
class ScaleWatch : public QObject {
    Q_OBJECT
public:
    ~ScaleWatch() override;

signals:
    void reading(const pos::ScaleReading& reading);
    // A failure to open ends the stream (finished follows); a broken byte
    // stream is reported and the stream goes on.
    void failed(const pos::ScaleException& error);
    void finished();

private:
    friend class ScaleDriver;
    explicit ScaleWatch(ScaleDriver* driver);
    QCoro::Task<void> run();
    void onBytes(const QByteArray& bytes);

    QPointer<ScaleDriver> m_driver;
    class ScaleFramer* m_framer = nullptr;
    std::optional<ScaleReading> m_carry;
    QTimer* m_poll = nullptr;
    bool m_holding = false;
    bool m_ended = false;
};

} // namespace pos
