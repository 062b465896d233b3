// The shared test-data guard every test that reads ../shared/vectors uses:
// absent data skips a test on a developer's machine and fails it under CI.
#include "shared_vectors.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace {

// Sets a variable for one scope: the initialisers read the old state before the body overwrites
// it, and the destructor puts it back, so later tests in the same process see the real value.
class EnvironmentOverride {
public:
    EnvironmentOverride(const char* name, const QByteArray& value)
        : m_name(name)
        , m_had(qEnvironmentVariableIsSet(name))
        , m_old(qgetenv(name))
    {
        qputenv(name, value);
    }
    ~EnvironmentOverride()
    {
        // qgetenv gives an empty array for an unset variable and for an empty one, so m_had
        // decides between writing back and unsetting.
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char* m_name;
    bool m_had;
    QByteArray m_old;
};

bool g_ranPastTheGuard = false;

// EXPECT_FATAL_FAILURE cannot use the test's local variables, so the guarded code is a free
// function that reports through a global flag.
void needsMissingVectors()
{
    T1_REQUIRE_SHARED_VECTORS(dir, "no-such-vectors");
    g_ranPastTheGuard = true;
}

} // namespace

TEST(SharedVectorsTest, MissingVectorsFailUnderCi)
{
    EnvironmentOverride ci("CI", "true");
    EXPECT_FATAL_FAILURE(needsMissingVectors(), "missing under CI");
    EXPECT_FALSE(g_ranPastTheGuard);
}

TEST(SharedVectorsTest, PresentVectorsAreFound)
{
    const QString shared = qEnvironmentVariable("T1_SHARED_DIR");
    EnvironmentOverride ci("CI", "false");
    EXPECT_TRUE(pos::test::sharedVectorsDir(QStringLiteral("no-such-vectors")).isEmpty());
    EXPECT_FALSE(pos::test::underCi());
    if (!shared.isEmpty() && QDir(shared).exists(QStringLiteral("vectors/sentry-envelope"))) {
        EXPECT_FALSE(pos::test::sharedVectorsDir(QStringLiteral("sentry-envelope")).isEmpty());
    }
}
