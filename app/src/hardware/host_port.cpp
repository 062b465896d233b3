#include "hardware/host_port.h"

namespace pos {

namespace {

constexpr int kDefaultPort = 9100;

int portOf(const QString& text)
{
    bool ok = false;
    const int port = text.toInt(&ok);
    return ok && port >= 1 && port <= 65535 ? port : kDefaultPort;
}

} // namespace

HostPort hostPort(const QString& address)
{
    const QString text = address.trimmed();
    if (text.startsWith(QLatin1Char('['))) {
        const qsizetype close = text.indexOf(QLatin1Char(']'));
        if (close > 0) {
            const QString host = text.mid(1, close - 1);
            const QString rest = text.mid(close + 1);
            if (rest.startsWith(QLatin1Char(':')))
                return {host, portOf(rest.mid(1))};
            return {host, kDefaultPort};
        }
    }
    const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
    if (colon <= 0 || text.indexOf(QLatin1Char(':')) != colon)
        return {text, kDefaultPort};
    return {text.left(colon), portOf(text.mid(colon + 1))};
}

} // namespace pos
