// Cursor::Impl: keyset walks over streamed statements.
//
// A walk keeps one prepared statement stepping ("... WHERE key > ? ORDER BY key", or the
// first/seek variants of it) for as long as the connection's change stamp stays put; when it
// moved (a post, a delete or a rollback anywhere on the table), the next step re-seeks from the
// current record's key. So a walk streams at SQLite's speed yet never misses or repeats a
// record because of writes in between. Every statement is prepared once per cursor and order.
//
// Result rows share one layout: the rowid (unless it is the 32-bit primary key field the cursor
// reads anyway), then the key columns the cursor cannot take from the fields it reads, then
// those fields ("slots", in definition order). Keys taken from the record are only worked out
// when a walk has to re-seek.
#include "store/detail/cursor_impl.hpp"

#include "store/table_error.hpp"

#include <utility>

namespace kesta::store {

using detail::Statement;
using detail::throwRefused;
using detail::Value;

namespace {

// Position matters: the lists {a, b} and {b, a} differ even though they hold the same names.
bool sameFieldList(const std::vector<std::string> &a, const std::vector<std::string> &b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (!sameIdentifier(a[i], b[i]))
            return false;
    }
    return true;
}

std::string joined(const std::vector<std::string> &names)
{
    std::string text;
    for (const std::string &name : names)
        text += (text.empty() ? "" : ";") + name;
    return text;
}

// nullptr: rowid order of a table without a primary index.
const IndexDef *resolveOrder(const TableDef &def, const Order &order)
{
    // A field list takes precedence over an index name, and the first index whose fields match
    // wins.
    if (!order.fieldNames().empty()) {
        for (const IndexDef &index : def.indexes) {
            if (sameFieldList(index.fields, order.fieldNames()))
                return &index;
        }
        throwRefused("no index on the fields " + joined(order.fieldNames()));
    }
    // The primary index may be nullptr, which means rowid order.
    if (order.indexName().empty())
        return def.primaryIndex();
    const IndexDef *index = def.findIndex(order.indexName());
    if (!index)
        throwRefused("no index named " + order.indexName());
    return index;
}

std::string parameterList(std::size_t count)
{
    std::string text;
    // Numbered parameters let one value be bound once and used twice: parameterList(3) gives "?1,
    // ?2, ?3".
    for (std::size_t i = 1; i <= count; ++i)
        text += (i > 1 ? ", ?" : "?") + std::to_string(i);
    return text;
}

int stepWrite(sqlite3 *db, sqlite3_stmt *stmt)
{
    const int rc = sqlite3_step(stmt);
    // The reset comes before the error check so that a failed write does not leave the statement
    // mid-step. sqlite3_changes is per connection, so it can still be read after the reset.
    sqlite3_reset(stmt);
    if (rc != SQLITE_DONE)
        detail::throwEngine(db, rc);
    return sqlite3_changes(db);
}

} // namespace

Cursor::Impl::Impl(std::shared_ptr<detail::Connection> connection, const Order &order,
        const std::vector<std::string> &readFields)
    : m_connection(std::move(connection)), m_def(m_connection->definition())
{
    db(); // refuse a closed table
    const std::size_t fieldCount = m_def.fields.size();
    // An empty readFields list marks every field as read. A name listed twice simply sets the same
    // flag again.
    std::vector<bool> read(fieldCount, readFields.empty());
    for (const std::string &name : readFields) {
        const int field = m_def.fieldNumber(name);
        if (field < 0)
            throwRefused("no field named " + name);
        read[static_cast<std::size_t>(field)] = true;
    }
    m_slotOfField.assign(fieldCount, -1);
    // Slots follow definition order, not readFields order: readFields {"c", "a"} over fields a, b,
    // c gives slot 0 = a and slot 1 = c.
    for (std::size_t field = 0; field < fieldCount; ++field) {
        if (!read[field])
            continue;
        m_slotOfField[field] = static_cast<int>(m_slotDef.size());
        m_slotDef.push_back(&m_def.fields[field]);
        m_slotNotNull.push_back(detail::isStoredNotNull(m_def, static_cast<int>(field)));
        m_fieldColumns +=
                (m_fieldColumns.empty() ? "" : ", ") + detail::quoted(m_def.fields[field].name);
    }
    m_record.resize(m_slotDef.size());
    m_edit.resize(m_slotDef.size());
    // Two locate statements per field: index 2n is "= ?1" and index 2n+1 is "IS NULL".
    m_locate.resize(fieldCount * 2);
    useOrder(resolveOrder(m_def, order));
    // Attached only after every check that can raise, so a constructor that fails leaves no
    // dangling user.
    m_connection->attach(this);
}

