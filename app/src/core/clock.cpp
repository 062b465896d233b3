#include "core/clock.h"

#include <QFile>

#include <time.h>

namespace pos {

qint64 SystemClock::wallMs() const
{
    return QDateTime::currentMSecsSinceEpoch();
}

qint64 SystemClock::elapsedMs() const
{
    // CLOCK_BOOTTIME keeps counting through suspend; a monotonic clock that
    // stops while asleep would make every resume look like a clock jump.
    timespec ts{};
    clock_gettime(CLOCK_BOOTTIME, &ts);
    return qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

QString SystemClock::bootId() const
{
    // The kernel makes a new random id at every boot.
    static const QString id = [] {
        QFile file(QStringLiteral("/proc/sys/kernel/random/boot_id"));
        if (!file.open(QIODevice::ReadOnly))
            return QString();
        return QString::fromLatin1(file.read(64)).trimmed();
    }();
    return id;
}

} // namespace pos
