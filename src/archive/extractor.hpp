// Extractor, the archive reader. It opens an archive read-only (it never creates anything),
// checks the header, and walks the entries from the end of the header up to EndOffset.
// Every entry header, name and block length is checked before anything is written; blocks are
// then streamed through buffers allocated at open (four blocks as stored, four inflated), so no
// member is ever held whole in memory. A background thread checks and writes blocks N and N+1
// while N+2 and N+3 inflate; nothing is written before its block's check value matched.
//
// States: closed -> open() / openMemory() -> open -> close() -> closed. entries() and
// extractFiles() run only on an open archive; while one of them runs (for example when a
// progress callback calls back in) every other call is refused as busy.
#pragma once

#include "archive/archive_error.hpp"
#include "archive/archive_format.hpp"
#include "archive/block_codec.hpp"
#include "archive/extract_sink.hpp"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kesta::base {
class Progress;
}

namespace kesta::archive {

namespace detail {
class ArchiveInput;
class BackgroundWorker;
} // namespace detail

struct ExtractorOptions
{
    base::Progress *progress = nullptr; // one report per block, in percent of the stored bytes
};

class Extractor
{
public:
    explicit Extractor(ExtractorOptions options = {});
    ~Extractor();
    Extractor(const Extractor &) = delete;
    Extractor &operator=(const Extractor &) = delete;

    // Opens the archive that starts startOffset bytes into the file (0 for documents; an
    // installer passes the size of its executable prefix). A missing file is "Can not open".
    ArchiveStatus open(const std::filesystem::path &fileName, std::int64_t startOffset = 0);
    // Reads an archive held in memory; the bytes must stay valid until close(). `name` is the
    // file name shown in messages.
    ArchiveStatus openMemory(std::string_view bytes, std::string name);
    ArchiveStatus close();
    bool isOpen() const { return m_input != nullptr; }
    const ArchiveHeader &header() const { return m_header; }

    // The checked entries in archive order; nothing is inflated.
    ArchiveResult<std::vector<FileEntry>> entries();
    // Extracts every member below extractPath, which is created when missing.
    ArchiveStatus extractFiles(const std::filesystem::path &extractPath);
    ArchiveStatus extractFiles(ExtractSink &sink);

private:
    struct Member
    {
        FileEntry entry;
        PathComponents path;
        std::int64_t dataOffset = 0; // archive offset of the first block
    };

    ArchiveStatus readHeader();
    ArchiveStatus scan(std::vector<Member> &members);
    ArchiveStatus checkBlocks(const Member &member);
    ArchiveStatus extractMember(const Member &member, ExtractSink &sink,
            detail::BackgroundWorker &worker, std::int64_t &done, std::int64_t total);
    bool readAt(std::int64_t offset, void *buffer, std::size_t size);

    ExtractorOptions m_options;
    std::unique_ptr<detail::ArchiveInput> m_input;
    std::string m_name;
    ArchiveHeader m_header;
    // Blocks in flight between this thread and the worker: two batches of two. The worker takes
    // a batch in one hand-over and checks its two blocks in one interleaved pass, while this
    // thread reads and inflates the next batch. Half a megabyte per open archive.
    static constexpr int kBatchBlocks = 2;
    static constexpr int kSlots = 2 * kBatchBlocks;
    std::vector<std::uint8_t> m_stored[kSlots]; // blocks as stored, used in turn
    std::vector<std::uint8_t> m_plain[kSlots]; // blocks inflated
    BlockInflater m_inflater;
    bool m_busy = false;
};

} // namespace kesta::archive