Cursor::Impl::~Impl()
{
    m_connection->detach(this);
}

void Cursor::Impl::useOrder(const IndexDef *index)
{
    m_keys = detail::orderKeys(m_def, index);
    m_rowidSlot = -1;
    // When the primary key is the rowid field, the rowid comes from that field's slot. If the
    // cursor does not read it, the slot is -1 and a rowid column is added instead.
    if (detail::primaryIsRowid(m_def))
        m_rowidSlot = m_slotOfField[static_cast<std::size_t>(
                m_def.fieldNumber(m_def.primaryIndex()->fields[0]))];
    std::vector<std::string> columns;
    m_rowidColumn = -1;
    if (m_rowidSlot < 0) {
        m_rowidColumn = 0;
        columns.push_back("rowid");
    }
    const std::size_t keyCount = m_keys.size();
    m_keyColumn.assign(keyCount, -1);
    m_keyMatchColumn.assign(keyCount, -1);
    m_keysFromRecord = true;
    for (std::size_t k = 0; k < keyCount; ++k) {
        const detail::KeyColumn &key = m_keys[k];
        // A negative field means a rowid key, which is matched against the rowid column.
        if (key.field < 0) {
            m_keyMatchColumn[k] = m_rowidColumn; // rowid order: there is no primary key field
        } else if (m_slotOfField[static_cast<std::size_t>(key.field)] < 0) {
            m_keyColumn[k] = m_keyMatchColumn[k] = static_cast<int>(columns.size());
            columns.push_back(key.expression);
            m_keysFromRecord = false;
        }
    }
    m_firstSlotColumn = static_cast<int>(columns.size());
    // Keys read as fields match at their slot's column. With a rowid column and one key column,
    // slots start at 2, so slot 3 is column 5.
    for (std::size_t k = 0; k < keyCount; ++k) {
        if (m_keyMatchColumn[k] < 0)
            m_keyMatchColumn[k] =
                    m_firstSlotColumn + m_slotOfField[static_cast<std::size_t>(m_keys[k].field)];
    }
    m_columns.clear();
    for (const std::string &column : columns)
        m_columns += column + ", ";
    m_columns += m_fieldColumns;
    m_orderBy = " ORDER BY ";
    for (std::size_t k = 0; k < keyCount; ++k)
        m_orderBy += (k > 0 ? ", " : "") + m_keys[k].expression;
    m_keyValues.assign(keyCount, Value {});
    m_seekValues.assign(keyCount, Value {});
    m_seek.clear();
    m_seek.resize(keyCount);
    // Every read statement is built from the columns and ORDER BY just rebuilt. Insert, update and
    // delete statements do not depend on the order and are kept.
    for (Statement &stmt : m_locate)
        stmt.finalize();
    m_first.finalize();
    m_after.finalize();
    m_last.finalize();
    m_byRowid.finalize();
    // The position is dropped, so callers follow with first().
    m_live = nullptr;
    m_hasRecord = m_hasKey = false;
    m_eof = true;
}

void Cursor::Impl::dropStatements()
{
    // m_live is cleared first so that nothing later resets a finalized statement.
    m_live = nullptr;
    for (Statement *stmt :
            { &m_first, &m_after, &m_last, &m_byRowid, &m_insert, &m_update, &m_delete })
        stmt->finalize();
    for (Statement &stmt : m_seek)
        stmt.finalize();
    for (Statement &stmt : m_locate)
        stmt.finalize();
}

std::string Cursor::Impl::select(const std::string &where, const char *tail) const
{
    std::string sql = "SELECT " + m_columns + " FROM " + detail::quoted(detail::kTableName);
    if (!where.empty())
        sql += " WHERE " + where;
    // tail is either empty or begins with a space, such as " ORDER BY ...".
    return sql + tail;
}

