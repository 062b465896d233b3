/*
 * Checks a log that appends one line per write, each starting with the local time to the
 * millisecond, to logs/startup.log under a data folder. Each test passes a clock fixed at kNow, so
 * whole lines can be compared as text, and reads the file back through readAll. The tests cover
 * plain appending, the size limit and a folder that cannot be made.
 */
#include "startup/startup_log.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pos {
namespace {

// Built from local time, as the log prints it, so the expected text does not depend on the
// machine's time zone.
const qint64 kNow = QDateTime(QDate(2026, 1, 31), QTime(9, 5, 7, 123)).toMSecsSinceEpoch();

QByteArray readAll(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty, the same as a file with no bytes.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(StartupLogTest, AppendsTimedLinesInTheLogsFolder)
{
    QTemporaryDir data;
    StartupLog log(data.path(), [] { return kNow; });
    ASSERT_EQ(log.path(), QDir(data.path()).filePath("logs/startup.log"));
    log.write(QStringLiteral("start pos 1.0.4 (linux)"));
    log.write(QStringLiteral("ui up"));
    EXPECT_EQ(readAll(*log.path()), "2026-01-31T09:05:07.123 start pos 1.0.4 (linux)\n2026-01-31T09:05:07.123 ui up\n");
}

TEST(StartupLogTest, EmptiedOnlyWhenLongerThanTheLimit)
{
    // The limit itself is still allowed: at kMaxBytes the line is appended, one byte more and the
    // old content goes first.
    for (qint64 size : {StartupLog::kMaxBytes, StartupLog::kMaxBytes + 1}) {
        SCOPED_TRACE(size);
        QTemporaryDir data;
        StartupLog log(data.path(), [] { return kNow; });
        QFile file(*log.path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(size, 'x'));
        file.close();
        log.write(QStringLiteral("next"));
        const QByteArray content = readAll(*log.path());
        // 29 is the new line: 23 characters of time, a space, "next" and the newline.
        if (size == StartupLog::kMaxBytes)
            EXPECT_EQ(content.size(), size + 29);
        else
            EXPECT_EQ(content, "2026-01-31T09:05:07.123 next\n");
    }
}

TEST(StartupLogTest, UnusableFolderWritesNothingAndNeverFails)
{
    QTemporaryDir data;
    QFile blocker(QDir(data.path()).filePath("logs"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));  // a file where the folder should be
    blocker.close();
    StartupLog log(data.path(), [] { return kNow; });
    // Without a usable folder the path is an empty optional, so it must not be dereferenced here.
    EXPECT_FALSE(log.path());
    log.write(QStringLiteral("ignored"));
    EXPECT_EQ(readAll(blocker.fileName()), QByteArray());
}

} // namespace
} // namespace pos
