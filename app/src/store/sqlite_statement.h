#pragma once

#include <QString>

#include <optional>
#include <string_view>

struct sqlite3_stmt;

namespace pos {

class SqliteDatabase;

// One prepared statement (RAII: given back to the connection on
// destruction, which keeps it for the next use of the same SQL text). Parameters are
// 1-based as in SQL; columns are 0-based. Every value is bound, never
// formatted into the SQL text. Failures throw StoreError.
class SqliteStatement {
public:
    SqliteStatement(SqliteDatabase& db, const char* sql);
    ~SqliteStatement();

    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    SqliteStatement& bind(int index, const QString& value);
    SqliteStatement& bind(int index, const char* utf8);
    SqliteStatement& bind(int index, std::string_view utf8);
    SqliteStatement& bind(int index, qint64 value);
    SqliteStatement& bind(int index, int value) { return bind(index, qint64(value)); }
    SqliteStatement& bind(int index, std::nullopt_t);
    template <typename T>
    SqliteStatement& bind(int index, const std::optional<T>& value)
    {
        return value ? bind(index, *value) : bind(index, std::nullopt);
    }

    // Binds the arguments to parameters 1, 2, 3, ...
    template <typename... Args>
    SqliteStatement& bindAll(const Args&... args)
    {
        int index = 0;
        (bind(++index, args), ...);
        return *this;
    }

    // Advances: true when a row is ready, false when the statement is done.
    bool step();
    // Steps to the end, ignoring rows.
    void run();
    // Makes the statement ready to run again with new parameters.
    void reset();

    int columnIndex(const char* name) const;
    bool isNull(int column) const;
    qint64 integer(int column) const;
    QString text(int column) const;
    std::optional<QString> optText(int column) const;
    // The column's UTF-8 bytes; valid until the next step or reset.
    std::string_view utf8(int column) const;

private:
    SqliteDatabase& m_db;
    sqlite3_stmt* m_stmt = nullptr;
    const char* m_sql;
};

} // namespace pos
