#include "store/schema_migrator.h"

#include "store/sqlite_database.h"
#include "store/sqlite_statement.h"
#include "store/store_error.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pos;

namespace {

// Three versions of a small schema; the first script has no "if not exists",
// so running it twice fails.
const std::vector<const char*> kSteps = {
    "create table a (x);",
    "alter table a add column y; insert into a(x, y) values (1, 2);",
    "create table c (z);",
};

class SchemaMigratorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_db = std::make_unique<SqliteDatabase>(m_dir.filePath("m.db"), std::chrono::milliseconds(50));
    }

    SqliteDatabase& db() { return *m_db; }

    qint64 value(const char* sql)
    {
        SqliteStatement select(db(), sql);
        return select.step() ? select.integer(0) : -1;
    }
    QStringList tables()
    {
        SqliteStatement select(db(), "select name from sqlite_master where type = 'table' order by name");
        QStringList names;
        while (select.step())
            names << select.text(0);
        return names;
    }

    QTemporaryDir m_dir;
    std::unique_ptr<SqliteDatabase> m_db;
};

} // namespace

TEST_F(SchemaMigratorTest, NewFileTakesEveryStepAndEndsAtTheLatestVersion)
{
    const SchemaMigrator migrator(kSteps);
    EXPECT_EQ(migrator.latest(), 3);
    EXPECT_EQ(migrator.migrate(db()), 3);
    EXPECT_EQ(value("pragma user_version"), 3);
    EXPECT_EQ(tables(), QStringList({"a", "c"}));
    EXPECT_EQ(value("select y from a"), 2);
    EXPECT_EQ(migrator.migrate(db()), 3) << "nothing left to do";
    EXPECT_FALSE(db().inTransaction());
}

// A file of an older version takes only the steps it lacks: here the first
// step would fail if it ran again.
TEST_F(SchemaMigratorTest, OlderFileTakesOnlyTheStepsItLacks)
{
    EXPECT_EQ(SchemaMigrator({kSteps[0]}).migrate(db()), 1);
    EXPECT_EQ(SchemaMigrator(kSteps).migrate(db()), 3);
    EXPECT_EQ(value("pragma user_version"), 3);
    EXPECT_EQ(value("select count(*) from a"), 1);
}

// Each step commits with its own version: a failing step is undone whole
// and the file stays at the version of the last step that succeeded, to be
// taken up again on the next start.
TEST_F(SchemaMigratorTest, FailingStepKeepsTheStepsBeforeIt)
{
    const std::vector<const char*> broken = {kSteps[0], "create table b (y); create table a (again);", kSteps[2]};
    EXPECT_THROW(SchemaMigrator(broken).migrate(db()), StoreError);
    EXPECT_EQ(value("pragma user_version"), 1);
    EXPECT_EQ(tables(), QStringList({"a"})) << "table b of the failed step is gone";
    EXPECT_FALSE(db().inTransaction());

    EXPECT_EQ(SchemaMigrator(kSteps).migrate(db()), 3) << "the next start goes on from version 1";
}

TEST_F(SchemaMigratorTest, VersionAboveTheLatestIsRefusedUntouched)
{
    EXPECT_EQ(SchemaMigrator(kSteps).migrate(db()), 3);
    for (const int known : {1, 2}) {
        SCOPED_TRACE(known);
        const std::vector<const char*> older(kSteps.begin(), kSteps.begin() + known);
        try {
            SchemaMigrator(older).migrate(db());
            FAIL() << "a newer file must be refused";
        } catch (const StoreError& e) {
            EXPECT_TRUE(e.message().contains("newer version")) << e.message().toStdString();
        }
        EXPECT_EQ(value("pragma user_version"), 3);
        EXPECT_EQ(tables(), QStringList({"a", "c"}));
    }
}