// "(k1, ..., kn) op (?1, ..., ?n)" over the first `count` keys, led by a plain range term on
// the first key so that SQLite seeks the index even for expression keys.
std::string Cursor::Impl::keyGreater(std::size_t count, const char *op) const
{
    if (count == 1)
        return m_keys[0].expression + " " + op + " ?1";
    std::string keys;
    for (std::size_t k = 0; k < count; ++k)
        keys += (k > 0 ? ", " : "") + m_keys[k].expression;
    // For two keys and ">", this gives "k1 >= ?1 AND (k1, k2) > (?1, ?2)". The row-value test
    // decides the order, and the leading term only narrows the range.
    return m_keys[0].expression + " >= ?1 AND (" + keys + ") " + op + " (" + parameterList(count)
            + ")";
}

int Cursor::Impl::fieldOf(FieldRef field) const
{
    int number = field.number();
    // A number takes precedence over a name, and the error message names whichever one was given.
    if (number < 0)
        number = m_def.fieldNumber(field.name());
    if (number < 0 || static_cast<std::size_t>(number) >= m_def.fields.size())
        throwRefused(field.number() >= 0 ? "no field number " + std::to_string(field.number())
                                         : "no field named " + std::string(field.name()));
    return number;
}

int Cursor::Impl::slotOfSlow(FieldRef field) const
{
    const int number = fieldOf(field);
    const int slot = m_slotOfField[static_cast<std::size_t>(number)];
    if (slot < 0)
        throwRefused("field " + m_def.fields[static_cast<std::size_t>(number)].name
                + " is not read by this cursor");
    return slot;
}

void Cursor::Impl::requireBrowse(const char *action) const
{
    if (m_state != CursorState::Browse)
        throwRefused(std::string("cannot ") + action
                + " while a record is being edited; post or cancel it first");
}

void Cursor::Impl::stopLive()
{
    // The reset ends the stepping walk. A null m_live tells next() that it must re-seek.
    if (m_live)
        sqlite3_reset(m_live);
    m_live = nullptr;
}

void Cursor::Impl::startLive(sqlite3_stmt *stmt)
{
    m_live = stmt;
    // next() keeps stepping this statement only while the stamp equals the one taken here.
    m_liveStamp = m_connection->changeStamp();
}

void Cursor::Impl::load(sqlite3_stmt *stmt)
{
    const std::size_t slotCount = m_slotDef.size();
    for (std::size_t s = 0; s < slotCount; ++s)
        detail::readField(
                stmt, m_firstSlotColumn + static_cast<int>(s), *m_slotDef[s], m_record[s]);
    m_rowid = m_rowidColumn >= 0 ? sqlite3_column_int64(stmt, m_rowidColumn)
                                 : m_record[static_cast<std::size_t>(m_rowidSlot)].integer;
    // When every key comes from the read fields, the keys are worked out later, in
    // bindCurrentKeys, and only if a re-seek needs them.
    if (!m_keysFromRecord) {
        for (std::size_t k = 0; k < m_keys.size(); ++k) {
            if (m_keyColumn[k] >= 0)
                detail::readKey(stmt, m_keyColumn[k], m_keys[k].domain, m_keyValues[k]);
        }
    }
    m_hasRecord = m_hasKey = true;
    m_eof = false;
    // edit() compares this stamp with the connection's to decide whether it must re-read the
    // record.
    m_recordStamp = m_connection->changeStamp();
}

// Binds the current record's key as ?1..?n, working out the keys taken from the record.
void Cursor::Impl::bindCurrentKeys(sqlite3_stmt *stmt)
{
    for (std::size_t k = 0; k < m_keys.size(); ++k) {
        // Keys without a column of their own are worked out now, from the rowid or from the
        // record's field.
        if (m_keyColumn[k] < 0) {
            const int field = m_keys[k].field;
            if (field < 0) {
                m_keyValues[k].kind = Value::Kind::Int;
                m_keyValues[k].integer = m_rowid;
            } else {
                detail::keyOf(m_record[static_cast<std::size_t>(
                                      m_slotOfField[static_cast<std::size_t>(field)])],
                        m_keys[k].domain, m_keyValues[k]);
            }
        }
        detail::bindValue(stmt, static_cast<int>(k + 1), m_keyValues[k]);
    }
}

