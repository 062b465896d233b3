#pragma once

#include "hardware/print_channel.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <functional>
#include <utility>

namespace pos::test {

// The printing channel as the transport sees it: records each call and
// answers from a script (a reply value, an error code, or no handler).
class FakePrintChannel : public PrintChannel {
public:
    struct Call {
        QString method;
        QVariantMap args;
    };
    // Returns the reply, or throws ChannelError / ChannelMissingError.
    using Script = std::function<QVariant(const Call&)>;

    QCoro::Task<QVariant> invoke(QString method, QVariant arguments) override
    {
        calls.append(Call{method, arguments.toMap()});
        co_return script ? script(calls.last()) : QVariant();
    }

    QList<Call> calls;
    Script script;
};

} // namespace pos::test

#include <QCoreApplication>
#include <QElapsedTimer>

namespace pos::test {

// Runs the event loop until the condition holds; false after the limit.
template <typename Condition>
bool waitUntil(Condition condition, int limitMs = 15000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

} // namespace pos::test
