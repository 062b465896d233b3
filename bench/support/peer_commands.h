#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QString>

#include <unistd.h>

#include <functional>
#include <memory>

namespace t1bench {

// The commands a benchmark writes to its peer process's standard input, one
// a line: each line, trimmed, goes to `take`; "quit", or the end of the
// input, ends the application. Keep the notifier for as long as commands
// are read.
inline std::unique_ptr<QSocketNotifier> readCommands(QCoreApplication& app, std::function<void(const QString&)> take)
{
    auto commands = std::make_unique<QSocketNotifier>(STDIN_FILENO, QSocketNotifier::Read);
    auto input = std::make_shared<QByteArray>();
    QObject::connect(commands.get(), &QSocketNotifier::activated, &app, [&app, input, take = std::move(take)] {
        char buffer[256];
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got <= 0) {
            app.quit();
            return;
        }
        input->append(buffer, got);
        qsizetype end;
        while ((end = input->indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(input->left(end)).trimmed();
            input->remove(0, end + 1);
            if (line == u"quit")
                app.quit();
            else
                take(line);
        }
    });
    return commands;
}

} // namespace t1bench
