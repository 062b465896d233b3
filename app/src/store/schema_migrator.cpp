/*
 * Brings a database file up to date by using its stored version as an index into the list of
 * scripts. migrate checks the version before writing, then loops: each pass takes the write lock,
 * looks at the version again, runs one script and commits it with the next number.
 */
#include "store/schema_migrator.h"

#include "store/sqlite_database.h"
#include "store/sqlite_statement.h"
#include "store/store_error.h"

#include <sqlite3.h>

#include <string>

namespace pos {

// Keeps only the pointers, so the script texts must outlive the migrator.
SchemaMigrator::SchemaMigrator(std::vector<const char*> steps)
    : m_steps(std::move(steps))
{
}

int SchemaMigrator::version(SqliteDatabase& db)
{
    SqliteStatement read(db, "pragma user_version");
    return read.step() ? int(read.integer(0)) : 0;
}

void SchemaMigrator::refuseUnknownVersion(SqliteDatabase& db) const
{
    const int found = version(db);
    if (found > latest()) {
        throw StoreError(QStringLiteral("The database \"%1\" was written by a newer version of the program "
                                        "(schema version %2; this version knows up to %3). It was left unchanged.")
                             .arg(db.path())
                             .arg(found)
                             .arg(latest()),
                         SQLITE_CANTOPEN);
    }
    if (found < 0) {
        throw StoreError(QStringLiteral("The database \"%1\" has a schema version this program does not know (%2). "
                                        "It was left unchanged.")
                             .arg(db.path())
                             .arg(found),
                         SQLITE_CANTOPEN);
    }
}

int SchemaMigrator::migrate(SqliteDatabase& db) const
{
    refuseUnknownVersion(db);
    while (version(db) < latest()) {
        // The version is read again under the write lock: another program
        // opening the same file at the same time may have taken this step.
        db.exec("begin immediate");
        // The begin stays outside the try: if it fails, there is no transaction of this pass to
        // roll back.
        try {
            refuseUnknownVersion(db);
            const int from = version(db);
            if (from < latest()) {
                // With three steps and from = 1, m_steps[1] runs and the file becomes version 2;
                // the next pass runs m_steps[2]. If another program has already reached version 3,
                // nothing runs and the empty transaction commits.
                db.exec(m_steps[size_t(from)]);
                db.exec(("pragma user_version = " + std::to_string(from + 1)).c_str());
            }
            db.exec("commit");
        } catch (...) {
            db.rollbackQuietly();
            throw;
        }
    }
    return version(db);
}

} // namespace pos
