#pragma once

#include <QString>

#include <chrono>

struct sqlite3;

namespace pos {

// One open SQLite connection (RAII). Every failure is thrown as StoreError
// with the file's path in the message.
class SqliteDatabase {
public:
    // Opens the file for reading and writing, creating it when missing.
    // Waits up to busyTimeout for a lock held by another process. Throws
    // StoreError when the file cannot be opened or is read-only.
    SqliteDatabase(const QString& path, std::chrono::milliseconds busyTimeout);
    ~SqliteDatabase();

    SqliteDatabase(const SqliteDatabase&) = delete;
    SqliteDatabase& operator=(const SqliteDatabase&) = delete;

    // Executes one or more statements without parameters.
    void exec(const char* sql);

    // True while a transaction is open on the connection.
    bool inTransaction() const;

    // Rolls back the open transaction, if any. Never throws: used on paths
    // that are already failing.
    void rollbackQuietly() noexcept;

    const QString& path() const { return m_path; }
    sqlite3* handle() const { return m_db; }

    // Throws StoreError for result code rc, naming the file and what failed.
    [[noreturn]] void fail(int rc, const QString& what) const;

private:
    sqlite3* m_db = nullptr;
    QString m_path;
};

} // namespace pos