// One step of `stmt` into the current record: false when it has no more rows.
bool Cursor::Impl::stepFrom(sqlite3_stmt *stmt)
{
    try {
        if (!detail::stepRow(db(), stmt))
            return false;
        load(stmt);
        return true;
    } catch (...) {
        // A half-read record is no position to continue from.
        sqlite3_reset(stmt);
        if (m_live == stmt)
            m_live = nullptr;
        m_hasRecord = m_hasKey = false;
        m_eof = true;
        throw;
    }
}

// Positions on the first record after the current key; eof (and no record) when none.
void Cursor::Impl::moveAfterKey()
{
    // The comparison is strict so the current record is not visited again. Since the keys end with
    // the primary key, no two records tie.
    sqlite3_stmt *stmt = prepared(
            m_after, [&] { return select(keyGreater(m_keys.size(), ">"), m_orderBy.c_str()); });
    bindCurrentKeys(stmt);
    if (stepFrom(stmt)) {
        startLive(stmt);
    } else {
        // m_hasKey stays set, so a later next() re-seeks after the same key rather than starting
        // again at first().
        m_eof = true;
        m_hasRecord = false;
    }
}

// Re-reads the current record by its rowid: false when it is gone.
bool Cursor::Impl::reload()
{
    sqlite3_stmt *stmt = prepared(m_byRowid, [&] { return select("rowid = ?1", ""); });
    sqlite3_bind_int64(stmt, 1, m_rowid);
    if (!stepFrom(stmt))
        return false;
    // Only one row is wanted, so the statement is reset rather than made live.
    sqlite3_reset(stmt);
    return true;
}

void Cursor::Impl::setOrder(const Order &order)
{
    requireBrowse("change the order");
    db();
    // The order is resolved before anything changes, so an unknown index leaves the cursor as it
    // was.
    const IndexDef *index = resolveOrder(m_def, order);
    stopLive();
    useOrder(index);
    first();
}

void Cursor::Impl::first()
{
    requireBrowse("move");
    stopLive();
    sqlite3_stmt *stmt = prepared(m_first, [&] { return select({}, m_orderBy.c_str()); });
    if (stepFrom(stmt)) {
        startLive(stmt);
    } else {
        m_hasRecord = m_hasKey = false;
        m_eof = true;
    }
}

void Cursor::Impl::next()
{
    requireBrowse("move");
    db();
    // With no key (never positioned, or first() found nothing), next() behaves as first().
    if (!m_hasKey) {
        first();
        return;
    }
    if (m_live && m_liveStamp == m_connection->changeStamp()) {
        // This fast path runs only when nothing has changed. At the end of the rows the last
        // record stays loaded, so hasRecord() remains true.
        if (!stepFrom(m_live)) {
            m_live = nullptr;
            m_eof = true;
        }
        return;
    }
    stopLive();
    const bool hadRecord = m_hasRecord;
    // Something was written since the walk began, so the cursor re-seeks from the current key. At
    // eof the previous record stays current.
    moveAfterKey();
    if (m_eof)
        m_hasRecord = hadRecord; // the last record stays current at the end
}

void Cursor::Impl::last()
{
    requireBrowse("move");
    stopLive();
    // A descending LIMIT 1 query is never made live, so a next() after last() re-seeks and reaches
    // eof.
    sqlite3_stmt *stmt = prepared(m_last, [&] {
        std::string orderBy = " ORDER BY ";
        for (std::size_t k = 0; k < m_keys.size(); ++k)
            orderBy += (k > 0 ? ", " : "") + m_keys[k].expression + " DESC";
        return select({}, (orderBy + " LIMIT 1").c_str());
    });
    if (stepFrom(stmt)) {
        sqlite3_reset(stmt);
    } else {
        m_hasRecord = m_hasKey = false;
        m_eof = true;
    }
}

