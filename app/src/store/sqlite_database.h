#pragma once

#include <QString>

#include <chrono>
#include <functional>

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

    // Runs hook before every statement exec() runs or SqliteStatement
    // prepares on this connection (not before rollbackQuietly).
    void setBeforeStatement(std::function<void()> hook) { m_beforeStatement = std::move(hook); }
    void beforeStatement()
    {
        if (m_beforeStatement)
            m_beforeStatement();
    }

    // True while a transaction is open on the connection.
    bool inTransaction() const;

    // Rolls back the open transaction, if any. Never throws: used on paths
    // that are already failing.
    void rollbackQuietly() noexcept;

    // Closing will not fold the write-ahead log into the file: for a file
    // this program must leave exactly as it found it.
    void keepLogOnClose() noexcept;

    const QString& path() const { return m_path; }
    sqlite3* handle() const { return m_db; }

    // Throws StoreError for result code rc, naming the file and what failed.
    [[noreturn]] void fail(int rc, const QString& what) const;

private:
    sqlite3* m_db = nullptr;
    QString m_path;
    std::function<void()> m_beforeStatement;
};

} // namespace pos
