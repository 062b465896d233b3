#pragma once

#include <QString>
#include <QVariant>

#include <qcoro/qcorotask.h>

#include <stdexcept>

namespace pos {

// The printing and serial channel ("list", "com.list", "raw", "image",
// "status", "com.send"). Values are null, booleans, integers, texts, byte
// arrays (QByteArray), lists and maps. A method fails with ChannelError (an
// error code such as "win_not_found" or "com_write") or, when nothing serves
// the method, with ChannelMissingError.
class PrintChannel {
public:
    virtual ~PrintChannel() = default;
    virtual QCoro::Task<QVariant> invoke(QString method, QVariant arguments) = 0;
};

// An error reply: a code ("win_open") and a message.
class ChannelError : public std::runtime_error {
public:
    ChannelError(QString code, QString message);
    const QString& code() const { return m_code; }
    const QString& message() const { return m_message; }

private:
    QString m_code;
    QString m_message;
};

// No handler serves the method on this device.
class ChannelMissingError : public std::runtime_error {
public:
    explicit ChannelMissingError(const QString& method);
};

} // namespace pos
