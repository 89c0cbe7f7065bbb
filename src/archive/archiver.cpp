// The archive writer: folder walk, member names, block compression and header bookkeeping.
#include "archive/archiver.hpp"

#include "archive/archive_date.hpp"
#include "archive/detail/background_worker.hpp"
#include "archive/member_name.hpp"
#include "base/clock.hpp"
#include "base/progress.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kesta::archive {

struct Archiver::Member
{
    std::filesystem::path source;
    std::string name; // as stored
    bool emptyFolder = false;
    std::int64_t size = 0; // from the walk; the file is measured again when opened
    std::time_t mtime = 0;
    mode_t mode = 0;
};

// One block's buffers and deflater. out holds the 8-byte block header plus
// workBufferSize(blockSize), which leaves room for a raw copy of a full block. For example, a
// block size of 65536 gives 66191 plus 8, or 66199 bytes.
struct Archiver::Lane
{
    explicit Lane(int level, std::uint32_t blockSize)
        : deflater(level), in(blockSize), out(kBlockHeaderSize + workBufferSize(blockSize))
    {
    }

    // Turns the `size` bytes in `in` into block header plus stored bytes in `out`: the zlib
    // stream when it is strictly shorter, else the bytes themselves.
    bool encode(std::size_t size)
    {
        // The stored bytes start after the block header, so the header can be filled in once the
        // length and check value are known.
        std::uint8_t *data = out.data() + kBlockHeaderSize;
        std::size_t length = 0;
        std::int32_t blockLength = 0;
        switch (deflater.compress(in.data(), size, data, length)) {
        case BlockDeflater::Outcome::Compressed:
            blockLength = std::int32_t(length);
            break;
        case BlockDeflater::Outcome::NotSmaller:
            std::memcpy(data, in.data(), size);
            length = size;
            // A negative length marks a raw block. For example, an incompressible 1000-byte block
            // is stored with length -1000 and takes 1008 bytes in all.
            blockLength = -std::int32_t(size);
            break;
        case BlockDeflater::Outcome::Failed:
            return false;
        }
        writeU32(out.data(), std::uint32_t(blockLength));
        // The check value covers the bytes as stored (compressed or raw), not the input block.
        writeU32(out.data() + 4, blockCheck(data, length));
        // addFile writes exactly storedSize bytes from out and adds this to the entry's Stored
        // total.
        storedSize = kBlockHeaderSize + length;
        return true;
    }

    BlockDeflater deflater;
    std::vector<std::uint8_t> in; // one block as read
    std::vector<std::uint8_t> out; // block header plus the block as stored
    // addFile sets inSize before encode runs. encoded carries the result back from the worker
    // thread and is read only after waitFor returns.
    std::size_t inSize = 0;
    std::size_t storedSize = 0;
    bool encoded = false;
};

