// Cursor: the public face of Cursor::Impl, plus the typed field getters.
#include "store/cursor.hpp"

#include "store/detail/cursor_impl.hpp"
#include "store/detail/sqlite_util.hpp"

#include <utility>

namespace kesta::store {

using detail::throwRefused;
using detail::Value;

// Cursor: forwards to Impl.

Cursor::Cursor(Table &table, const Order &order, const std::vector<std::string> &readFields)
{
    // A moved-from Table has no connection; refusing it here raises a TableError rather than
    // letting Impl dereference a null connection.
    if (!table.m_connection)
        throwRefused("cursor on a moved-from table");
    m_impl = std::make_unique<Impl>(table.m_connection, order, readFields);
    // Impl's constructor leaves the cursor with no record and eof() true, so this call is what
    // puts a new cursor on its first record.
    m_impl->first();
}

// Defaulted here, where Impl is a complete type, because unique_ptr<Impl> needs the full type to
// destroy or move-assign it.
Cursor::~Cursor() = default;
Cursor::Cursor(Cursor &&other) noexcept = default;
Cursor &Cursor::operator=(Cursor &&other) noexcept = default;

void Cursor::setOrder(const Order &order)
{
    m_impl->setOrder(order);
}
void Cursor::first()
{
    m_impl->first();
}
void Cursor::next()
{
    m_impl->next();
}
void Cursor::last()
{
    m_impl->last();
}
bool Cursor::eof() const
{
    return m_impl->eof();
}
bool Cursor::hasRecord() const
{
    return m_impl->hasRecord();
}
bool Cursor::seek(std::initializer_list<FieldValue> keys)
{
    return m_impl->seek(std::span<const FieldValue>(keys.begin(), keys.size()));
}
bool Cursor::seek(std::span<const FieldValue> keys)
{
    return m_impl->seek(keys);
}
bool Cursor::locate(FieldRef field, const FieldValue &value)
{
    return m_impl->locate(field, value);
}
void Cursor::insert()
{
    m_impl->insert();
}
void Cursor::edit()
{
    m_impl->edit();
}
void Cursor::setField(FieldRef field, const FieldValue &value)
{
    m_impl->setField(field, value);
}
void Cursor::clearField(FieldRef field)
{
    m_impl->clearField(field);
}
void Cursor::post()
{
    m_impl->post();
}
void Cursor::cancel()
{
    m_impl->cancel();
}
CursorState Cursor::state() const
{
    return m_impl->state();
}
void Cursor::deleteRecord()
{
    m_impl->deleteRecord();
}
Bookmark Cursor::bookmark() const
{
    return m_impl->bookmark();
}
bool Cursor::gotoBookmark(const Bookmark &bookmark)
{
    return m_impl->gotoBookmark(bookmark);
}
void Cursor::suspendUpdates()
{
    m_impl->suspendUpdates();
}
void Cursor::resumeUpdates()
{
    m_impl->resumeUpdates();
}
const TableDef &Cursor::definition() const
{
    return m_impl->definition();
}

std::int32_t Cursor::intField(FieldRef field) const
{
    const FieldDef *def = nullptr;
    // value() fills def with the field's definition and returns the pending value in Edit or
    // Insert, or the current record's value in Browse.
    const Value &value = m_impl->value(field, def);
    if (def->type != FieldType::Int32 && def->type != FieldType::Int16)
        throwRefused("field " + def->name + " is not an integer field");
    // Any kind other than Int (a NULL) reads as 0. The stored 64-bit integer is narrowed to 32
    // bits by the cast.
    return value.kind == Value::Kind::Int ? static_cast<std::int32_t>(value.integer) : 0;
}

double Cursor::floatField(FieldRef field) const
{
    const FieldDef *def = nullptr;
    const Value &value = m_impl->value(field, def);
    // A stored Float is returned whatever the field's type. Integer fields widen instead: an Int16
    // holding 7 reads as 7.0.
    if (value.kind == Value::Kind::Float)
        return value.real;
    if (def->type == FieldType::Float64 || def->type == FieldType::Int32
            || def->type == FieldType::Int16)
        return value.kind == Value::Kind::Int ? static_cast<double>(value.integer) : 0.0;
    throwRefused("field " + def->name + " is not a number field");
}

std::string_view Cursor::stringField(FieldRef field) const
{
    const FieldDef *def = nullptr;
    const Value &value = m_impl->value(field, def);
    // String and Blob fields are both accepted, which is why blobField can simply forward here.
    if (def->type != FieldType::String && def->type != FieldType::Blob)
        throwRefused("field " + def->name + " is not a string field");
    // The view points into the cursor's own buffer. A NULL, which is also how an empty string is
    // stored, reads as an empty view.
    return value.kind == Value::Kind::Bytes ? std::string_view(value.bytes) : std::string_view();
}

std::string_view Cursor::blobField(FieldRef field) const
{
    return stringField(field);
}

bool Cursor::isBlank(FieldRef field) const
{
    const FieldDef *def = nullptr;
    // Only the Null kind counts. Since empty strings are written as NULL, an empty string set on a
    // field also tests blank.
    return m_impl->value(field, def).kind == Value::Kind::Null;
}

} // namespace kesta::store
