#pragma once

#include <QString>

#include <chrono>
#include <functional>
#include <unordered_map>

struct sqlite3;
struct sqlite3_stmt;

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

    // A number that changes whenever the file's content changes: at each
    // commit of this connection, and for a commit of another connection once
    // this one next reads. Costs no statement.
    unsigned dataVersion() const;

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

    // A statement prepared before for this SQL text and not in use, reset
    // and unbound; none when there is none. The caller owns it until it
    // gives it back.
    sqlite3_stmt* takeIdle(const char* sql) noexcept;
    // Keeps the statement for the next use of the same SQL text, or
    // finalizes it when one is kept already.
    void giveBack(const char* sql, sqlite3_stmt* stmt) noexcept;

private:
    sqlite3* m_db = nullptr;
    // Prepared statements between uses, by the address of their SQL text
    // (the texts are literals): preparing costs more than most of the
    // till's statements themselves.
    std::unordered_map<const char*, sqlite3_stmt*> m_idle;
    QString m_path;
    std::function<void()> m_beforeStatement;
};

} // namespace pos
