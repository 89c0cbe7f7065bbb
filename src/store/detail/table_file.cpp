// Creating and opening table files. Opening is where outside input enters the store: a file
// that is not SQLite, carries another application's id, holds objects we did not create (a
// trigger, a view, another index) or fails quick_check is refused as damaged before any cursor
// reads a record from it.
#include "store/detail/table_file.hpp"

#include "store/detail/schema_sql.hpp"
#include "store/detail/sqlite_util.hpp"
#include "store/table_error.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

namespace kesta::store::detail {

namespace {

constexpr char kSqliteHeader[16] = "SQLite format 3"; // with its terminating NUL: 16 bytes
constexpr int kBusyTimeoutMs = 5000;

struct DbCloser
{
    void operator()(sqlite3 *db) const { sqlite3_close_v2(db); }
};
using DbHandle = std::unique_ptr<sqlite3, DbCloser>;

void checkDefinitionOrThrow(const TableDef &def)
{
    if (base::Status status = checkDefinition(def); !status)
        throwRefused(status.error().message);
}

// Opens an existing file; SQLITE_OPEN_NOFOLLOW refuses a symbolic link.
DbHandle openConnection(const std::filesystem::path &file)
{
    sqlite3 *raw = nullptr;
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_NOMUTEX
            | SQLITE_OPEN_EXRESCODE;
    const int rc = sqlite3_open_v2(file.c_str(), &raw, flags, nullptr);
    DbHandle db(raw);
    if (rc != SQLITE_OK)
        throwEngine(db.get(), rc, file.string());
    return db;
}

void configure(sqlite3 *db)
{
    struct Setting
    {
        int option;
        int value;
    };
    // Defensive mode keeps even a hostile schema from writing where it should not; triggers and
    // views are never part of our files, so they are off.
    constexpr Setting settings[] = {
        { SQLITE_DBCONFIG_DEFENSIVE, 1 },
        { SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0 },
        { SQLITE_DBCONFIG_ENABLE_TRIGGER, 0 },
        { SQLITE_DBCONFIG_ENABLE_VIEW, 0 },
        { SQLITE_DBCONFIG_DQS_DML, 0 },
        { SQLITE_DBCONFIG_DQS_DDL, 0 },
    };
    for (const Setting &setting : settings) {
        const int rc = sqlite3_db_config(db, setting.option, setting.value, nullptr);
        if (rc != SQLITE_OK)
            throwEngine(db, rc);
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    execute(db,
            "PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL; PRAGMA secure_delete=ON;"
            " PRAGMA trusted_schema=OFF; PRAGMA cell_size_check=ON;");
}

// The first 16 bytes must be SQLite's header; a short or foreign file is damaged.
void checkHeader(const std::filesystem::path &file)
{
    std::ifstream in(file, std::ios::binary);
    char header[sizeof kSqliteHeader] = {};
    if (!in.read(header, sizeof header))
        throw damagedTable("shorter than an SQLite header");
    if (std::memcmp(header, kSqliteHeader, sizeof header) != 0)
        throw damagedTable("not an SQLite database");
}

void checkIdentity(sqlite3 *db)
{
    const long long applicationId = queryInteger(db, "PRAGMA application_id");
    if (applicationId != kApplicationId)
        throw damagedTable("application_id " + std::to_string(applicationId));
    const long long userVersion = queryInteger(db, "PRAGMA user_version");
    if (userVersion != kUserVersion)
        throw damagedTable("user_version " + std::to_string(userVersion));
}

std::string columnText(sqlite3_stmt *stmt, int column)
{
    const unsigned char *text = sqlite3_column_text(stmt, column);
    return text ? std::string(reinterpret_cast<const char *>(text)) : std::string();
}

// The schema must hold exactly the objects the definition generates, with their exact SQL.
void checkSchema(sqlite3 *db, const TableDef &def)
{
    std::vector<SchemaObject> expected = expectedSchema(def);
    std::vector<bool> seen(expected.size(), false);
    Statement stmt(db, "SELECT type, name, tbl_name, sql FROM sqlite_schema");
    while (stepRow(db, stmt.get())) {
        const std::string type = columnText(stmt.get(), 0);
        const std::string name = columnText(stmt.get(), 1);
        const std::string table = columnText(stmt.get(), 2);
        const bool hasSql = sqlite3_column_type(stmt.get(), 3) != SQLITE_NULL;
        const std::string sql = columnText(stmt.get(), 3);
        bool matched = false;
        for (std::size_t i = 0; i < expected.size() && !matched; ++i) {
            const SchemaObject &object = expected[i];
            if (!seen[i] && object.type == type && object.name == name && table == kTableName
                    && object.hasSql == hasSql && object.sql == sql)
                seen[i] = matched = true;
        }
        if (!matched)
            throw damagedTable("unexpected " + type + " " + name);
    }
    for (std::size_t i = 0; i < expected.size(); ++i) {
        if (!seen[i])
            throw damagedTable("missing " + expected[i].type + " " + expected[i].name);
    }
}

void checkContents(sqlite3 *db)
{
    const std::string verdict = queryText(db, "PRAGMA quick_check(1)");
    if (verdict != "ok")
        throw damagedTable("quick_check: " + verdict);
}

void removeQuietly(const std::filesystem::path &file)
{
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
}

void createSchema(sqlite3 *db, const TableDef &def)
{
    // auto_vacuum only takes effect before the first page is written, which the transaction's
    // first write does; so it is set just before the transaction that writes the file.
    std::string sql = "PRAGMA auto_vacuum=FULL; BEGIN IMMEDIATE; PRAGMA application_id="
            + std::to_string(kApplicationId)
            + "; PRAGMA user_version=" + std::to_string(kUserVersion) + "; ";
    for (const SchemaObject &object : expectedSchema(def)) {
        if (object.hasSql)
            sql += object.sql + "; ";
    }
    sql += "COMMIT;";
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        const std::string text = sqlite3_errmsg(db);
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw TableError(TableErrorKind::Engine, text, text);
    }
}

} // namespace

void createTableFile(const std::filesystem::path &file, const TableDef &def)
{
    checkDefinitionOrThrow(def);
    // O_EXCL makes "refuse an existing file" race-free; SQLite then opens the empty file.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        const int error = errno;
        if (error == EEXIST)
            throw TableError(TableErrorKind::Exists, "table file already exists: " + file.string());
        const std::string text = file.string() + ": " + std::strerror(error);
        throw TableError(TableErrorKind::Engine, text, text);
    }
    ::close(fd);
    try {
        DbHandle db = openConnection(file);
        configure(db.get());
        createSchema(db.get(), def);
        const int rc = sqlite3_close(db.release());
        if (rc != SQLITE_OK)
            throwEngine(nullptr, rc, file.string());
    } catch (...) {
        removeQuietly(file);
        removeQuietly(file.string() + "-journal");
        throw;
    }
}

sqlite3 *openTableFile(const std::filesystem::path &file, const TableDef &def)
{
    checkDefinitionOrThrow(def);
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::symlink_status(file, error);
    if (status.type() == std::filesystem::file_type::not_found)
        throw TableError(TableErrorKind::Missing,
                std::string(sqlite3_errstr(SQLITE_CANTOPEN)) + ": " + file.string());
    if (status.type() == std::filesystem::file_type::regular)
        checkHeader(file);
    else if (status.type() != std::filesystem::file_type::symlink) // NOFOLLOW refuses those
        throw TableError(TableErrorKind::Engine, "not a regular file: " + file.string());
    DbHandle db = openConnection(file);
    configure(db.get());
    checkIdentity(db.get());
    checkSchema(db.get(), def);
    checkContents(db.get());
    return db.release();
}

} // namespace kesta::store::detail
