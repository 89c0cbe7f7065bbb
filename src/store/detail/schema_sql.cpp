// SQL text of a table definition.
#include "store/detail/schema_sql.hpp"

#include <cassert>
#include <cstddef>
#include <utility>

namespace kesta::store::detail {

namespace {

// Both integer widths map to INTEGER and Float64 to REAL; String and Blob, and any value the
// switch does not list, fall through to BLOB, so strings are stored and compared as bytes.
const char *columnType(FieldType type)
{
    switch (type) {
    case FieldType::Int32:
    case FieldType::Int16:
        return "INTEGER";
    case FieldType::Float64:
        return "REAL";
    case FieldType::String:
    case FieldType::Blob:
        break;
    }
    return "BLOB";
}

// A value below every value the field can hold, standing for "blank" in index keys.
const char *lowestValue(FieldType type)
{
    switch (type) {
    case FieldType::Int32:
    case FieldType::Int16:
        // This is the lowest 64-bit signed integer, so no stored Int32 or Int16 value can sort
        // below it.
        return "-9223372036854775808";
    case FieldType::Float64:
        return "-9e999";
    case FieldType::String:
    case FieldType::Blob:
        break;
    }
    // An empty blob literal sorts no higher than any stored String or Blob value.
    return "x''";
}

int fieldOf(const TableDef &def, const std::string &name)
{
    const int number = def.fieldNumber(name);
    assert(number >= 0); // checkDefinition() admitted the definition
    return number;
}

// A field that can never hold NULL is keyed by its plain quoted name; any other field is wrapped.
// For example, an optional Int32 field "age" gives ifnull("age", -9223372036854775808).
std::string keyExpression(const TableDef &def, int field)
{
    const FieldDef &f = def.fields[static_cast<std::size_t>(field)];
    if (isStoredNotNull(def, field))
        return quoted(f.name);
    return "ifnull(" + quoted(f.name) + ", " + lowestValue(f.type) + ")";
}

bool contains(const std::vector<KeyColumn> &keys, int field)
{
    // A linear scan by field number, used so that primary-key columns already covered by the
    // secondary index are not listed twice.
    for (const KeyColumn &key : keys) {
        if (key.field == field)
            return true;
    }
    return false;
}

KeyColumn columnKey(const TableDef &def, int field, std::string expression)
{
    // The domain comes from the field's type, so a String key is compared as Bytes and an Int16
    // key as Integer.
    return { field, std::move(expression),
        domainOf(def.fields[static_cast<std::size_t>(field)].type) };
}

// The secondary index's own columns, then the primary key columns it does not cover. The
// rowid is part of every index already, so a rowid key is only spelled out in the order
// (withRowid), never in the index.
std::vector<KeyColumn> secondaryKeys(const TableDef &def, const IndexDef &index, bool withRowid)
{
    std::vector<KeyColumn> keys;
    for (const std::string &name : index.fields) {
        const int field = fieldOf(def, name);
        keys.push_back(columnKey(def, field, keyExpression(def, field)));
    }
    const IndexDef *primary = def.primaryIndex();
    // With a rowid primary, SQLite already ends each index entry with the rowid, so its column is
    // added only to the order (withRowid). A composite or non-integer primary is appended in both
    // cases. For example, with fields a, b as the primary and an index on b, the keys are [b,
    // "a"].
    if (primary && (withRowid || !primaryIsRowid(def))) {
        for (const std::string &name : primary->fields) {
            const int field = fieldOf(def, name);
            if (!contains(keys, field))
                keys.push_back(columnKey(
                        def, field, quoted(def.fields[static_cast<std::size_t>(field)].name)));
        }
    } else if (!primary && withRowid) {
        // Without a primary index, the rowid is the only tiebreaker, and it is used only in the
        // order.
        keys.push_back({ -1, "rowid", KeyDomain::Integer });
    }
    return keys;
}

} // namespace

std::string quoted(std::string_view identifier)
{
    // Only letters, digits and underscores are accepted, so no embedded quote ever needs escaping;
    // the +2 reserves room for the two quote marks.
    assert(isPlainIdentifier(identifier));
    std::string text;
    text.reserve(identifier.size() + 2);
    text += '"';
    text += identifier;
    text += '"';
    return text;
}

bool isStoredNotNull(const TableDef &def, int field)
{
    const FieldDef &f = def.fields[static_cast<std::size_t>(field)];
    if (f.required)
        return true;
    if (const IndexDef *primary = def.primaryIndex()) {
        for (const std::string &name : primary->fields) {
            // Names compare case-insensitively in ASCII, so a primary listed as "ID" marks a field
            // named "id".
            if (sameIdentifier(name, f.name))
                return true;
        }
    }
    return false;
}

bool primaryIsRowid(const TableDef &def)
{
    const IndexDef *primary = def.primaryIndex();
    // Only a single Int32 field qualifies; an Int16 or a composite primary becomes a separate
    // PRIMARY KEY constraint. SQLite makes a column declared INTEGER PRIMARY KEY an alias of the
    // rowid.
    return primary && primary->fields.size() == 1
            && def.fields[static_cast<std::size_t>(fieldOf(def, primary->fields[0]))].type
            == FieldType::Int32;
}

std::string createTableSql(const TableDef &def)
{
    const IndexDef *primary = def.primaryIndex();
    const bool rowidKey = primaryIsRowid(def);
    std::string sql = "CREATE TABLE " + quoted(kTableName) + " (";
    for (std::size_t i = 0; i < def.fields.size(); ++i) {
        const FieldDef &field = def.fields[i];
        if (i > 0)
            sql += ", ";
        sql += quoted(field.name);
        sql += ' ';
        sql += columnType(field.type);
        // For example, id Int32 as the primary and an optional String field name give: CREATE
        // TABLE "records" ("id" INTEGER PRIMARY KEY NOT NULL, "name" BLOB) STRICT.
        if (rowidKey && sameIdentifier(primary->fields[0], field.name))
            sql += " PRIMARY KEY";
        if (isStoredNotNull(def, static_cast<int>(i)))
            sql += " NOT NULL";
    }
    if (primary && !rowidKey) {
        sql += ", PRIMARY KEY (";
        for (std::size_t i = 0; i < primary->fields.size(); ++i) {
            if (i > 0)
                sql += ", ";
            // The field's own spelling is used rather than the index's, so the generated text is
            // the same whatever case the index names it in.
            sql += quoted(
                    def.fields[static_cast<std::size_t>(fieldOf(def, primary->fields[i]))].name);
        }
        sql += ')';
    }
    sql += ") STRICT";
    return sql;
}

std::string indexObjectName(const IndexDef &index)
{
    // For example, an index named byName becomes the object ix_byName.
    return "ix_" + index.name;
}

std::string createIndexSql(const TableDef &def, const IndexDef &index)
{
    assert(index.kind == IndexKind::Secondary);
    // The rowid is left out because SQLite appends it to every index entry itself.
    const std::vector<KeyColumn> keys = secondaryKeys(def, index, false);
    std::string sql =
            "CREATE INDEX " + quoted(indexObjectName(index)) + " ON " + quoted(kTableName) + " (";
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (i > 0)
            sql += ", ";
        sql += keys[i].expression;
    }
    sql += ')';
    return sql;
}

