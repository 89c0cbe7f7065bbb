// Table files on disk: creating one, and opening one with every check that it is ours and
// whole. Each file holds exactly one table; its name is the caller's (e.g. "MITDATA.DB").
#pragma once

#include "store/table_def.hpp"

#include <sqlite3.h>

#include <filesystem>

namespace kesta::store::detail {

// Creates the file with the definition's table and indexes, our application_id, user_version
// 1 and auto_vacuum=FULL, all in one transaction. Refuses an existing file (Exists); after any
// failure no file is left.
void createTableFile(const std::filesystem::path &file, const TableDef &def);

// Opens an existing file read-write (never creating it, never through a symbolic link) with the
// store's settings, then checks the SQLite header, our application_id and user_version, that
// the schema is exactly the definition's, and quick_check. Damaged, Missing or Engine errors.
// The caller owns the returned connection.
sqlite3 *openTableFile(const std::filesystem::path &file, const TableDef &def);

} // namespace kesta::store::detail
