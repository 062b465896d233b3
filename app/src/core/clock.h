#pragma once

#include <QDateTime>
#include <QString>

namespace pos {

// The one source of time. Nothing reads the system clock directly; tests pass
// a FakeClock.
class Clock {
public:
    virtual ~Clock() = default;

    // Wall time, milliseconds since the Unix epoch (UTC). May jump when the
    // user or the network changes the system clock.
    virtual qint64 wallMs() const = 0;

    // A stopwatch that never goes back and keeps counting while the machine
    // sleeps (boot time), in milliseconds from an arbitrary origin.
    virtual qint64 elapsedMs() const = 0;

    // Names the machine's current boot: a stopwatch reading is comparable
    // with another only under the same name. Empty when the system cannot
    // tell, and then no reading is comparable.
    virtual QString bootId() const = 0;

    QDateTime now() const { return QDateTime::fromMSecsSinceEpoch(wallMs(), Qt::UTC); }
};

class SystemClock final : public Clock {
public:
    qint64 wallMs() const override;
    qint64 elapsedMs() const override;
    QString bootId() const override;
};

} // namespace pos
