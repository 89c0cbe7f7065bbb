// Archiver, the archive writer. create() always makes a new, empty archive (truncating an old
// file and creating missing folders); addFiles() appends every member below a folder: files
// first, then sub-folders, each group in byte order of the names, and an entry "path\." for an
// empty folder. Per member it writes a placeholder entry header, the blocks, the final entry
// header and then the archive header, so the file on disk is a complete archive after every
// member. Blocks stream through two buffers allocated at create() (two more when compressing
// on two threads); no member is held whole.
//
// States: closed -> create() -> open -> close() -> closed. addFiles() and sync() need an open
// archive; while addFiles() runs (for example when a progress callback calls back in) every
// other call is refused as busy. The first error ends the operation.
#pragma once

#include "archive/archive_error.hpp"
#include "archive/archive_format.hpp"
#include "archive/block_codec.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

namespace kesta::base {
class Clock;
class Progress;
} // namespace kesta::base

namespace kesta::archive {

namespace detail {
class BackgroundWorker;
}

// Decides whether a file is packed; it sees the entry about to be added (name, size, date,
// attributes). Empty-folder entries are not offered.
using AcceptFile = std::function<bool(const FileEntry &)>;

struct ArchiverOptions
{
    CompressionLevel level = CompressionLevel::Normal;
    base::Progress *progress = nullptr; // one report per block, in percent of the bytes to pack
    AcceptFile accept; // empty: every file
    // Further files never packed, e.g. the final archive while a temporary sibling is written.
    // The archive being written is always skipped.
    std::vector<std::filesystem::path> skip;
    // 2: consecutive blocks are compressed in pairs, the second on a background thread. The
    // archive is byte for byte the one a single thread writes.
    int compressionThreads = 1;
};

class Archiver
{
public:
    explicit Archiver(const base::Clock &clock, ArchiverOptions options = {});
    ~Archiver();
    Archiver(const Archiver &) = delete;
    Archiver &operator=(const Archiver &) = delete;

    // Creates a new archive holding no member, replacing any file of that name. There is no
    // append mode: an old archive at the path never contributes members.
    ArchiveStatus create(const std::filesystem::path &fileName);
    // Adds every member below folder, with names relative to it.
    ArchiveStatus addFiles(const std::filesystem::path &folder);
    // Makes the written bytes durable (fsync).
    ArchiveStatus sync();
    ArchiveStatus close();
    bool isOpen() const { return m_fd >= 0; }
    const ArchiveHeader &header() const { return m_header; }

private:
    struct Member;
    struct FileId
    {
        dev_t dev = 0;
        ino_t ino = 0;
    };

    ArchiveStatus collect(const std::filesystem::path &folder,
            const std::vector<std::string> &components, const std::vector<FileId> &skip,
            std::vector<Member> &members);
    ArchiveStatus addFolderEntry(const Member &member);
    ArchiveStatus addFile(const Member &member, std::int64_t &done, std::int64_t total);
    ArchiveStatus writeAt(std::int64_t offset, const void *data, std::size_t size);
    struct Lane; // the buffers and deflater that turn one block into its stored form
    ArchiveStatus finishMember(FileEntry &entry, std::int64_t endOffset);

    const base::Clock &m_clock;
    ArchiverOptions m_options;
    std::string m_name;
    int m_fd = -1;
    FileId m_id;
    ArchiveHeader m_header;
    std::vector<std::unique_ptr<Lane>> m_lanes; // one per compression thread
    std::unique_ptr<detail::BackgroundWorker> m_worker;
    bool m_busy = false;
};

} // namespace kesta::archive
