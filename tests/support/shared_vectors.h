#pragma once

#include <QDir>
#include <QFile>
#include <QString>
#include <QtGlobal>

#include <gtest/gtest.h>

namespace pos::test {

// True on a CI runner (CI=true, as CI services set it): missing shared test
// data is then a failure, never a silent skip.
inline bool underCi()
{
    const QString ci = qEnvironmentVariable("CI").toLower();
    return ci == QLatin1String("true") || ci == QLatin1String("1");
}

// <T1_SHARED_DIR>/vectors/<sub>, or an empty text when it is not there (or
// lacks `marker`, a file that proves it is the right folder).
inline QString sharedVectorsDir(const QString& sub, const QString& marker = QString())
{
    const QString shared = qEnvironmentVariable("T1_SHARED_DIR");
    if (shared.isEmpty())
        return {};
    const QString dir = QDir(shared).filePath(QStringLiteral("vectors/") + sub);
    if (!QDir(dir).exists())
        return {};
    if (!marker.isEmpty() && !QFile::exists(QDir(dir).filePath(marker)))
        return {};
    return dir;
}

} // namespace pos::test

// Ends the current test when the shared vectors `sub` are absent: a skip that
// says why, or under CI a failure. `dir` is declared with the folder.
#define T1_REQUIRE_SHARED_VECTORS(dir, sub, ...)                                                          \
    const QString dir = ::pos::test::sharedVectorsDir(QStringLiteral(sub), ##__VA_ARGS__);               \
    if (dir.isEmpty()) {                                                                                   \
        if (::pos::test::underCi())                                                                        \
            GTEST_FAIL() << "shared vectors missing under CI: T1_SHARED_DIR/vectors/" sub;                 \
        else                                                                                               \
            GTEST_SKIP() << "shared vectors not found (T1_SHARED_DIR/vectors/" sub ")";                   \
    }                                                                                                      \
    static_assert(true)
