// Table and Table::Batch.
#include "store/table.hpp"

#include "store/detail/connection.hpp"
#include "store/detail/table_file.hpp"

#include <exception>
#include <stdexcept>
#include <utility>

namespace kesta::store {

void Table::create(const std::filesystem::path &file, const TableDef &def)
{
    detail::createTableFile(file, def);
}

Table Table::open(const std::filesystem::path &file, const TableDef &def)
{
    return Table(detail::Connection::open(file, def));
}

Table::Table(std::shared_ptr<detail::Connection> connection) : m_connection(std::move(connection))
{
}

Table::Table(Table &&other) noexcept = default;

Table &Table::operator=(Table &&other) noexcept
{
    if (this != &other) {
        // This closes the shared connection itself, not just this reference, so cursors still
        // holding it lose it too.
        close();
        m_connection = std::move(other.m_connection);
    }
    return *this;
}

Table::~Table()
{
    close();
}

void Table::close()
{
    if (m_connection)
        m_connection->close();
}

bool Table::isOpen() const
{
    return m_connection && m_connection->isOpen();
}

const TableDef &Table::definition() const
{
    return m_connection->definition();
}

const std::filesystem::path &Table::file() const
{
    return m_connection->file();
}

Table::Batch::Batch(Table &table)
    : m_connection(table.m_connection), m_uncaught(std::uncaught_exceptions())
{
    if (!m_connection)
        throw std::logic_error("batch on a moved-from table");
    // The depth returned is handed back to endBatch so that the right transaction or savepoint
    // ends.
    m_depth = m_connection->beginBatch();
}

Table::Batch::~Batch() noexcept(false)
{
    if (m_ended)
        return;
    // The batch is marked ended before endBatch runs, so a throw from it is not retried by the
    // destructor.
    m_ended = true;
    const bool unwinding = std::uncaught_exceptions() > m_uncaught;
    if (unwinding) {
        m_connection->endBatch(m_depth, false);
        return;
    }
    m_connection->endBatch(m_depth, true);
}

void Table::Batch::commit()
{
    if (m_ended)
        return;
    m_ended = true;
    m_connection->endBatch(m_depth, true);
}

void Table::Batch::rollback()
{
    if (m_ended)
        return;
    m_ended = true;
    m_connection->endBatch(m_depth, false);
}

} // namespace kesta::store
