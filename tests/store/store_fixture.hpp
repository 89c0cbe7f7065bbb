// Shared fixtures of the table store tests: a scratch folder, the row table definition of a
// work folder (a realistic subject: 70 fields, a two-field index and nullable index keys), and
// raw SQLite access for looking behind the store's back.
#pragma once

#include "store/cursor.hpp"
#include "store/table.hpp"
#include "store/table_def.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace kesta::store::test {

// A row table: ID primary, index I_PLINE on PARENT;LINE, unnamed indexes on IDLINK, IDCODE
// (an optional string) and UNDO.
inline TableDef rowTableDef()
{
    TableDef def;
    def.addField("ID", FieldType::Int32, true)
            .addField("PARENT", FieldType::Int32, true)
            .addField("LINE", FieldType::Int32, true)
            .addField("IDLINK", FieldType::Int32, true)
            .addField("IDCODE", FieldType::String, false, 16)
            .addField("UNDO", FieldType::Int32, true)
            .addField("ATTR", FieldType::Int32, true)
            .addField("COUNT", FieldType::Int16)
            .addField("PERCENT", FieldType::Float64)
            .addField("EXTENT", FieldType::Blob, false, 32);
    for (int column = 0; column < 60; ++column)
        def.addField(std::to_string(column), FieldType::Blob, false, 32);
    def.addPrimaryIndex({ "ID" })
            .addIndex("I_PLINE", { "PARENT", "LINE" })
            .addIndex("IDLINK")
            .addIndex("IDCODE")
            .addIndex("UNDO");
    return def;
}

class ScratchFolder
{
public:
    ScratchFolder()
    {
        std::string pattern =
                (std::filesystem::temp_directory_path() / "kesta-store-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        m_path = pattern;
    }
    ~ScratchFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    ScratchFolder(const ScratchFolder &) = delete;
    ScratchFolder &operator=(const ScratchFolder &) = delete;

    const std::filesystem::path &path() const { return m_path; }
    std::filesystem::path operator/(const std::string &name) const { return m_path / name; }

private:
    std::filesystem::path m_path;
};

// Inserts one live row record through `cursor` (which must read all row fields).
inline void addRow(Cursor &cursor, int id, int parent, int line, int idlink = -1)
{
    cursor.insert();
    cursor.setField("ID", id);
    cursor.setField("PARENT", parent);
    cursor.setField("LINE", line);
    cursor.setField("IDLINK", idlink);
    cursor.setField("UNDO", 0);
    cursor.setField("ATTR", 0);
    cursor.post();
}

// A plain SQLite connection to a table file, without any of the store's checks.
class RawDb
{
public:
    explicit RawDb(const std::filesystem::path &file)
    {
        if (sqlite3_open_v2(file.c_str(), &m_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            throw std::runtime_error("cannot open " + file.string());
    }
    ~RawDb() { sqlite3_close_v2(m_db); }
    RawDb(const RawDb &) = delete;
    RawDb &operator=(const RawDb &) = delete;

    void exec(const std::string &sql)
    {
        char *error = nullptr;
        if (sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            const std::string text = error ? error : "?";
            sqlite3_free(error);
            throw std::runtime_error(sql + ": " + text);
        }
    }
    // The first column of the first row as text ("" for NULL or no row).
    std::string text(const std::string &sql)
    {
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
            throw std::runtime_error(sql + ": " + sqlite3_errmsg(m_db));
        std::string result;
        if (sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_text(stmt, 0))
            result = reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0));
        sqlite3_finalize(stmt);
        return result;
    }

private:
    sqlite3 *m_db = nullptr;
};

} // namespace kesta::store::test
