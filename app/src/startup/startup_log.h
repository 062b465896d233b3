#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace pos {

// The start-up log: "logs/startup.log" in the program's data folder (the
// temporary folder when that cannot be used), one line per message with the
// local time. Writing never fails its caller.
class StartupLog {
public:
    static constexpr qint64 kMaxBytes = 262144;

    // `dataFolder` empty: the system's temporary folder. `now` gives the local
    // time for each line (ms since the epoch).
    StartupLog(QString dataFolder, std::function<qint64()> nowMs);

    // The log file's path, creating its folder; none when that fails (tried
    // again on the next call).
    std::optional<QString> path();
    void write(const QString& message);

    // "2026-01-31T09:05:07.123" in local time.
    static QString timestamp(qint64 msSinceEpoch);

private:
    QString m_dataFolder;
    std::function<qint64()> m_nowMs;
    std::optional<QString> m_path;
};

} // namespace pos
