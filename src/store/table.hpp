// Table: one record table in its own SQLite file, opened once and shared by its cursors (they
// use the Table's connection). Every failure is raised as TableError.
//
// Batch is the table's transaction: RAII, nestable (the outermost one is a transaction, inner
// ones savepoints); it commits when its scope ends normally and rolls back when the scope is
// left by an exception.
#pragma once

#include "store/table_def.hpp"

#include <filesystem>
#include <memory>

namespace kesta::store {

namespace detail {
class Connection;
}

class Table
{
public:
    // Creates the table file `file` (named by the caller, e.g. folder / "MITDATA.DB") from the
    // definition. Exists when the file is there already; no file is left after a failure.
    static void create(const std::filesystem::path &file, const TableDef &def);
    // Opens an existing table file and checks that it is ours, whole and of this definition:
    // Damaged (with the system's damaged-data text) otherwise, Missing when there is no file.
    static Table open(const std::filesystem::path &file, const TableDef &def);

    Table(Table &&other) noexcept;
    Table &operator=(Table &&other) noexcept;
    ~Table();

    // Closes the connection; cursors still open on the table become unusable (their calls
    // raise Engine errors) and an unfinished batch is rolled back.
    void close();
    bool isOpen() const;
    const TableDef &definition() const;
    const std::filesystem::path &file() const;

    class Batch;

private:
    friend class Cursor;
    explicit Table(std::shared_ptr<detail::Connection> connection);

    std::shared_ptr<detail::Connection> m_connection;
};

class Table::Batch
{
public:
    explicit Batch(Table &table);
    // Commits, or rolls back when an exception is unwinding through the scope. A failed
    // commit is rolled back and raised.
    ~Batch() noexcept(false);
    Batch(const Batch &) = delete;
    Batch &operator=(const Batch &) = delete;

    // Commits now rather than at the end of the scope.
    void commit();
    // Rolls back now.
    void rollback();

private:
    std::shared_ptr<detail::Connection> m_connection;
    int m_depth = 0;
    int m_uncaught = 0;
    bool m_ended = false;
};

} // namespace kesta::store
