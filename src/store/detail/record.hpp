// Record buffers of a cursor and the conversions at their edges: a FieldValue checked against
// its field before it enters a buffer, a column of a result row checked before it is read
// into one (file contents are outside input), and a buffer value bound to a statement.
// Buffers are reused from record to record, so a walk does not allocate per field.
#pragma once

#include "store/cursor.hpp"
#include "store/detail/schema_sql.hpp"
#include "store/table_def.hpp"

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kesta::store::detail {

struct Value
{
    enum class Kind : std::uint8_t { Null, Int, Float, Bytes };
    Kind kind = Kind::Null;
    std::int64_t integer = 0;
    double real = 0;
    std::string bytes; // never empty when kind is Bytes: empty is stored as NULL

    void setNull() { kind = Kind::Null; }
};

using Record = std::vector<Value>;

// Stores `value` into `out` as a value of the field, or raises an Engine error naming the
// field: a number out of range, a string longer than the field, NaN, a value of another kind.
void assignField(const FieldDef &field, const FieldValue &value, Value &out);

// Reads a field column of a result row; raises Damaged for a value the field cannot hold.
void readField(sqlite3_stmt *stmt, int column, const FieldDef &field, Value &out);

// Reads a key column in its domain.
void readKey(sqlite3_stmt *stmt, int column, KeyDomain domain, Value &out);

// The key value of a field value (blank keys sort as the lowest value of their domain).
void keyOf(const Value &field, KeyDomain domain, Value &out);

// Converts a seek value to a key's domain; false when no key of that domain can equal it.
bool toKey(const FieldValue &value, KeyDomain domain, Value &out);

// True when the key column equals the key value.
bool keyEquals(sqlite3_stmt *stmt, int column, const Value &key);

// Binds a buffer value (or a key value) to parameter `index` (1-based). Bytes are bound
// without copying: the buffer must stay unchanged until the statement has run.
int bindValue(sqlite3_stmt *stmt, int index, const Value &value);

} // namespace kesta::store::detail