std::vector<SchemaObject> expectedSchema(const TableDef &def)
{
    std::vector<SchemaObject> objects;
    objects.push_back({ "table", std::string(kTableName), true, createTableSql(def) });
    // A non-rowid PRIMARY KEY makes SQLite create this automatic index itself, and its sql column
    // is NULL, hence hasSql false and no text.
    if (def.primaryIndex() && !primaryIsRowid(def))
        objects.push_back(
                { "index", "sqlite_autoindex_" + std::string(kTableName) + "_1", false, {} });
    for (const IndexDef &index : def.indexes) {
        if (index.kind == IndexKind::Secondary)
            objects.push_back(
                    { "index", indexObjectName(index), true, createIndexSql(def, index) });
    }
    return objects;
}

std::vector<KeyColumn> orderKeys(const TableDef &def, const IndexDef *index)
{
    if (!index)
        return { KeyColumn { -1, "rowid", KeyDomain::Integer } };
    // Secondary orders end with the primary key or the rowid, so equal index values still give
    // distinct keys.
    if (index->kind == IndexKind::Secondary)
        return secondaryKeys(def, *index, true);
    // A primary index is unique on its own, so its columns need no tiebreaker.
    std::vector<KeyColumn> keys;
    for (const std::string &name : index->fields) {
        const int field = fieldOf(def, name);
        keys.push_back(
                columnKey(def, field, quoted(def.fields[static_cast<std::size_t>(field)].name)));
    }
    return keys;
}

KeyDomain domainOf(FieldType type)
{
    switch (type) {
    case FieldType::Int32:
    case FieldType::Int16:
        return KeyDomain::Integer;
    case FieldType::Float64:
        return KeyDomain::Real;
    case FieldType::String:
    case FieldType::Blob:
        break;
    }
    return KeyDomain::Bytes;
}

} // namespace kesta::store::detail
