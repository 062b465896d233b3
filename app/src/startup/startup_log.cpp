/*
 * Appends timestamped lines to a log file that is opened and closed again for each message.
 * write() gets the file from path(), which creates the folder and remembers the result only on
 * success; if the folder or file cannot be used, the message is dropped.
 */
#include "startup/startup_log.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace pos {

StartupLog::StartupLog(QString dataFolder, std::function<qint64()> nowMs)
    : m_dataFolder(std::move(dataFolder))
    , m_nowMs(std::move(nowMs))
{
}

std::optional<QString> StartupLog::path()
{
    if (m_path)
        return m_path;
    const QString base = m_dataFolder.isEmpty() ? QDir::tempPath() : m_dataFolder;
    const QString folder = QDir(base).filePath(QStringLiteral("logs"));
    if (!QDir().mkpath(folder))
        return std::nullopt;
    m_path = QDir(folder).filePath(QStringLiteral("startup.log"));
    return m_path;
}

QString StartupLog::timestamp(qint64 msSinceEpoch)
{
    return QDateTime::fromMSecsSinceEpoch(msSinceEpoch).toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

void StartupLog::write(const QString& message)
{
    const auto file = path();
    if (!file)
        return;
    QFile log(*file);
    // The size is checked before writing, so the file can pass kMaxBytes by one message; the next
    // write then empties it and starts over.
    const bool tooLong = QFileInfo(*file).exists() && QFileInfo(*file).size() > kMaxBytes;
    if (!log.open(QIODevice::WriteOnly | (tooLong ? QIODevice::Truncate : QIODevice::Append)))
        return;
    log.write((timestamp(m_nowMs()) + u' ' + message + u'\n').toUtf8());
    log.flush();
}

} // namespace pos
