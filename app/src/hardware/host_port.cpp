/*
 * Splits a printer or hub address into host and port, falling back to the default port when the
 * port text is unusable.
 */
#include "hardware/host_port.h"

namespace pos {

namespace {

int portOf(const QString& text, int defaultPort)
{
    bool ok = false;
    const int port = text.toInt(&ok);
    return ok && port >= 1 && port <= 65535 ? port : defaultPort;
}

} // namespace

HostPort hostPort(const QString& address, int defaultPort)
{
    const QString text = address.trimmed();
    if (text.startsWith(QLatin1Char('['))) {
        const qsizetype close = text.indexOf(QLatin1Char(']'));
        if (close > 0) {
            const QString host = text.mid(1, close - 1);
            const QString rest = text.mid(close + 1);
            // Text after the bracket that does not start with ":" is dropped.
            if (rest.startsWith(QLatin1Char(':')))
                return {host, portOf(rest.mid(1), defaultPort)};
            return {host, defaultPort};
        }
    }
    const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
    // No colon gives -1 and a leading one gives 0, and both keep the text whole. In "fe80::1" the
    // first and last colon differ, so it stays whole too.
    if (colon <= 0 || text.indexOf(QLatin1Char(':')) != colon)
        return {text, defaultPort};
    return {text.left(colon), portOf(text.mid(colon + 1), defaultPort)};
}

} // namespace pos