bool Cursor::Impl::seek(std::span<const FieldValue> keys)
{
    requireBrowse("move");
    db();
    const std::size_t count = keys.size();
    // The count must be between 1 and the number of keys in the order, including the primary key
    // fields appended to it.
    if (count == 0 || count > m_keys.size())
        throwRefused("seek needs 1 to " + std::to_string(m_keys.size()) + " key values");
    for (std::size_t k = 0; k < count; ++k) {
        // When toKey rejects the value, no record can match, so the call returns false before
        // anything moves.
        if (!detail::toKey(keys[k], m_keys[k].domain, m_seekValues[k]))
            return false;
    }
    stopLive();
    sqlite3_stmt *stmt = prepared(
            m_seek[count - 1], [&] { return select(keyGreater(count, ">="), m_orderBy.c_str()); });
    for (std::size_t k = 0; k < count; ++k)
        detail::bindValue(stmt, static_cast<int>(k + 1), m_seekValues[k]);
    // The >= query lands on the first record at or after the keys. Seeking 5 among keys 3 and 7
    // lands on 7, which fails the equality check below, so the call returns false and m_record is
    // left untouched.
    if (!detail::stepRow(db(), stmt))
        return false;
    for (std::size_t k = 0; k < count; ++k) {
        if (!detail::keyEquals(stmt, m_keyMatchColumn[k], m_seekValues[k])) {
            sqlite3_reset(stmt);
            return false;
        }
    }
    // Set before load() so the catch below and later stopLive() calls cover this statement.
    m_live = stmt; // so that a failed load resets it
    try {
        load(stmt);
    } catch (...) {
        sqlite3_reset(stmt);
        m_live = nullptr;
        m_hasRecord = m_hasKey = false;
        m_eof = true;
        throw;
    }
    startLive(stmt);
    return true;
}

bool Cursor::Impl::locate(FieldRef field, const FieldValue &value)
{
    requireBrowse("move");
    db();
    const int number = fieldOf(field);
    const FieldDef &def = m_def.fields[static_cast<std::size_t>(number)];
    // An empty bytes value means "blank" because empty strings are stored as NULL; it matches with
    // IS NULL.
    const bool blank = value.kind() == FieldValue::Kind::Bytes && value.asBytes().empty();
    Value target;
    if (!blank && !detail::toKey(value, detail::domainOf(def.type), target))
        return false;
    stopLive();
    sqlite3_stmt *stmt =
            prepared(m_locate[static_cast<std::size_t>(number) * 2 + (blank ? 1 : 0)], [&] {
                return select(detail::quoted(def.name) + (blank ? " IS NULL" : " = ?1"),
                        (m_orderBy + " LIMIT 1").c_str());
            });
    if (!blank)
        detail::bindValue(stmt, 1, target);
    if (!stepFrom(stmt))
        return false;
    // LIMIT 1 gives a single row, so the statement is reset and not made live; a later next()
    // re-seeks.
    sqlite3_reset(stmt);
    return true;
}

void Cursor::Impl::insert()
{
    requireBrowse("insert");
    db();
    for (Value &value : m_edit)
        value.setNull();
    m_state = CursorState::Insert;
}

void Cursor::Impl::edit()
{
    // A second edit() is a no-op. In Insert state, requireBrowse below raises.
    if (m_state == CursorState::Edit)
        return;
    requireBrowse("edit");
    db();
    if (!m_hasRecord)
        throwRefused("no current record to edit");
    // Someone wrote since we read it: edit what is there now, not our old copy.
    if (m_recordStamp != m_connection->changeStamp()) {
        stopLive();
        // reload() found no row with this rowid, so the record was deleted.
        if (!reload()) {
            m_hasRecord = false;
            throwRefused("the record was deleted");
        }
    }
    m_edit = m_record;
    m_state = CursorState::Edit;
}

void Cursor::Impl::setField(FieldRef field, const FieldValue &value)
{
    if (m_state == CursorState::Browse)
        throwRefused("setField needs insert() or edit() first");
    const std::size_t slot = static_cast<std::size_t>(slotOf(field));
    const FieldDef &def = *m_slotDef[slot];
    Value &out = m_edit[slot];
    // The common case of bulk writes, without the general checks' calls.
    if (def.type == FieldType::Float64 && value.kind() == FieldValue::Kind::Float
            && value.asFloat() == value.asFloat()) {
        out.kind = Value::Kind::Float;
        out.real = value.asFloat();
        return;
    }
    detail::assignField(def, value, out);
}

void Cursor::Impl::clearField(FieldRef field)
{
    if (m_state == CursorState::Browse)
        throwRefused("clearField needs insert() or edit() first");
    m_edit[static_cast<std::size_t>(slotOf(field))].setNull();
}

