// Table definitions: building and checking them.
#include "store/table_def.hpp"

#include <cstddef>
#include <utility>

namespace kesta::store {

namespace {

// SQLite caps a table at 2000 columns; names longer than this are surely a mistake.
constexpr std::size_t kMaxFields = 1000;
constexpr std::size_t kMaxNameLength = 64;
// This limit on String sizes is checked in checkDefinition.
constexpr int kMaxStringSize = 65535;

char lowerAscii(char c)
{
    // Only ASCII letters fold; every other byte must match exactly.
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool isRowidName(std::string_view name)
{
    // These are SQLite's three names for the rowid, matched in any case.
    return sameIdentifier(name, "rowid") || sameIdentifier(name, "oid")
            || sameIdentifier(name, "_rowid_");
}

base::Error fault(std::string text)
{
    return base::Error { "table definition: " + std::move(text) };
}

base::Status checkIndex(const TableDef &def, const IndexDef &index)
{
    // This label prefixes every message about this index.
    const std::string shown =
            index.kind == IndexKind::Primary ? "primary index" : "index " + index.name;
    if (index.kind == IndexKind::Secondary) {
        if (!isPlainIdentifier(index.name) || index.name.size() > kMaxNameLength)
            return fault("bad index name \"" + index.name + "\"");
        if (index.fields.empty() || index.fields.size() > 2)
            return fault(shown + " must cover one or two fields");
    } else {
        // The primary index stays unnamed because findIndex treats an empty name as the primary.
        if (!index.name.empty())
            return fault("the primary index has no name");
        if (index.fields.empty())
            return fault("the primary index has no fields");
    }
    for (std::size_t i = 0; i < index.fields.size(); ++i) {
        const int number = def.fieldNumber(index.fields[i]);
        if (number < 0)
            return fault(shown + " names an unknown field \"" + index.fields[i] + "\"");
        // Blob fields cannot be index keys.
        if (def.fields[static_cast<std::size_t>(number)].type == FieldType::Blob)
            return fault(shown + " cannot cover the blob field " + index.fields[i]);
        for (std::size_t j = 0; j < i; ++j) {
            if (sameIdentifier(index.fields[i], index.fields[j]))
                return fault(shown + " names the field " + index.fields[i] + " twice");
        }
    }
    return {};
}

} // namespace

// The builders check nothing and return *this for chaining; checkDefinition validates the result
// later.
TableDef &TableDef::addField(std::string name, FieldType type, bool required, int size)
{
    fields.push_back(FieldDef { std::move(name), type, required, size });
    return *this;
}

TableDef &TableDef::addPrimaryIndex(std::vector<std::string> fieldNames)
{
    indexes.push_back(IndexDef { IndexKind::Primary, {}, std::move(fieldNames) });
    return *this;
}

TableDef &TableDef::addIndex(std::string name, std::vector<std::string> fieldNames)
{
    indexes.push_back(IndexDef { IndexKind::Secondary, std::move(name), std::move(fieldNames) });
    return *this;
}

TableDef &TableDef::addIndex(std::string fieldName)
{
    // Both the index name and its single field take fieldName, so addIndex("code") indexes the
    // field code under the name code.
    indexes.push_back(IndexDef { IndexKind::Secondary, fieldName, { fieldName } });
    return *this;
}

int TableDef::fieldNumber(std::string_view name) const
{
    // The first field matching in any case is returned; -1 means no field has that name.
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (sameIdentifier(fields[i].name, name))
            return static_cast<int>(i);
    }
    return -1;
}

const IndexDef *TableDef::findIndex(std::string_view name) const
{
    // An empty name asks for the primary index, which is nullptr when the table has none.
    if (name.empty())
        return primaryIndex();
    for (const IndexDef &index : indexes) {
        if (index.kind == IndexKind::Secondary && sameIdentifier(index.name, name))
            return &index;
    }
    return nullptr;
}

const IndexDef *TableDef::primaryIndex() const
{
    for (const IndexDef &index : indexes) {
        if (index.kind == IndexKind::Primary)
            return &index;
    }
    return nullptr;
}

bool isPlainIdentifier(std::string_view name)
{
    if (name.empty())
        return false;
    for (char c : name) {
        // A leading digit is accepted here, since quoted() always double-quotes the identifier.
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')
                || (c >= '0' && c <= '9') || c == '_';
        if (!plain)
            return false;
    }
    return true;
}

bool sameIdentifier(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lowerAscii(a[i]) != lowerAscii(b[i]))
            return false;
    }
    return true;
}

base::Status checkDefinition(const TableDef &def)
{
    if (def.fields.empty())
        return fault("no fields");
    if (def.fields.size() > kMaxFields)
        return fault("too many fields");
    for (std::size_t i = 0; i < def.fields.size(); ++i) {
        const FieldDef &field = def.fields[i];
        if (!isPlainIdentifier(field.name) || field.name.size() > kMaxNameLength)
            return fault("bad field name \"" + field.name + "\"");
        // These names would shadow the row identifier that the store's own SQL relies on.
        if (isRowidName(field.name))
            return fault("reserved field name \"" + field.name + "\"");
        for (std::size_t j = 0; j < i; ++j) {
            if (sameIdentifier(field.name, def.fields[j].name))
                return fault("field \"" + field.name + "\" defined twice");
        }
        // Strings need a size of 1 to 65535. Other types may leave the size at 0, but never
        // negative.
        if (field.type == FieldType::String && (field.size < 1 || field.size > kMaxStringSize))
            return fault("string field " + field.name + " needs a size of 1 to 65535 bytes");
        if (field.size < 0)
            return fault("negative size for field " + field.name);
    }
    int primaries = 0;
    for (std::size_t i = 0; i < def.indexes.size(); ++i) {
        const IndexDef &index = def.indexes[i];
        // Because of short-circuiting, the counter grows only for primary indexes, and the second
        // one fails.
        if (index.kind == IndexKind::Primary && ++primaries > 1)
            return fault("more than one primary index");
        if (base::Status status = checkIndex(def, index); !status)
            return status;
        for (std::size_t j = 0; j < i; ++j) {
            const IndexDef &other = def.indexes[j];
            // Secondary names collide regardless of case, so byName and BYNAME are refused just as
            // SQLite would refuse their object names.
            if (index.kind == IndexKind::Secondary && other.kind == IndexKind::Secondary
                    && sameIdentifier(index.name, other.name))
                return fault("index \"" + index.name + "\" defined twice");
        }
    }
    // An empty Status means the definition passed every check.
    return {};
}

} // namespace kesta::store
