#pragma once

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <optional>
#include <stdexcept>

namespace pos {

// A failed connection, write or close on a raw TCP printer link; the text
// says which step failed and why.
class NetIoError : public std::runtime_error {
public:
    explicit NetIoError(const QString& message);
    QString message() const { return QString::fromUtf8(what()); }
};

// Sends bytes to host:port and closes: connect within 6 s, everything written
// within 6 s, then close. Nothing is read. Throws NetIoError, also when the
// link fails or the printer closes it before every byte was handed over.
QCoro::Task<void> tcpSend(QString host, int port, QByteArray bytes);

// Asks a network printer for its roll-paper status (DLE EOT 4): connect
// within 4 s (a failure throws NetIoError), send the query, and give the
// first byte answered within 1500 ms, or nothing.
QCoro::Task<std::optional<int>> tcpQuery(QString host, int port);

} // namespace pos
