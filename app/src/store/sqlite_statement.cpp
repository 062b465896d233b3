/*
 * Runs one SQL statement on a connection: the constructor takes an idle compiled statement for the
 * same text or compiles one, the bind overloads fill its parameters, step() moves through the rows
 * and the column readers look at the current one. Failed prepare, bind and step calls go to the
 * connection's fail() with SQLite's code. The destructor hands the statement back to the
 * connection.
 */
#include "store/sqlite_statement.h"

#include "store/sqlite_database.h"
#include "store/store_error.h"

#include <sqlite3.h>

#include <cstring>

namespace pos {

// Keeps only the pointer to sql, which messages and the destructor use later, so the text must
// outlive this object.
SqliteStatement::SqliteStatement(SqliteDatabase& db, const char* sql)
    : m_db(db)
    , m_sql(sql)
{
    db.beforeStatement();
    m_stmt = db.takeIdle(sql);
    if (m_stmt)
        return;
    const int rc = sqlite3_prepare_v3(db.handle(), sql, -1, SQLITE_PREPARE_PERSISTENT, &m_stmt, nullptr);
    if (rc != SQLITE_OK) {
        // The destructor does not run when a constructor throws, so nothing may be left in m_stmt.
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        m_db.fail(rc, QStringLiteral("preparing \"%1\"").arg(QString::fromUtf8(sql)));
    }
}

SqliteStatement::~SqliteStatement()
{
    m_db.giveBack(m_sql, m_stmt);
}

SqliteStatement& SqliteStatement::bind(int index, const QString& value)
{
    const QByteArray bytes = value.toUtf8();
    return bind(index, std::string_view(bytes.constData(), size_t(bytes.size())));
}

SqliteStatement& SqliteStatement::bind(int index, const char* utf8)
{
    return bind(index, std::string_view(utf8, std::strlen(utf8)));
}

SqliteStatement& SqliteStatement::bind(int index, std::string_view utf8)
{
    // SQLITE_TRANSIENT makes SQLite copy the bytes before returning, so the QString overload may
    // pass its local buffer. A view with null data binds NULL, not empty text.
    const int rc = sqlite3_bind_text64(m_stmt, index, utf8.data(), utf8.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    if (rc != SQLITE_OK)
        m_db.fail(rc, QStringLiteral("binding parameter %1").arg(index));
    return *this;
}

SqliteStatement& SqliteStatement::bind(int index, qint64 value)
{
    const int rc = sqlite3_bind_int64(m_stmt, index, value);
    if (rc != SQLITE_OK)
        m_db.fail(rc, QStringLiteral("binding parameter %1").arg(index));
    return *this;
}

SqliteStatement& SqliteStatement::bind(int index, std::nullopt_t)
{
    const int rc = sqlite3_bind_null(m_stmt, index);
    if (rc != SQLITE_OK)
        m_db.fail(rc, QStringLiteral("binding parameter %1").arg(index));
    return *this;
}

bool SqliteStatement::step()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // Reset so the statement releases its locks before the error travels up.
    sqlite3_reset(m_stmt);
    m_db.fail(rc, QStringLiteral("running \"%1\"").arg(QString::fromUtf8(m_sql)));
}

void SqliteStatement::run()
{
    while (step()) {
    }
}

void SqliteStatement::reset()
{
    sqlite3_reset(m_stmt);
    // sqlite3_reset alone keeps the bound values; once cleared, a parameter not bound again is
    // NULL.
    sqlite3_clear_bindings(m_stmt);
}

int SqliteStatement::columnIndex(const char* name) const
{
    const int count = sqlite3_column_count(m_stmt);
    for (int i = 0; i < count; ++i) {
        if (std::strcmp(sqlite3_column_name(m_stmt, i), name) == 0)
            return i;
    }
    throw StoreError(QStringLiteral("Database error in \"%1\": no column \"%2\" in \"%3\"")
                         .arg(m_db.path(), QString::fromUtf8(name), QString::fromUtf8(m_sql)),
                     SQLITE_ERROR);
}

bool SqliteStatement::isNull(int column) const
{
    return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

qint64 SqliteStatement::integer(int column) const
{
    // NULL reads as 0; isNull() tells the two apart.
    return sqlite3_column_int64(m_stmt, column);
}

QString SqliteStatement::text(int column) const
{
    const std::string_view bytes = utf8(column);
    return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
}

std::optional<QString> SqliteStatement::optText(int column) const
{
    if (isNull(column))
        return std::nullopt;
    return text(column);
}

std::string_view SqliteStatement::utf8(int column) const
{
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
    // Asked after the text, whose fetch may convert the value: an integer 120 becomes "120", size
    // 3.
    const int size = sqlite3_column_bytes(m_stmt, column);
    return data ? std::string_view(data, size_t(size)) : std::string_view();
}

} // namespace pos
