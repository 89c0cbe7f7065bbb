// Table definitions: the fields and indexes of one record table. The store builds every SQL
// text of a table from its definition, so checkDefinition() is the one place where names are
// admitted: only [A-Za-z0-9_]+ identifiers, unique without regard to ASCII case.
#pragma once

#include "base/result.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace kesta::store {

enum class FieldType {
    Int32, // 32-bit signed integer
    Float64, // 64-bit floating-point number
    Int16, // 16-bit signed integer
    String, // string of at most `size` bytes (CP932)
    Blob // binary blob; `size` is the number of bytes kept in the record (informational)
};

struct FieldDef
{
    std::string name;
    FieldType type = FieldType::Int32;
    bool required = false;
    int size = 0;
};

enum class IndexKind { Primary, Secondary };

struct IndexDef
{
    IndexKind kind = IndexKind::Secondary;
    // Empty for the primary index; an unnamed secondary index carries its field's name.
    std::string name;
    std::vector<std::string> fields;
};

struct TableDef
{
    std::vector<FieldDef> fields;
    std::vector<IndexDef> indexes;

    TableDef &addField(std::string name, FieldType type, bool required = false, int size = 0);
    // The primary index: unique; its fields are required whatever their definition says.
    TableDef &addPrimaryIndex(std::vector<std::string> fieldNames);
    // A named secondary index over one or two fields, not unique.
    TableDef &addIndex(std::string name, std::vector<std::string> fieldNames);
    // An unnamed single-field secondary index; it is named after its field.
    TableDef &addIndex(std::string fieldName);

    // The field's number (its position in `fields`), -1 when there is none; ASCII case ignored.
    int fieldNumber(std::string_view name) const;
    // The index of that name ("" is the primary index), nullptr when there is none.
    const IndexDef *findIndex(std::string_view name) const;
    const IndexDef *primaryIndex() const;
};

// True for a non-empty [A-Za-z0-9_]+ name.
bool isPlainIdentifier(std::string_view name);
// ASCII case-insensitive equality, the way SQLite compares identifiers.
bool sameIdentifier(std::string_view a, std::string_view b);

// Whether the store can build a table from the definition; the error names the fault.
base::Status checkDefinition(const TableDef &def);

} // namespace kesta::store
