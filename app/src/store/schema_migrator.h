#pragma once

#include <vector>

namespace pos {

class SqliteDatabase;

// Brings a database's schema to the newest version one step at a time. The
// version is SQLite's user_version header field: 0 for a new file, and
// step v takes a file from version v to v + 1. Each step runs in its own
// transaction together with the new version number, so a step that fails
// leaves the file at the version before it, to be taken up again on the
// next start.
class SchemaMigrator {
public:
    // steps[v] holds the SQL script that takes version v to v + 1.
    explicit SchemaMigrator(std::vector<const char*> steps);

    // The version a file has after every step.
    int latest() const { return int(m_steps.size()); }

    // The file's schema version.
    static int version(SqliteDatabase& db);

    // Refuses a file whose version this program does not know (above
    // latest(), or negative) with StoreError naming the file. Only reads.
    void refuseUnknownVersion(SqliteDatabase& db) const;

    // Runs the steps the file lacks and returns its version, latest().
    // Throws StoreError when a step fails (that step is rolled back) or the
    // version is unknown (nothing is changed).
    int migrate(SqliteDatabase& db) const;

private:
    std::vector<const char*> m_steps;
};

} // namespace pos
