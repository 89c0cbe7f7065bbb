// Thin helpers over the SQLite C API used throughout the store: an owning statement handle and
// the translation of result codes into TableError (corruption becomes Damaged).
#pragma once

#include <sqlite3.h>

#include <string>
#include <string_view>

namespace kesta::store::detail {

// Raises the TableError for a failed call: SQLITE_CORRUPT and SQLITE_NOTADB as Damaged, any
// other code as Engine with the connection's error text (prefixed by `doing` when given).
[[noreturn]] void throwEngine(sqlite3 *db, int rc, std::string_view doing = {});
// The same for a code and text saved earlier.
[[noreturn]] void throwEngineText(int rc, std::string text);
// Raises an Engine error with our own text, for refused operations.
[[noreturn]] void throwRefused(std::string text);

// Runs SQL text that returns no rows we need; raises on failure.
void execute(sqlite3 *db, const char *sql);

// An owning prepared statement. Prepared with SQLITE_PREPARE_PERSISTENT since cursors keep
// theirs for their whole life.
class Statement
{
public:
    Statement() = default;
    Statement(sqlite3 *db, std::string_view sql);
    ~Statement() { finalize(); }
    Statement(Statement &&other) noexcept : m_stmt(other.m_stmt) { other.m_stmt = nullptr; }
    Statement &operator=(Statement &&other) noexcept;
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    sqlite3_stmt *get() const { return m_stmt; }
    explicit operator bool() const { return m_stmt != nullptr; }
    // Ends a run so the statement holds no read lock; the bindings stay.
    void reset() const
    {
        if (m_stmt)
            sqlite3_reset(m_stmt);
    }
    void finalize();

private:
    sqlite3_stmt *m_stmt = nullptr;
};

// Steps a statement once: true on a row, false when done (the statement is then reset);
// raises on an error after resetting the statement.
bool stepRow(sqlite3 *db, sqlite3_stmt *stmt);

// Runs a one-row, one-column statement and returns its integer or text.
long long queryInteger(sqlite3 *db, const char *sql);
std::string queryText(sqlite3 *db, const char *sql);

} // namespace kesta::store::detail
