// Where extracted members go. The extractor hands over checked UTF-8 path components below the
// extraction folder; DiskSink writes files below a folder on disk, MemorySink keeps them in
// memory for tests and fuzzing.
#pragma once

#include "archive/archive_error.hpp"

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace kesta::archive {

using PathComponents = std::vector<std::string>;

class ExtractSink
{
public:
    virtual ~ExtractSink() = default;
    // Creates the folder chain; folders that exist already are fine.
    virtual ArchiveStatus createFolder(const PathComponents &folder) = 0;
    // Creates the file and its folder chain. A file that exists already is refused with
    // "Can not create %s": the callers extract into an emptied folder.
    virtual ArchiveStatus beginFile(const PathComponents &file) = 0;
    virtual ArchiveStatus write(const std::uint8_t *data, std::size_t size) = 0;
    // Sets the time (when given), then the read-only state, and closes the file.
    virtual ArchiveStatus endFile(std::optional<std::time_t> time, bool readOnly) = 0;
    // Closes a file left open by a failure; what was written stays.
    virtual void abandonFile() = 0;
};

// Writes below a folder, which is created when missing. Every step below it goes through
// openat with O_NOFOLLOW, so a symbolic link already in the folder never leads outside it.
class DiskSink : public ExtractSink
{
public:
    explicit DiskSink(std::filesystem::path root);
    ~DiskSink() override;
    DiskSink(const DiskSink &) = delete;
    DiskSink &operator=(const DiskSink &) = delete;

    ArchiveStatus createFolder(const PathComponents &folder) override;
    ArchiveStatus beginFile(const PathComponents &file) override;
    ArchiveStatus write(const std::uint8_t *data, std::size_t size) override;
    ArchiveStatus endFile(std::optional<std::time_t> time, bool readOnly) override;
    void abandonFile() override;

private:
    // Opens (creating as needed) the folder of the first `count` components; -1 on failure.
    int openFolder(const PathComponents &components, std::size_t count);
    std::string shown(const PathComponents &components, std::size_t count) const;

    std::filesystem::path m_root;
    int m_rootFd = -1;
    int m_fileFd = -1;
    std::string m_fileShown;
};

// Keeps everything in memory, up to a total number of bytes ("Can not write %s" beyond it, so
// a small crafted archive cannot make a fuzz run allocate gigabytes).
class MemorySink : public ExtractSink
{
public:
    struct File
    {
        std::string bytes;
        std::optional<std::time_t> time;
        bool readOnly = false;
    };

    explicit MemorySink(std::size_t byteLimit = std::size_t(1) << 30) : m_byteLimit(byteLimit) { }

    ArchiveStatus createFolder(const PathComponents &folder) override;
    ArchiveStatus beginFile(const PathComponents &file) override;
    ArchiveStatus write(const std::uint8_t *data, std::size_t size) override;
    ArchiveStatus endFile(std::optional<std::time_t> time, bool readOnly) override;
    void abandonFile() override { m_current = nullptr; }

    // Keys are the components joined with "/".
    const std::map<std::string, File> &files() const { return m_files; }
    const std::set<std::string> &folders() const { return m_folders; }

private:
    std::map<std::string, File> m_files;
    std::set<std::string> m_folders;
    File *m_current = nullptr;
    std::string m_currentKey;
    std::size_t m_byteLimit;
    std::size_t m_bytes = 0;
};

} // namespace kesta::archive
