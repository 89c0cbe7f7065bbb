// Cursor::Impl: the state of a cursor and its prepared statements (see cursor_impl.cpp for how
// walks stream and re-seek). Internal to the store.
#pragma once

#include "store/cursor.hpp"
#include "store/detail/connection.hpp"
#include "store/detail/record.hpp"
#include "store/detail/schema_sql.hpp"
#include "store/detail/sqlite_util.hpp"

#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace kesta::store {

class Cursor::Impl final : public detail::ConnectionUser
{
public:
    Impl(std::shared_ptr<detail::Connection> connection, const Order &order,
            const std::vector<std::string> &readFields);
    ~Impl();
    Impl(const Impl &) = delete;
    Impl &operator=(const Impl &) = delete;

    void connectionClosing() override { dropStatements(); }

    void setOrder(const Order &order);
    void first();
    void next();
    void last();
    bool seek(std::span<const FieldValue> keys);
    bool locate(FieldRef field, const FieldValue &value);
    void insert();
    void edit();
    void setField(FieldRef field, const FieldValue &value);
    void clearField(FieldRef field);
    void post();
    void cancel() { m_state = CursorState::Browse; }
    void deleteRecord();
    Bookmark bookmark() const { return { m_rowid, m_hasRecord }; }
    bool gotoBookmark(const Bookmark &bookmark);

    const detail::Value &value(FieldRef field, const FieldDef *&def) const;

    bool eof() const { return m_eof; }
    bool hasRecord() const { return m_hasRecord || m_state != CursorState::Browse; }
    CursorState state() const { return m_state; }
    const TableDef &definition() const { return m_def; }
    void suspendUpdates() { ++m_suspended; }
    void resumeUpdates()
    {
        if (m_suspended > 0)
            --m_suspended;
    }

private:
    sqlite3 *db() const { return m_connection->handle(); }
    int fieldOf(FieldRef field) const;
    int slotOf(FieldRef field) const
    {
        // Fields given by number are the hot path of walks and bulk inserts.
        const int number = field.number();
        if (number >= 0 && static_cast<std::size_t>(number) < m_slotOfField.size()) {
            const int slot = m_slotOfField[static_cast<std::size_t>(number)];
            if (slot >= 0)
                return slot;
        }
        return slotOfSlow(field);
    }
    int slotOfSlow(FieldRef field) const;
    void bindCurrentKeys(sqlite3_stmt *stmt);
    void requireBrowse(const char *action) const;
    void useOrder(const IndexDef *index);
    void dropStatements();
    // The statement, prepared from makeSql() on first use only: hot paths build no SQL text.
    template <class MakeSql> sqlite3_stmt *prepared(detail::Statement &stmt, MakeSql makeSql)
    {
        if (!stmt)
            stmt = detail::Statement(db(), makeSql());
        return stmt.get();
    }
    std::string select(const std::string &where, const char *tail) const;
    std::string keyGreater(std::size_t count, const char *op) const;

    void stopLive();
    void startLive(sqlite3_stmt *stmt);
    void load(sqlite3_stmt *stmt);
    bool stepFrom(sqlite3_stmt *stmt);
    void moveAfterKey();
    bool reload();

    std::shared_ptr<detail::Connection> m_connection;
    const TableDef &m_def;

    // Projection: the fields this cursor reads.
    std::vector<int> m_slotOfField; // -1 when not read
    std::vector<const FieldDef *> m_slotDef;
    std::vector<bool> m_slotNotNull;
    std::string m_fieldColumns; // "\"A\", \"B\""

    // Order.
    std::vector<detail::KeyColumn> m_keys;
    std::string m_columns; // the select list
    std::string m_orderBy;
    bool m_keysFromRecord = false; // every key field is read, so a post knows its new key
    int m_rowidColumn = 0; // -1: the rowid is the field of m_rowidSlot
    int m_rowidSlot = -1;
    std::vector<int> m_keyColumn; // per key: its own column, -1 when taken from the record
    std::vector<int> m_keyMatchColumn; // per key: the column holding the key or its field
    int m_firstSlotColumn = 0;

    detail::Statement m_first, m_after, m_last, m_byRowid, m_insert, m_update, m_delete;
    std::vector<detail::Statement> m_seek; // by number of key values - 1
    std::vector<detail::Statement> m_locate; // by field * 2 + (blank ? 1 : 0)

    // Position.
    sqlite3_stmt *m_live = nullptr; // the statement a walk is streaming, if any
    std::uint64_t m_liveStamp = 0;
    bool m_hasRecord = false;
    bool m_hasKey = false; // the key of the last record visited, even once deleted
    bool m_eof = true;
    std::int64_t m_rowid = 0;
    std::uint64_t m_recordStamp = 0;
    detail::Record m_keyValues;
    detail::Record m_seekValues;
    detail::Record m_record;
    detail::Record m_edit;
    CursorState m_state = CursorState::Browse;
    int m_suspended = 0; // display updates: nothing to suspend at this layer
};

} // namespace kesta::store
