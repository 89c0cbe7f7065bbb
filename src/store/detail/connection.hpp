// The one SQLite connection of an open table file, shared by the Table object and every cursor
// on it, with the nesting of batches and the change stamp that tells cursors whether their
// streaming statements still reflect the table.
//
// States: Open -close()-> Closed. close() first lets every attached cursor drop its prepared
// statements, then rolls back an unfinished batch and closes the connection; in DELETE journal
// mode no -journal file outlives it.
#pragma once

#include "store/table_def.hpp"

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace kesta::store::detail {

// What a cursor does when its connection closes under it.
class ConnectionUser
{
public:
    virtual void connectionClosing() = 0;

protected:
    ~ConnectionUser() = default;
};

class Connection
{
public:
    static std::shared_ptr<Connection> open(const std::filesystem::path &file, const TableDef &def);
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    void close();
    bool isOpen() const { return m_db != nullptr; }
    // The handle; raises an Engine error once the table is closed.
    sqlite3 *handle() const;
    const TableDef &definition() const { return m_def; }
    const std::filesystem::path &file() const { return m_file; }

    // Moves on every insert, update and delete of this connection and on every rollback, so a
    // cursor can keep stepping one statement exactly as long as nothing changed.
    std::uint64_t changeStamp() const
    {
        return static_cast<std::uint64_t>(sqlite3_total_changes64(m_db)) + m_rollbacks;
    }

    void attach(ConnectionUser *user);
    void detach(ConnectionUser *user);

    // Batches: the outermost begins a transaction, inner ones savepoints. They end in reverse
    // order of beginning; endBatch commits (or releases) or rolls back the innermost one.
    int beginBatch();
    void endBatch(int depth, bool commit);

private:
    Connection(sqlite3 *db, std::filesystem::path file, TableDef def);
    void rollBack(int depth, const std::string &savepoint);

    sqlite3 *m_db = nullptr;
    std::filesystem::path m_file;
    TableDef m_def;
    std::vector<ConnectionUser *> m_users;
    std::uint64_t m_rollbacks = 0;
    int m_batchDepth = 0;
};

} // namespace kesta::store::detail
