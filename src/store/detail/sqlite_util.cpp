// SQLite helpers: statement ownership and error translation.
#include "store/detail/sqlite_util.hpp"

#include "store/table_error.hpp"

#include <utility>

namespace kesta::store::detail {

void throwEngine(sqlite3 *db, int rc, std::string_view doing)
{
    // db may be null, as after a failed close, when only the code's generic text is available.
    std::string text = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    if (!doing.empty())
        text = std::string(doing) + ": " + text;
    throwEngineText(rc, std::move(text));
}

void throwEngineText(int rc, std::string text)
{
    // Masking drops the extended-code bits. For example, SQLITE_CORRUPT_VTAB reduces to
    // SQLITE_CORRUPT and is reported as damaged.
    const int primary = rc & 0xff;
    if (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB)
        throw damagedTable(std::move(text));
    throw TableError(TableErrorKind::Engine, text, text);
}

void throwRefused(std::string text)
{
    throw TableError(TableErrorKind::Engine, text, text);
}

void execute(sqlite3 *db, const char *sql)
{
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        throwEngine(db, rc);
}

Statement::Statement(sqlite3 *db, std::string_view sql)
{
    // The explicit length means the SQL needs no terminating NUL.
    const int rc = sqlite3_prepare_v3(db, sql.data(), static_cast<int>(sql.size()),
            SQLITE_PREPARE_PERSISTENT, &m_stmt, nullptr);
    if (rc != SQLITE_OK) {
        // A failed prepare may still leave a handle, and finalizing a null pointer is harmless in
        // SQLite.
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        throwEngine(db, rc);
    }
}

Statement &Statement::operator=(Statement &&other) noexcept
{
    if (this != &other) {
        // Our own statement is released before the other's is taken, so neither leaks.
        finalize();
        m_stmt = std::exchange(other.m_stmt, nullptr);
    }
    return *this;
}

void Statement::finalize()
{
    if (m_stmt) {
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
    }
}

bool stepRow(sqlite3 *db, sqlite3_stmt *stmt)
{
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE) {
        // Resetting on completion releases the statement's read lock while keeping its bindings.
        sqlite3_reset(stmt);
        return false;
    }
    sqlite3_reset(stmt);
    throwEngine(db, rc);
}

long long queryInteger(sqlite3 *db, const char *sql)
{
    Statement stmt(db, sql);
    if (!stepRow(db, stmt.get()))
        throwRefused(std::string("no result from ") + sql);
    return sqlite3_column_int64(stmt.get(), 0);
}

std::string queryText(sqlite3 *db, const char *sql)
{
    Statement stmt(db, sql);
    if (!stepRow(db, stmt.get()))
        throwRefused(std::string("no result from ") + sql);
    const unsigned char *text = sqlite3_column_text(stmt.get(), 0);
    // A NULL column yields a null pointer, which is returned as an empty string.
    return text ? std::string(reinterpret_cast<const char *>(text)) : std::string();
}

} // namespace kesta::store::detail
