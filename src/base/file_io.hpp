// Whole-file reading with a size limit and atomic replacement of a file.
// Invariant of atomicReplace: afterwards the target holds either its old bytes or all the new
// ones, and no temporary file is left behind.
#pragma once

#include "base/result.hpp"

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace kesta::base {

class FileSystem;

// The file's bytes; an error when it is missing, unreadable, not a regular file or larger
// than maxBytes (nothing beyond maxBytes is ever allocated).
Result<std::string> readFileLimited(const std::filesystem::path &path, std::size_t maxBytes);

// Writes a sibling temporary file, fsyncs it, renames it over the target and fsyncs the
// folder. A failure removes the temporary, leaves the old file whole and returns the system's
// error text. The FileSystem overload lets tests fail the Nth system call.
Status atomicReplace(const std::filesystem::path &path, std::string_view bytes);
Status atomicReplace(const std::filesystem::path &path, std::string_view bytes, FileSystem &fs);

} // namespace kesta::base