void Cursor::Impl::post()
{
    if (m_state == CursorState::Browse)
        return;
    sqlite3 *db = this->db();
    const std::size_t slotCount = m_slotDef.size();
    // Required fields are checked before any write, so a refused post leaves the table untouched
    // and the edit pending.
    for (std::size_t s = 0; s < slotCount; ++s) {
        if (m_slotNotNull[s] && m_edit[s].kind == Value::Kind::Null)
            throwRefused("field " + m_slotDef[s]->name + " needs a value");
    }
    std::int64_t rowid = m_rowid;
    if (m_state == CursorState::Insert) {
        if (slotCount == 0)
            throwRefused("this cursor reads no field to insert");
        sqlite3_stmt *stmt = prepared(m_insert, [&] {
            return "INSERT INTO " + detail::quoted(detail::kTableName) + " (" + m_fieldColumns
                    + ") VALUES (" + parameterList(slotCount) + ")";
        });
        for (std::size_t s = 0; s < slotCount; ++s)
            detail::bindValue(stmt, static_cast<int>(s + 1), m_edit[s]);
        stepWrite(db, stmt);
        // The new record's rowid becomes the cursor's position.
        rowid = sqlite3_last_insert_rowid(db);
    } else {
        // An edit on a cursor that reads no field writes nothing but still returns to Browse.
        if (slotCount > 0) {
            sqlite3_stmt *stmt = prepared(m_update, [&] {
                std::string sql = "UPDATE " + detail::quoted(detail::kTableName) + " SET ";
                for (std::size_t s = 0; s < slotCount; ++s)
                    sql += (s > 0 ? ", " : "") + detail::quoted(m_slotDef[s]->name) + " = ?"
                            + std::to_string(s + 1);
                return sql + " WHERE rowid = ?" + std::to_string(slotCount + 1);
            });
            for (std::size_t s = 0; s < slotCount; ++s)
                detail::bindValue(stmt, static_cast<int>(s + 1), m_edit[s]);
            sqlite3_bind_int64(stmt, static_cast<int>(slotCount + 1), m_rowid);
            // Zero changed rows means the rowid no longer exists.
            if (stepWrite(db, stmt) == 0)
                throwRefused("the record was deleted");
        }
    }
    stopLive();
    // The pending buffer becomes the record. The old values left in m_edit are overwritten by the
    // next insert() or edit().
    std::swap(m_record, m_edit);
    m_state = CursorState::Browse;
    m_rowid = rowid;
    // When every key comes from the read fields, the record in hand is complete. Otherwise it is
    // re-read to fetch its key columns.
    if (m_keysFromRecord) {
        m_hasRecord = m_hasKey = true;
        m_eof = false;
        m_recordStamp = m_connection->changeStamp();
    } else if (!reload()) {
        throwRefused("the posted record is gone");
    }
}

void Cursor::Impl::deleteRecord()
{
    requireBrowse("delete");
    sqlite3 *db = this->db();
    if (!m_hasRecord)
        throwRefused("no current record to delete");
    stopLive();
    sqlite3_stmt *stmt = prepared(m_delete, [] {
        return "DELETE FROM " + detail::quoted(detail::kTableName) + " WHERE rowid = ?1";
    });
    sqlite3_bind_int64(stmt, 1, m_rowid);
    stepWrite(db, stmt);
    // m_record still holds the deleted record's values, so moveAfterKey binds its key and lands on
    // the record after it, or on eof with no record.
    m_hasRecord = false;
    moveAfterKey();
}

bool Cursor::Impl::gotoBookmark(const Bookmark &bookmark)
{
    requireBrowse("move");
    db();
    if (!bookmark.valid)
        return false;
    stopLive();
    // The old position is saved so that a bookmark to a vanished record leaves the cursor where it
    // was.
    const std::int64_t rowid = m_rowid;
    const bool hadRecord = m_hasRecord;
    m_rowid = bookmark.rowid;
    if (reload())
        return true;
    m_rowid = rowid;
    m_hasRecord = hadRecord;
    return false;
}

const Value &Cursor::Impl::value(FieldRef field, const FieldDef *&def) const
{
    const int slot = slotOf(field);
    def = m_slotDef[static_cast<std::size_t>(slot)];
    // In Edit or Insert the pending value is returned even when there is no current record.
    if (m_state != CursorState::Browse)
        return m_edit[static_cast<std::size_t>(slot)];
    if (!m_hasRecord)
        throwRefused("no current record");
    return m_record[static_cast<std::size_t>(slot)];
}

} // namespace kesta::store
