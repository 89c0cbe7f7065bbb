// Cursor: a position in one table in the order of one of its indexes, with an edit buffer.
// Several cursors may be open on one table; they share its connection.
//
// Order: the index's fields, then the primary key (so equal index keys come in primary-key
// order). next() goes to the first record with a greater key, so a walk visits every record
// once even while it deletes or other cursors write; a record another cursor posts is seen
// at this cursor's next positioning.
//
// States: Browse -insert()-> Insert, Browse -edit()-> Edit; Insert/Edit -post()/cancel()->
// Browse. Moving (first, next, last, seek, locate, gotoBookmark, deleteRecord, setOrder) is
// only allowed in Browse: a pending edit is never posted or dropped silently.
//
// Field values: NULL reads as 0 or empty; an empty string or blob is written as NULL. Numbers
// are range-checked and strings length-checked when set; out-of-range values are refused.
// All failures raise TableError.
#pragma once

#include "store/table.hpp"
#include "store/table_def.hpp"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace kesta::store {

// A field given by its number in the definition (0 = first field) or by its name.
class FieldRef
{
public:
    FieldRef(int number) : m_number(number) { }
    FieldRef(std::string_view name) : m_name(name) { }
    FieldRef(const char *name) : m_name(name) { }
    FieldRef(const std::string &name) : m_name(name) { }

    int number() const { return m_number; }
    std::string_view name() const { return m_name; }

private:
    int m_number = -1;
    std::string_view m_name;
};

// A value to write, seek or locate: an integer, a float, or bytes (a string or a blob; which
// one the field's type decides). Bytes are not copied.
class FieldValue
{
public:
    enum class Kind { Int, Float, Bytes };

    template <class T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, bool>) FieldValue(T value)
        : m_kind(Kind::Int), m_int(static_cast<std::int64_t>(value))
    {
        static_assert(std::is_signed_v<T> || sizeof(T) < sizeof(std::int64_t),
                "64-bit unsigned values do not fit a field");
    }
    FieldValue(double value) : m_kind(Kind::Float), m_float(value) { }
    FieldValue(std::string_view bytes) : m_kind(Kind::Bytes), m_bytes(bytes) { }
    FieldValue(const char *bytes) : m_kind(Kind::Bytes), m_bytes(bytes) { }
    FieldValue(const std::string &bytes) : m_kind(Kind::Bytes), m_bytes(bytes) { }

    Kind kind() const { return m_kind; }
    std::int64_t asInt() const { return m_int; }
    double asFloat() const { return m_float; }
    std::string_view asBytes() const { return m_bytes; }

private:
    Kind m_kind;
    std::int64_t m_int = 0;
    double m_float = 0;
    std::string_view m_bytes;
};

// The index a cursor walks in.
class Order
{
public:
    // The primary index (rowid order for a table without one).
    static Order primary() { return Order({}, {}); }
    // A secondary index by name; "" is the primary index.
    static Order index(std::string name) { return Order(std::move(name), {}); }
    // The index whose fields are exactly these, in this order.
    static Order fields(std::vector<std::string> fieldNames)
    {
        return Order({}, std::move(fieldNames));
    }

    const std::string &indexName() const { return m_name; }
    const std::vector<std::string> &fieldNames() const { return m_fields; }

private:
    Order(std::string name, std::vector<std::string> fields)
        : m_name(std::move(name)), m_fields(std::move(fields))
    {
    }

    std::string m_name;
    std::vector<std::string> m_fields;
};

// A record to return to; valid while the record exists.
struct Bookmark
{
    std::int64_t rowid = 0;
    bool valid = false;
};

enum class CursorState { Browse, Edit, Insert };

class Cursor
{
public:
    // Opens a cursor in `order` on the first record. With `readFields` the cursor reads and
    // writes only those fields (fewer columns stream faster); empty means all fields.
    explicit Cursor(Table &table, const Order &order = Order::primary(),
            const std::vector<std::string> &readFields = {});
    ~Cursor();
    Cursor(Cursor &&other) noexcept;
    Cursor &operator=(Cursor &&other) noexcept;

    // Changes the index order and positions on the first record.
    void setOrder(const Order &order);

    void first();
    // The record with the next greater key; eof() when there is none (the last record stays
    // current).
    void next();
    void last();
    // True when first() found no record or next() found none after the current one.
    bool eof() const;
    // True when there is a current record whose fields can be read.
    bool hasRecord() const;

    // Positions on the first record whose leading index fields equal `keys` (one value for each
    // of the first keys.size() fields of the order). Not found: the position is kept, false.
    bool seek(std::initializer_list<FieldValue> keys);
    bool seek(std::span<const FieldValue> keys);
    // Positions on the first record, in the current order, whose field equals `value` (an
    // empty string finds a blank one). Not found: the position is kept, false.
    bool locate(FieldRef field, const FieldValue &value);

    // Starts a new record: every field blank.
    void insert();
    // Starts editing the current record (re-read first if the table changed meanwhile).
    void edit();
    void setField(FieldRef field, const FieldValue &value);
    void clearField(FieldRef field);
    // Writes the pending record and makes it current; required fields must not be blank.
    // Nothing happens in Browse.
    void post();
    void cancel();
    CursorState state() const;

    // Deletes the current record and moves to the one after it (eof() when none).
    void deleteRecord();

    Bookmark bookmark() const;
    // Returns to the bookmarked record; false (position kept) when it is gone.
    bool gotoBookmark(const Bookmark &bookmark);

    // Display updates: there is no display at this layer, so these only count.
    void suspendUpdates();
    void resumeUpdates();

    // Field values of the current record (of the pending one in Edit and Insert).
    std::int32_t intField(FieldRef field) const;
    double floatField(FieldRef field) const;
    // Valid until the cursor moves or the field is set.
    std::string_view stringField(FieldRef field) const;
    std::string_view blobField(FieldRef field) const;
    bool isBlank(FieldRef field) const;

    const TableDef &definition() const;

private:
    class Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace kesta::store
