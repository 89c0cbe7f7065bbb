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

// The same replacement for writers that stream their output piece by piece.
// States: Idle -open()-> Writing -commit()-> Done; a failure in open, write or commit, a
// discard() or the destructor removes the temporary (Writing -> Done). Errors name the target
// path and give the system's error text; after a failure every call repeats that error.
class AtomicFile
{
public:
    explicit AtomicFile(std::filesystem::path target);
    AtomicFile(std::filesystem::path target, FileSystem &fs);
    ~AtomicFile();
    AtomicFile(const AtomicFile &) = delete;
    AtomicFile &operator=(const AtomicFile &) = delete;

    // Creates the sibling temporary, with the permissions of the file it will replace.
    Status open();
    Status write(std::string_view bytes);
    // Syncs and closes the temporary, renames it over the target and syncs the folder.
    Status commit();
    // Drops the temporary; the target stays as it was.
    void discard();

private:
    Status fail(int error);

    std::filesystem::path m_target;
    std::filesystem::path m_temporary;
    FileSystem &m_fs;
    int m_fd = -1;
    enum class State { Idle, Writing, Done } m_state = State::Idle;
    Status m_failure;
};

} // namespace kesta::base
