// Record buffer conversions.
#include "store/detail/record.hpp"

#include "store/detail/sqlite_util.hpp"
#include "store/table_error.hpp"

#include <cmath>
#include <cstring>
#include <limits>

namespace kesta::store::detail {

namespace {

// SQLite's default length limit for one value.
constexpr std::size_t kMaxBytes = 1'000'000'000;

// Inclusive lower and upper bounds of an integer field type.
struct IntRange
{
    std::int64_t low;
    std::int64_t high;
};

// Int16 gets the 16-bit limits and every other type the 32-bit ones; the callers here pass only
// Int32 or Int16.
IntRange rangeOf(FieldType type)
{
    if (type == FieldType::Int16)
        return { std::numeric_limits<std::int16_t>::min(),
            std::numeric_limits<std::int16_t>::max() };
    return { std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max() };
}

// Blob leaves the switch and, like any value outside the listed cases, gets the trailing "blob".
const char *typeName(FieldType type)
{
    switch (type) {
    case FieldType::Int32:
        return "32-bit integer";
    case FieldType::Float64:
        return "float";
    case FieldType::Int16:
        return "16-bit integer";
    case FieldType::String:
        return "string";
    case FieldType::Blob:
        break;
    }
    return "blob";
}

// Never returns: it raises through throwRefused with the field's name and type in the message.
[[noreturn]] void refuseKind(const FieldDef &field)
{
    throwRefused("field " + field.name + ": value of the wrong kind for a " + typeName(field.type)
            + " field");
}

// A zero or negative size clears the string instead of copying from the pointer, which can be null
// for an empty blob.
void assignBytes(std::string &out, const void *data, int size)
{
    if (size <= 0)
        out.clear();
    else
        out.assign(static_cast<const char *>(data), static_cast<std::size_t>(size));
}

} // namespace

// Integer fields take only Int values, Float64 takes Int or Float, and String or Blob take only
// Bytes. `out` is written only after every check passes, so a refused value leaves the buffer as
// it was. For example, 40000 for an Int16 field exceeds 32767 and is refused.
void assignField(const FieldDef &field, const FieldValue &value, Value &out)
{
    switch (field.type) {
    case FieldType::Int32:
    case FieldType::Int16: {
        if (value.kind() != FieldValue::Kind::Int)
            refuseKind(field);
        const IntRange range = rangeOf(field.type);
        if (value.asInt() < range.low || value.asInt() > range.high)
            throwRefused("field " + field.name + ": " + std::to_string(value.asInt())
                    + " is out of range for a " + typeName(field.type) + " field");
        out.kind = Value::Kind::Int;
        out.integer = value.asInt();
        return;
    }
    case FieldType::Float64: {
        double real = 0;
        if (value.kind() == FieldValue::Kind::Float)
            real = value.asFloat();
        else if (value.kind() == FieldValue::Kind::Int)
            real = static_cast<double>(value.asInt());
        else
            refuseKind(field);
        // SQLite would store NaN as NULL; refuse it rather than lose it silently.
        if (std::isnan(real))
            throwRefused("field " + field.name + ": not a number");
        out.kind = Value::Kind::Float;
        out.real = real;
        return;
    }
    case FieldType::String:
    case FieldType::Blob:
        break;
    }
    // String and Blob share this path. Both are capped at kMaxBytes, but only strings are also
    // held to field.size bytes: 11 bytes for a string of size 10 are refused, while a blob has no
    // such limit.
    if (value.kind() != FieldValue::Kind::Bytes)
        refuseKind(field);
    const std::string_view bytes = value.asBytes();
    if (bytes.size() > kMaxBytes)
        throwRefused("field " + field.name + ": value too large");
    if (field.type == FieldType::String && bytes.size() > static_cast<std::size_t>(field.size))
        throwRefused("field " + field.name + ": " + std::to_string(bytes.size())
                + " bytes do not fit a string of " + std::to_string(field.size));
    // An empty value becomes Null so that a Bytes value is never empty. The old contents of
    // out.bytes stay in the buffer but are ignored.
    if (bytes.empty()) {
        out.kind = Value::Kind::Null;
        return;
    }
    out.kind = Value::Kind::Bytes;
    out.bytes.assign(bytes.data(), bytes.size());
}

// A NULL column reads as Null for every field type. A non-null cell must have a storage type the
// field can hold, or the table is reported damaged rather than the value being converted silently.
void readField(sqlite3_stmt *stmt, int column, const FieldDef &field, Value &out)
{
    // One column lookup per field, then the cheap value accessors: the value is "unprotected",
    // which only matters to connections shared between threads, and ours never are.
    sqlite3_value *cell = sqlite3_column_value(stmt, column);
    const int type = sqlite3_value_type(cell);
    if (type == SQLITE_NULL) {
        out.kind = Value::Kind::Null;
        return;
    }
    switch (field.type) {
    case FieldType::Int32:
    case FieldType::Int16: {
        const std::int64_t value = sqlite3_value_int64(cell);
        const IntRange range = rangeOf(field.type);
        // The storage type is checked before the int64 value is trusted, because
        // sqlite3_value_int64 would convert text or a float. The range check uses the same bounds
        // as assignField, so a value too wide for the field is reported as damage and not
        // narrowed.
        if (type != SQLITE_INTEGER || value < range.low || value > range.high)
            throw damagedTable("field " + field.name + ": bad integer");
        out.kind = Value::Kind::Int;
        out.integer = value;
        return;
    }
    case FieldType::Float64:
        // Integer storage is accepted for a float field and widened by sqlite3_value_double.
        if (type != SQLITE_FLOAT && type != SQLITE_INTEGER)
            throw damagedTable("field " + field.name + ": bad float");
        out.kind = Value::Kind::Float;
        out.real = sqlite3_value_double(cell);
        return;
    case FieldType::String:
    case FieldType::Blob:
        break;
    }
    if (type != SQLITE_BLOB)
        throw damagedTable("field " + field.name + ": not a blob");
    const void *data = sqlite3_value_blob(cell);
    const int size = sqlite3_value_bytes(cell);
    // The length limit applies only to strings. A zero-length blob in the file reads as Null, the
    // same as a blank value written through assignField.
    if (field.type == FieldType::String && size > field.size)
        throw damagedTable("field " + field.name + ": string too long");
    if (size == 0) {
        out.kind = Value::Kind::Null;
        return;
    }
    out.kind = Value::Kind::Bytes;
    assignBytes(out.bytes, data, size);
}

// Nothing is checked here: the domain alone picks the accessor, so SQLite's own conversions apply.
// Unlike field buffers, a Bytes key may be empty.
void readKey(sqlite3_stmt *stmt, int column, KeyDomain domain, Value &out)
{
    switch (domain) {
    case KeyDomain::Integer:
        out.kind = Value::Kind::Int;
        out.integer = sqlite3_column_int64(stmt, column);
        return;
    case KeyDomain::Real:
        out.kind = Value::Kind::Float;
        out.real = sqlite3_column_double(stmt, column);
        return;
    case KeyDomain::Bytes:
        break;
    }
    out.kind = Value::Kind::Bytes;
    const void *data = sqlite3_column_blob(stmt, column);
    assignBytes(out.bytes, data, sqlite3_column_bytes(stmt, column));
}

// A blank field maps to the lowest key of its domain: INT64_MIN, negative infinity, or empty
// bytes. keyEquals relies on this when it compares a NULL column.
void keyOf(const Value &field, KeyDomain domain, Value &out)
{
    const bool blank = field.kind == Value::Kind::Null;
    switch (domain) {
    case KeyDomain::Integer:
        out.kind = Value::Kind::Int;
        out.integer = blank ? std::numeric_limits<std::int64_t>::min() : field.integer;
        return;
    case KeyDomain::Real:
        out.kind = Value::Kind::Float;
        out.real = blank ? -std::numeric_limits<double>::infinity() : field.real;
        return;
    case KeyDomain::Bytes:
        break;
    }
    out.kind = Value::Kind::Bytes;
    if (blank)
        out.bytes.clear();
    else
        out.bytes = field.bytes;
}

// Only an impossible match returns false, such as 3.5 for an integer key or NaN for a real key. A
// value of the wrong kind, such as bytes for a numeric key or a number for a bytes key, throws
// instead.
bool toKey(const FieldValue &value, KeyDomain domain, Value &out)
{
    switch (domain) {
    case KeyDomain::Integer:
        if (value.kind() == FieldValue::Kind::Int) {
            out.kind = Value::Kind::Int;
            out.integer = value.asInt();
            return true;
        }
        if (value.kind() == FieldValue::Kind::Float) {
            const double real = value.asFloat();
            // Only a whole number in range can equal an integer key.
            if (!(real >= -9.2e18 && real <= 9.2e18) || std::trunc(real) != real)
                return false;
            out.kind = Value::Kind::Int;
            out.integer = static_cast<std::int64_t>(real);
            return true;
        }
        break;
    case KeyDomain::Real:
        if (value.kind() == FieldValue::Kind::Bytes)
            break;
        out.kind = Value::Kind::Float;
        out.real = value.kind() == FieldValue::Kind::Int ? static_cast<double>(value.asInt())
                                                         : value.asFloat();
        return !std::isnan(out.real);
    case KeyDomain::Bytes:
        if (value.kind() != FieldValue::Kind::Bytes)
            break;
        out.kind = Value::Kind::Bytes;
        out.bytes.assign(value.asBytes().data(), value.asBytes().size());
        return true;
    }
    throwRefused("key value of the wrong kind for the index");
}

// A NULL column equals only the domain's lowest key. An Int key also requires INTEGER storage,
// while a Float key compares the column's double value whatever its type.
bool keyEquals(sqlite3_stmt *stmt, int column, const Value &key)
{
    // The column may be the key's field rather than its key expression: a blank field then
    // stands for the lowest key of its domain.
    const int type = sqlite3_column_type(stmt, column);
    switch (key.kind) {
    case Value::Kind::Int:
        if (type == SQLITE_NULL)
            return key.integer == std::numeric_limits<std::int64_t>::min();
        return type == SQLITE_INTEGER && sqlite3_column_int64(stmt, column) == key.integer;
    case Value::Kind::Float:
        if (type == SQLITE_NULL)
            return key.real == -std::numeric_limits<double>::infinity();
        return sqlite3_column_double(stmt, column) == key.real;
    case Value::Kind::Bytes: {
        if (type == SQLITE_NULL)
            return key.bytes.empty();
        // A bytes key matches only BLOB storage of the same length. memcmp is skipped for size 0
        // because the blob pointer may then be null.
        if (type != SQLITE_BLOB)
            return false;
        const void *data = sqlite3_column_blob(stmt, column);
        const int size = sqlite3_column_bytes(stmt, column);
        return static_cast<std::size_t>(size) == key.bytes.size()
                && (size == 0 || std::memcmp(data, key.bytes.data(), key.bytes.size()) == 0);
    }
    // A Null key never equals any column.
    case Value::Kind::Null:
        break;
    }
    return false;
}

// Returns the SQLite result code of the bind.
int bindValue(sqlite3_stmt *stmt, int index, const Value &value)
{
    switch (value.kind) {
    case Value::Kind::Null:
        return sqlite3_bind_null(stmt, index);
    case Value::Kind::Int:
        return sqlite3_bind_int64(stmt, index, value.integer);
    case Value::Kind::Float:
        return sqlite3_bind_double(stmt, index, value.real);
    case Value::Kind::Bytes:
        break;
    }
    // An empty Bytes value can only be a key, since buffers store empty as Null. It is bound as a
    // zero-length blob so that it still compares as bytes.
    if (value.bytes.empty()) // a NULL pointer would bind NULL, not an empty blob
        return sqlite3_bind_zeroblob(stmt, index, 0);
    return sqlite3_bind_blob(
            stmt, index, value.bytes.data(), static_cast<int>(value.bytes.size()), SQLITE_STATIC);
}

} // namespace kesta::store::detail