namespace {

constexpr std::string_view kComponent = "Archiver";

// Sets the flag for its lifetime, so every early return from addFiles still clears the busy state.
class BusyScope
{
public:
    explicit BusyScope(bool &busy) : m_busy(busy) { m_busy = true; }
    ~BusyScope() { m_busy = false; }
    BusyScope(const BusyScope &) = delete;
    BusyScope &operator=(const BusyScope &) = delete;

private:
    bool &m_busy;
};

// Reads exactly size bytes unless the file ends or fails first; returns the count read.
std::size_t readFull(int fd, std::uint8_t *buffer, std::size_t size)
{
    std::size_t got = 0;
    while (got < size) {
        // A return of 0 means end of file. Any error other than EINTR also stops the loop, and the
        // caller detects a short read by comparing the count.
        const ssize_t n = ::read(fd, buffer + got, size - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += std::size_t(n);
    }
    return got;
}

std::uint32_t attributesOf(mode_t mode)
{
    // Only the owner-write bit decides read-only, and the archive bit is always set. For example,
    // mode 0444 gives 0x21 and mode 0644 gives 0x20.
    return kAttrArchive | ((mode & S_IWUSR) ? 0 : kAttrReadOnly);
}

} // namespace

Archiver::Archiver(const base::Clock &clock, ArchiverOptions options)
    : m_clock(clock), m_options(std::move(options))
{
}

Archiver::~Archiver()
{
    m_worker.reset(); // waits for a block still being compressed
    if (m_fd >= 0)
        ::close(m_fd);
}

ArchiveStatus Archiver::create(const std::filesystem::path &fileName)
{
    if (m_busy)
        return archiveError(texts::busy(kComponent));
    // A previously open archive is closed here without its close status being reported.
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (fileName.empty())
        return archiveError(texts::needsFileName());
    m_name = fileName.string();

    std::error_code ec;
    // Errors from create_directories are ignored here; a failing open below reports them as
    // canNotCreate.
    if (fileName.has_parent_path())
        std::filesystem::create_directories(fileName.parent_path(), ec);
    m_fd = ::open(fileName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    struct stat st = {};
    // Anything other than a regular file is refused, and the descriptor is closed so isOpen()
    // stays false.
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
        return archiveError(texts::canNotCreate(m_name));
    }
    // The device and inode pair lets collect leave out the archive itself when it lies inside the
    // folder being packed.
    m_id = { st.st_dev, st.st_ino };

    m_header = ArchiveHeader {};
    m_header.archiveId = archiveIdFrom(m_clock.now());
    m_header.blockSize = kDefaultBlockSize;
    m_header.archiveFlags = kArchiveCompressed | kArchiveFinalSegment;
    m_header.endOffset = kHeaderSize;
    m_lanes.clear();
    // Any thread count of 2 or more gives exactly two lanes. The worker is created once and kept
    // across later create() calls.
    const int lanes = m_options.compressionThreads >= 2 ? 2 : 1;
    for (int k = 0; k < lanes; ++k)
        m_lanes.push_back(std::make_unique<Lane>(zlibLevel(m_options.level), m_header.blockSize));
    if (lanes == 2 && !m_worker)
        m_worker = std::make_unique<detail::BackgroundWorker>();

    const auto bytes = encodeHeader(m_header);
    // The header is written at once, so the file is a complete, empty archive even before any
    // member is added.
    if (ArchiveStatus s = writeAt(0, bytes.data(), bytes.size()); !s) {
        ::close(m_fd);
        m_fd = -1;
        return s;
    }
    return {};
}

ArchiveStatus Archiver::sync()
{
    if (m_busy)
        return archiveError(texts::busy(kComponent));
    if (m_fd < 0)
        return archiveError(texts::needsFileName());
    if (::fsync(m_fd) != 0)
        return archiveError(texts::canNotWrite(m_name));
    return {};
}

ArchiveStatus Archiver::close()
{
    if (m_busy)
        return archiveError(texts::busy(kComponent));
    if (m_fd < 0)
        return {};
    const int rc = ::close(m_fd);
    m_fd = -1;
    if (rc != 0)
        return archiveError(texts::canNotWrite(m_name));
    return {};
}

ArchiveStatus Archiver::writeAt(std::int64_t offset, const void *data, std::size_t size)
{
    const auto *p = static_cast<const std::uint8_t *>(data);
    while (size > 0) {
        // Writes go to explicit offsets, so placeholder entry headers and the header at offset 0
        // can be rewritten later without moving a file position.
        const ssize_t n = ::pwrite(m_fd, p, size, offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return archiveError(texts::canNotWrite(m_name), offset);
        p += n;
        offset += n;
        size -= std::size_t(n);
    }
    return {};
}

ArchiveStatus Archiver::collect(const std::filesystem::path &folder,
        const std::vector<std::string> &components, const std::vector<FileId> &skip,
        std::vector<Member> &members)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    std::vector<std::string> names;
    // A listing error ends the loop and is reported as canNotOpen for the whole folder.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        names.push_back(it->path().filename().string());
    if (ec)
        return archiveError(texts::canNotOpen(folder.string()));
    std::sort(names.begin(), names.end()); // byte order: the listing order of Linux is arbitrary

    std::vector<std::string> folders;
    // yielded turns true for any sub-folder or added file. A skipped file does not count, so a
    // folder holding only the archive becomes an empty-folder entry.
    bool yielded = false;
    for (const std::string &n : names) {
        const fs::path source = folder / n;
        struct stat st = {};
        // lstat, not stat, so that a link is seen as a link rather than as its target.
        if (::lstat(source.c_str(), &st) != 0)
            return archiveError(texts::canNotOpen(source.string()));
        if (S_ISDIR(st.st_mode)) {
            folders.push_back(n);
            yielded = true;
            continue;
        }
        const bool skipped = std::any_of(skip.begin(), skip.end(),
                [&](const FileId &id) { return id.dev == st.st_dev && id.ino == st.st_ino; });
        // Skipping applies only to regular files; a skipped device or link still fails below.
        if (skipped && S_ISREG(st.st_mode))
            continue;
        if (!S_ISREG(st.st_mode)) // symbolic links and special files are not followed
            return archiveError(texts::canNotOpen(source.string()));
        yielded = true;
        std::vector<std::string> path = components;
        path.push_back(n);
        auto name = encodeMemberName(path, false);
        if (!name)
            return name.error();
        members.push_back({ source, std::move(name.value()), false, std::int64_t(st.st_size),
                st.st_mtim.tv_sec, st.st_mode });
    }
    // Sub-folders are recursed only after all files at this level, depth first. Members of a
    // folder therefore precede the members of its sub-folders.
    for (const std::string &n : folders) {
        std::vector<std::string> path = components;
        path.push_back(n);
        if (ArchiveStatus s = collect(folder / n, path, skip, members); !s)
            return s;
    }
    if (!yielded) {
        auto name = encodeMemberName(components, true);
        if (!name)
            return name.error();
        struct stat st = {};
        // When stat fails, mtime is 0, and addFolderEntry then stores date 0.
        const std::time_t mtime = ::stat(folder.c_str(), &st) == 0 ? st.st_mtim.tv_sec : 0;
        members.push_back({ folder, std::move(name.value()), true, 0, mtime, st.st_mode });
    }
    return {};
}

ArchiveStatus Archiver::addFiles(const std::filesystem::path &folder)
{
    if (m_busy)
        return archiveError(texts::busy(kComponent));
    if (m_fd < 0)
        return archiveError(texts::needsFileName());
    BusyScope busy(m_busy);

    // The archive's own identity is always first in the skip list. Skip paths that cannot be
    // stat'ed are silently dropped.
    std::vector<FileId> skip { m_id };
    for (const auto &p : m_options.skip) {
        struct stat st = {};
        if (::stat(p.c_str(), &st) == 0)
            skip.push_back({ st.st_dev, st.st_ino });
    }
    struct stat st = {};
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return archiveError(texts::canNotOpen(folder.string()));

    // Walk first: a bad name or a link anywhere ends the operation before anything is added.
    std::vector<Member> members;
    if (ArchiveStatus s = collect(folder, {}, skip, members); !s)
        return s;

    // The total uses the sizes from the walk. Files that grow later are held at 100 by
    // percentDone.
    std::int64_t total = 0;
    for (const Member &m : members)
        total += m.size;
    if (m_options.progress)
        m_options.progress->setProgressSteps(100);
    std::int64_t done = 0;
    for (const Member &m : members) {
        // Members are added in walk order. Since each member rewrites the header, a failure leaves
        // every earlier member readable.
        ArchiveStatus s = m.emptyFolder ? addFolderEntry(m) : addFile(m, done, total);
        if (!s)
            return s;
    }
    return {};
}

ArchiveStatus Archiver::finishMember(FileEntry &entry, std::int64_t endOffset)
{
    // Overwrites the placeholder entry header with the final flags and sizes. Only then do
    // endOffset and the counts advance and the header get rewritten at offset 0.
    if (ArchiveStatus s =
                    writeAt(entry.entryOffset, encodeEntry(entry).data(), entry.encodedSize());
            !s)
        return s;
    m_header.endOffset = std::uint32_t(endOffset);
    ++m_header.archiveFileCount;
    ++m_header.segmentFileCount;
    m_header.archiveSize += entry.size;
    m_header.segmentSize += entry.size;
    m_header.archiveStored += entry.stored;
    m_header.segmentStored += entry.stored;
    const auto bytes = encodeHeader(m_header);
    return writeAt(0, bytes.data(), bytes.size());
}

ArchiveStatus Archiver::addFolderEntry(const Member &m)
{
    FileEntry entry;
    entry.name = m.name;
    entry.date = m.mtime ? daySerialFromTime(m.mtime) : 0;
    entry.attributes = kAttrFolder;
    entry.entryFlags = kEntryEmptyFolder | kEntryLastPart;
    entry.entryOffset = std::int32_t(m_header.endOffset);
    // A folder entry has no blocks, so it ends right after its header. For example, a 3-byte name
    // at offset 273 ends at 273 + 48 = 321.
    const std::int64_t end = std::int64_t(m_header.endOffset) + std::int64_t(entry.encodedSize());
    if (end > kMaxOffset)
        return archiveError(texts::tooLarge(m.source.string()));
    return finishMember(entry, end);
}

ArchiveStatus Archiver::addFile(const Member &m, std::int64_t &done, std::int64_t total)
{
    FileEntry entry;
    entry.name = m.name;
    entry.date = daySerialFromTime(m.mtime);
    entry.attributes = attributesOf(m.mode);
    entry.entryFlags = kEntryFile;
    // accept sees the walk's size, clamped to 31 bits. After opening, the size is replaced by the
    // measured one.
    entry.size = std::int32_t(std::min<std::int64_t>(m.size, kMaxOffset));
    if (m_options.accept && !m_options.accept(entry)) {
        // A rejected file's bytes still count as done, so the progress still reaches the total.
        done += m.size;
        return {};
    }

    // O_NOFOLLOW makes a path that became a link since the walk fail to open. O_NONBLOCK keeps a
    // fifo from blocking the open; the S_ISREG check then refuses it.
    const int fd = ::open(m.source.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat st = {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (fd >= 0)
            ::close(fd);
        return archiveError(texts::canNotOpen(m.source.string()));
    }
    struct FdCloser
    {
        int fd;
        ~FdCloser() { ::close(fd); }
    } closer { fd };

    // Refuse before writing anything when a size or an offset would not fit in 31 bits; raw
    // blocks bound Stored by Size plus one block header per block.
    const std::int64_t size = st.st_size;
    // This is a worst-case bound, with every block raw. For example, 100000 bytes with 65536-byte
    // blocks gives 2 blocks, so the bound is 100000 + 16 plus the entry header.
    const std::int64_t blocks = (size + m_header.blockSize - 1) / m_header.blockSize;
    const std::int64_t entryOffset = m_header.endOffset;
    if (size > kMaxOffset
            || entryOffset + std::int64_t(entry.encodedSize()) + size
                            + blocks * std::int64_t(kBlockHeaderSize)
                    > kMaxOffset)
        return archiveError(texts::tooLarge(m.source.string()));

    entry.size = std::int32_t(size);
    entry.date = daySerialFromTime(st.st_mtim.tv_sec);
    entry.attributes = attributesOf(st.st_mode);
    entry.entryOffset = std::int32_t(entryOffset);
    // Placeholder entry header: kEntryLastPart is not set and Stored is 0 until finishMember
    // rewrites it.
    if (ArchiveStatus s = writeAt(entryOffset, encodeEntry(entry).data(), entry.encodedSize()); !s)
        return s;

    std::int64_t at = entryOffset + std::int64_t(entry.encodedSize());
    std::int64_t stored = 0;
    for (std::int64_t left = size; left > 0;) {
        // Read one block per lane, encode them (the second on the worker), write them in order.
        std::size_t lanes = 0;
        for (auto &lane : m_lanes) {
            if (left <= 0)
                break;
            lane->inSize = std::size_t(std::min<std::int64_t>(left, m_header.blockSize));
            // A short read means the file shrank after fstat or the read failed; either way the
            // member fails as canNotOpen.
            if (readFull(fd, lane->in.data(), lane->inSize) != lane->inSize)
                return archiveError(texts::canNotOpen(m.source.string()));
            left -= std::int64_t(lane->inSize);
            ++lanes;
        }
        std::uint64_t ticket = 0;
        // The second lane goes to the worker while this thread encodes the first. The lane is
        // captured by reference and stays alive through waitFor.
        if (lanes == 2) {
            Lane &second = *m_lanes[1];
            ticket = m_worker->post([&second] { second.encoded = second.encode(second.inSize); });
        }
        m_lanes[0]->encoded = m_lanes[0]->encode(m_lanes[0]->inSize);
        // A ticket of 0 means nothing was posted, so there is nothing to wait for.
        if (ticket)
            m_worker->waitFor(ticket);
        // Blocks are written in lane order after both have finished, which makes the output
        // identical to a single-lane run.
        for (std::size_t k = 0; k < lanes; ++k) {
            const Lane &lane = *m_lanes[k];
            if (!lane.encoded)
                return ArchiveError { ArchiveErrorKind::Compress, texts::compressFailed(), at };
            if (ArchiveStatus s = writeAt(at, lane.out.data(), lane.storedSize); !s)
                return s;
            at += std::int64_t(lane.storedSize);
            stored += std::int64_t(lane.storedSize);
            done += std::int64_t(lane.inSize);
            if (m_options.progress)
                m_options.progress->showProgress(percentDone(done, total));
        }
    }

    // Final flags: this single part is also the last part of the member.
    entry.entryFlags = kEntryFile | kEntryLastPart;
    entry.stored = std::int32_t(stored);
    entry.segmentSize = entry.size;
    entry.segmentStored = entry.stored;
    return finishMember(entry, at);
}

} // namespace kesta::archive
