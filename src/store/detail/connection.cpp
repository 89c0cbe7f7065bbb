// The shared connection of a table file.
#include "store/detail/connection.hpp"

#include "store/detail/sqlite_util.hpp"
#include "store/detail/table_file.hpp"

#include <algorithm>
#include <cassert>
#include <string>
#include <utility>

namespace kesta::store::detail {

std::shared_ptr<Connection> Connection::open(const std::filesystem::path &file, const TableDef &def)
{
    // The constructor is private, so std::make_shared cannot reach it and the object is created
    // with new.
    sqlite3 *db = openTableFile(file, def);
    return std::shared_ptr<Connection>(new Connection(db, file, def));
}

Connection::Connection(sqlite3 *db, std::filesystem::path file, TableDef def)
    : m_db(db), m_file(std::move(file)), m_def(std::move(def))
{
}

Connection::~Connection()
{
    close();
}

void Connection::close()
{
    // A second close(), for example from the destructor after an explicit close, returns here.
    if (!m_db)
        return;
    // A user may detach itself while being told; work on a copy.
    const std::vector<ConnectionUser *> users = m_users;
    // Users are told before the handle closes so they can finalize their statements first.
    for (ConnectionUser *user : users)
        user->connectionClosing();
    m_users.clear();
    // Rolls back only when a batch is open and SQLite is not back in autocommit, which it may be
    // if it already ended the transaction itself.
    if (m_batchDepth > 0 && !sqlite3_get_autocommit(m_db))
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    m_batchDepth = 0;
    sqlite3_close_v2(m_db);
    m_db = nullptr;
}

sqlite3 *Connection::handle() const
{
    if (!m_db)
        throwRefused("table is closed: " + m_file.string());
    return m_db;
}

void Connection::attach(ConnectionUser *user)
{
    m_users.push_back(user);
}

void Connection::detach(ConnectionUser *user)
{
    m_users.erase(std::remove(m_users.begin(), m_users.end(), user), m_users.end());
}

int Connection::beginBatch()
{
    sqlite3 *db = handle();
    // The outer batch takes the write lock at once. Inner ones are savepoints named after their
    // depth: a second call creates "batch2" and returns 2.
    if (m_batchDepth == 0)
        execute(db, "BEGIN IMMEDIATE");
    else
        execute(db, ("SAVEPOINT batch" + std::to_string(m_batchDepth + 1)).c_str());
    return ++m_batchDepth;
}

void Connection::endBatch(int depth, bool commit)
{
    // Only the innermost batch can end. For example, endBatch(1) while the depth is 2 does
    // nothing.
    if (!m_db || depth != m_batchDepth) // closed meanwhile (and rolled back there)
        return;
    assert(depth > 0);
    --m_batchDepth;
    const std::string savepoint = "batch" + std::to_string(depth);
    if (commit) {
        // Depth 1 commits the transaction. Deeper batches release their savepoint: depth 3 runs
        // "RELEASE batch3".
        const std::string sql = depth == 1 ? "COMMIT" : "RELEASE " + savepoint;
        const int rc = sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK)
            return;
        // The error text is copied first because the rollback statements replace the connection's
        // error message.
        const std::string text = sqlite3_errmsg(m_db);
        rollBack(depth, savepoint);
        throwEngineText(rc, text);
    }
    rollBack(depth, savepoint);
}

// Never raises: it runs while an exception unwinds, and a failure can only mean SQLite has
// rolled the transaction back already.
void Connection::rollBack(int depth, const std::string &savepoint)
{
    // Counted even when SQLite has already rolled back. sqlite3_total_changes64 never drops on a
    // rollback, so this keeps changeStamp moving and makes cursors re-seek.
    ++m_rollbacks;
    if (sqlite3_get_autocommit(m_db))
        return;
    if (depth == 1) {
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    } else {
        // ROLLBACK TO leaves the savepoint open, so the RELEASE that follows removes it. Together
        // they undo only the inner batch and keep the outer transaction.
        sqlite3_exec(m_db, ("ROLLBACK TO " + savepoint).c_str(), nullptr, nullptr, nullptr);
        sqlite3_exec(m_db, ("RELEASE " + savepoint).c_str(), nullptr, nullptr, nullptr);
    }
}

} // namespace kesta::store::detail
