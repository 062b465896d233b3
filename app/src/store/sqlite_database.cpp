/*
 * Wraps one SQLite connection: it opens and checks the file, runs scripts, keeps prepared
 * statements for reuse and turns failures into StoreError. A statement leaves m_idle through
 * takeIdle and returns through giveBack, so the destructor finalizes only those that are back. The
 * connection is opened without SQLite's own mutex, so two threads must not use it at the same
 * time.
 */
#include "store/sqlite_database.h"

#include "store/store_error.h"

#include <sqlite3.h>

#include <cstring>

namespace pos {

SqliteDatabase::SqliteDatabase(const QString& path, std::chrono::milliseconds busyTimeout)
    : m_path(path)
{
    const QByteArray file = path.toUtf8();
    const int rc = sqlite3_open_v2(file.constData(), &m_db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        // sqlite3_open_v2 hands back a handle even on failure; it only
        // carries the error text.
        const QString reason = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString::fromUtf8(sqlite3_errstr(rc));
        // The destructor does not run when a constructor throws, so the handle is closed here. Its
        // error text goes with it, which is why reason was copied first.
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        throw StoreError(QStringLiteral("Cannot open the database \"%1\": %2").arg(path, reason), rc);
    }
    // From here on result codes are extended ones; their low byte is the primary code.
    sqlite3_extended_result_codes(m_db, 1);
    sqlite3_busy_timeout(m_db, int(busyTimeout.count()));
    // SQLite silently falls back to read-only when the file is write
    // protected; the till must not start on a store it cannot write.
    if (sqlite3_db_readonly(m_db, "main") == 1) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        throw StoreError(QStringLiteral("Cannot open the database \"%1\": the file is read-only").arg(path),
                         SQLITE_READONLY);
    }
}

SqliteDatabase::~SqliteDatabase()
{
    // Statements go before the connection: sqlite3_close_v2 would otherwise keep it alive until
    // the last one is finalized.
    for (const auto& [sql, stmt] : m_idle)
        sqlite3_finalize(stmt);
    if (m_db)
        sqlite3_close_v2(m_db);
}

sqlite3_stmt* SqliteDatabase::takeIdle(const char* sql) noexcept
{
    const auto it = m_idle.find(sql);
    if (it == m_idle.end())
        return nullptr;
    sqlite3_stmt* stmt = it->second;
    // Taken out of the map while in use, so a second user of the same text gets null instead of a
    // statement that is halfway through its rows.
    m_idle.erase(it);
    // The same address with another text (a buffer reused) is not a match.
    if (std::strcmp(sqlite3_sql(stmt), sql) != 0) {
        sqlite3_finalize(stmt);
        return nullptr;
    }
    return stmt;
}

void SqliteDatabase::giveBack(const char* sql, sqlite3_stmt* stmt) noexcept
{
    if (!stmt)
        return;
    // Reset releases what the statement holds (a read of the file) at once.
    sqlite3_reset(stmt);
    // A reset keeps the bound values; without this the next user could run with a parameter left
    // from the last one.
    sqlite3_clear_bindings(stmt);
    constexpr std::size_t kKept = 128;
    // A statement is surplus when 128 are kept already, or when two for the same address were in
    // use at once and the other came back first.
    if (m_idle.size() >= kKept || !m_idle.emplace(sql, stmt).second)
        sqlite3_finalize(stmt);
}

void SqliteDatabase::exec(const char* sql)
{
    // Runs once for the whole script, before its first statement.
    beforeStatement();
    char* message = nullptr;
    const int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        const QString reason = QString::fromUtf8(message ? message : sqlite3_errstr(rc));
        // SQLite allocated the message, so it is freed here, after the copy and before the throw.
        sqlite3_free(message);
        throw StoreError(QStringLiteral("Database error in \"%1\": %2").arg(m_path, reason),
                         sqlite3_extended_errcode(m_db));
    }
}

bool SqliteDatabase::inTransaction() const
{
    return sqlite3_get_autocommit(m_db) == 0;
}

unsigned SqliteDatabase::dataVersion() const
{
    unsigned version = 0;
    sqlite3_file_control(m_db, "main", SQLITE_FCNTL_DATA_VERSION, &version);
    return version;
}

void SqliteDatabase::rollbackQuietly() noexcept
{
    // Some errors, such as a full disk, can make SQLite roll back by itself; a second rollback
    // would then fail for want of a transaction.
    if (inTransaction())
        sqlite3_exec(m_db, "rollback", nullptr, nullptr, nullptr);
}

void SqliteDatabase::keepLogOnClose() noexcept
{
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
}

void SqliteDatabase::fail(int rc, const QString& what) const
{
    // With an open handle the code and text are those of the connection's latest call, not of rc,
    // so call this before anything else uses the connection.
    const int code = m_db ? sqlite3_extended_errcode(m_db) : rc;
    const QString reason = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString::fromUtf8(sqlite3_errstr(rc));
    throw StoreError(QStringLiteral("Database error in \"%1\" (%2): %3").arg(m_path, what, reason), code);
}

} // namespace pos
