// The SQL of a table, built only from the identifiers of its checked definition (always
// double-quoted). One table file holds one SQL table, "records", and an index "ix_<name>" per
// secondary index; nothing else may be in the file.
//
// Key order: a cursor orders by its index's key expressions, then by the primary key (or the
// rowid when there is none), so every record has a distinct key and a walk can continue from
// "the first key greater than this one". An optional field in a secondary index is indexed as
// ifnull(field, low) with a value below every stored one, so keys are never NULL and row-value
// comparisons stay exact.
#pragma once

#include "store/table_def.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kesta::store::detail {

inline constexpr std::string_view kTableName = "records";
inline constexpr std::int32_t kApplicationId = 0x4B455354; // "KEST"
inline constexpr int kUserVersion = 1;

std::string quoted(std::string_view identifier);

// True when a field is stored NOT NULL: required, or part of the primary key.
bool isStoredNotNull(const TableDef &def, int field);
// True when the primary key is one 32-bit integer field, stored as the rowid.
bool primaryIsRowid(const TableDef &def);

std::string createTableSql(const TableDef &def);
std::string indexObjectName(const IndexDef &index);
std::string createIndexSql(const TableDef &def, const IndexDef &index);

struct SchemaObject
{
    std::string type;
    std::string name;
    bool hasSql = true;
    std::string sql;
};

// Every object sqlite_schema holds for the definition, in creation order.
std::vector<SchemaObject> expectedSchema(const TableDef &def);

enum class KeyDomain { Integer, Real, Bytes };

struct KeyColumn
{
    int field = -1; // -1: the rowid
    std::string expression;
    KeyDomain domain = KeyDomain::Integer;
};

// The key columns of an index order; nullptr is the primary order of a table without a
// primary index (rowid order).
std::vector<KeyColumn> orderKeys(const TableDef &def, const IndexDef *index);

KeyDomain domainOf(FieldType type);

} // namespace kesta::store::detail
