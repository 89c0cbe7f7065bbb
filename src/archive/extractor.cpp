// The archive reader: header and entry checks, block checks, extraction through a sink.
#include "archive/extractor.hpp"

#include "archive/archive_date.hpp"
#include "archive/detail/background_worker.hpp"
#include "archive/member_name.hpp"
#include "base/progress.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kesta::archive {
namespace detail {

// Random-access bytes of an archive, counted from the archive start.
class ArchiveInput
{
public:
    virtual ~ArchiveInput() = default;
    virtual std::int64_t size() const = 0;
    // Reads exactly size bytes; false on an error or when they are not all there.
    virtual bool readAt(std::int64_t offset, void *buffer, std::size_t size) = 0;
};

} // namespace detail

namespace {

class FileInput : public detail::ArchiveInput
{
public:
    // Takes ownership of fd, which the destructor closes; offsets are counted from start, so
    // archive offset 0 is file byte start.
    FileInput(int fd, std::int64_t start, std::int64_t size)
        : m_fd(fd), m_start(start), m_size(size)
    {
    }
    ~FileInput() override { ::close(m_fd); }

    std::int64_t size() const override { return m_size; }
    bool readAt(std::int64_t offset, void *buffer, std::size_t size) override
    {
        // The subtraction keeps the bound from overflowing: with m_size 100, offset 90 and 11
        // bytes asked, 11 > 10 is refused.
        if (offset < 0 || offset > m_size || std::int64_t(size) > m_size - offset)
            return false;
        auto *p = static_cast<char *>(buffer);
        while (size > 0) {
            // pread does not move the file position, so reads never depend on one another.
            const ssize_t n = ::pread(m_fd, p, size, m_start + offset);
            if (n < 0 && errno == EINTR)
                continue;
            // A zero read means the file ended before all bytes came; it and any error other than
            // EINTR fail the read.
            if (n <= 0)
                return false;
            p += n;
            offset += n;
            size -= std::size_t(n);
        }
        return true;
    }

private:
    int m_fd;
    std::int64_t m_start;
    std::int64_t m_size;
};

class MemoryInput : public detail::ArchiveInput
{
public:
    // The view does not own the bytes, so they must outlive this input.
    explicit MemoryInput(std::string_view bytes) : m_bytes(bytes) { }

    std::int64_t size() const override { return std::int64_t(m_bytes.size()); }
    bool readAt(std::int64_t offset, void *buffer, std::size_t size) override
    {
        if (offset < 0 || offset > this->size() || std::int64_t(size) > this->size() - offset)
            return false;
        std::memcpy(buffer, m_bytes.data() + offset, size);
        return true;
    }

private:
    std::string_view m_bytes;
};

// Marks the object busy for the length of one outer operation.
class BusyScope
{
public:
    // The flag is cleared on every return path, including early error returns.
    explicit BusyScope(bool &busy) : m_busy(busy) { m_busy = true; }
    ~BusyScope() { m_busy = false; }
    BusyScope(const BusyScope &) = delete;
    BusyScope &operator=(const BusyScope &) = delete;

private:
    bool &m_busy;
};

constexpr std::string_view kComponent = "Extractor";

struct Block
{
    std::int32_t length = 0; // > 0 zlib stream, < 0 raw
    std::uint32_t check = 0;
    std::size_t storedBytes = 0; // abs(length)
    std::size_t share = 0; // bytes of the member this block must yield
};

// Checks the block header at `at` against what is left of the member: `left` stored bytes,
// `due` bytes of its Size.
ArchiveStatus checkBlockHeader(const std::uint8_t *raw, std::int64_t at, std::int64_t left,
        std::int64_t due, std::uint32_t blockSize, Block &block)
{
    block.length = readI32(raw);
    block.check = readU32(raw + 4);
    // Zero and INT32_MIN are never valid lengths, and due <= 0 means the Size is already covered
    // while stored bytes remain.
    if (block.length == 0 || block.length == INT32_MIN || due <= 0)
        return damagedAt(at);
    // Every block yields a full block size except the last: with blockSize 65536 and due 100000,
    // the shares are 65536, then 34464.
    block.share = std::size_t(std::min<std::int64_t>(blockSize, due));
    block.storedBytes = std::size_t(block.length < 0 ? -std::int64_t(block.length) : block.length);
    // A raw block stores exactly the bytes it yields.
    if (block.length < 0 && block.storedBytes != block.share)
        return damagedAt(at);
    // A zlib block must fit the work buffer it is read into.
    if (block.length > 0 && block.storedBytes > workBufferSize(blockSize))
        return damagedAt(at);
    // The block's data must lie within the member's stored bytes after its header.
    if (std::int64_t(block.storedBytes) > left - std::int64_t(kBlockHeaderSize))
        return damagedAt(at);
    return {};
}

} // namespace

Extractor::Extractor(ExtractorOptions options) : m_options(options) { }

Extractor::~Extractor() = default;

ArchiveStatus Extractor::open(const std::filesystem::path &fileName, std::int64_t startOffset)
{
    if (m_busy)
        return archiveError(texts::busy(kComponent));
    // The old input is dropped first, so a failed open leaves no archive open.
    m_input.reset();
    if (fileName.empty())
        return archiveError(texts::needsFileName());
    m_name = fileName.string();

    // O_NONBLOCK keeps a FIFO from hanging the open; only regular files are read.
    const int fd = ::open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return archiveError(texts::canNotOpen(m_name));
    struct stat st = {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return archiveError(texts::canNotOpen(m_name));
    }
    // A negative or too large start gives size 0, which readHeader refuses as a bad signature;
    // with a 1000-byte file and start 200 the archive is the last 800 bytes.
    const std::int64_t size = startOffset < 0 || startOffset > st.st_size
            ? 0
            : std::int64_t(st.st_size) - startOffset;
    m_input = std::make_unique<FileInput>(fd, std::max<std::int64_t>(startOffset, 0), size);
    ArchiveStatus status = readHeader();
    if (!status)
        m_input.reset();
    return status;
}

ArchiveStatus Extractor::openMemory(std::string_view bytes, std::string name)
{
    if (m_busy)
        return archiveError(texts::busy(kComponent));
    m_name = std::move(name);
    // The previous input is replaced even when the header check then fails, which leaves none
    // open.
    m_input = std::make_unique<MemoryInput>(bytes);
    ArchiveStatus status = readHeader();
    if (!status)
        m_input.reset();
    return status;
}

ArchiveStatus Extractor::close()
{
    if (m_busy)
        return archiveError(texts::busy(kComponent));
    m_input.reset();
    return {};
}

bool Extractor::readAt(std::int64_t offset, void *buffer, std::size_t size)
{
    // m_input must be set; every caller runs after an input was made.
    return m_input->readAt(offset, buffer, size);
}

ArchiveStatus Extractor::readHeader()
{
    std::uint8_t raw[kHeaderSize];
    if (m_input->size() < std::int64_t(kHeaderSize) || !readAt(0, raw, sizeof raw)
            || readU32(raw) != kSignature)
        return archiveError(texts::badSignature(m_name), 0);
    m_header = decodeHeader(raw);
    const ArchiveHeader &h = m_header;
    if (h.version > kVersion)
        return archiveError(texts::unknownVersion(), 0);
    if (h.archiveFlags & kArchiveEncrypted)
        return archiveError(texts::unsupported("encrypted"), 0);
    if (h.archiveFlags & kArchiveSolid)
        return archiveError(texts::unsupported("solid"), 0);
    // Only a single-segment archive is read: the low 16 bits of segment must be 1 and the
    // final-segment flag set.
    if ((h.segment & 0xFFFF) != 1 || !(h.archiveFlags & kArchiveFinalSegment))
        return archiveError(texts::unsupported("segmented"), 0);
    // The comment must end by endOffset, and endOffset must lie within both kMaxOffset and the
    // input.
    if (h.blockSize < kMinBlockSize || h.blockSize > kMaxBlockSize || h.commentLength < 0
            || std::int64_t(h.endOffset) > kMaxOffset
            || std::int64_t(kHeaderSize) + h.commentLength > std::int64_t(h.endOffset)
            || std::int64_t(h.endOffset) > m_input->size())
        return damagedAt(0);
    // The buffers of this open archive; the block size is bounded above.
    for (int k = 0; k < kSlots; ++k) {
        // Buffers are sized once per open; each slot has its own pair so blocks in flight never
        // share a buffer.
        m_stored[k].assign(workBufferSize(h.blockSize), 0);
        m_plain[k].assign(h.blockSize, 0);
    }
    return {};
}

// Walks only the block headers: the stored bytes must split exactly into blocks whose shares cover
// Size.
ArchiveStatus Extractor::checkBlocks(const Member &m)
{
    std::int64_t at = m.dataOffset;
    std::int64_t left = m.entry.stored;
    std::int64_t due = m.entry.size;
    // left can only reach exactly 0, since each block's bytes were checked to fit in it.
    while (left > 0) {
        std::uint8_t raw[kBlockHeaderSize];
        if (left < std::int64_t(kBlockHeaderSize) || !readAt(at, raw, sizeof raw))
            return damagedAt(at);
        Block block;
        if (ArchiveStatus s = checkBlockHeader(raw, at, left, due, m_header.blockSize, block); !s)
            return s;
        at += std::int64_t(kBlockHeaderSize + block.storedBytes);
        left -= std::int64_t(kBlockHeaderSize + block.storedBytes);
        due -= std::int64_t(block.share);
    }
    // All stored bytes are used, yet Size is not covered.
    if (due > 0)
        return ArchiveError { ArchiveErrorKind::Uncompress, texts::uncompressFailed(), at };
    return {};
}

ArchiveStatus Extractor::scan(std::vector<Member> &members)
{
    const std::int64_t end = m_header.endOffset;
    std::int64_t at = std::int64_t(kHeaderSize) + m_header.commentLength; // the comment is skipped
    while (at < end) {
        std::uint8_t lengthBytes[4];
        if (end - at < 4 || !readAt(at, lengthBytes, 4))
            return damagedAt(at);
        const std::int32_t nameLength = readI32(lengthBytes);
        // Both the name and the fixed part must fit before endOffset before anything is read.
        if (nameLength <= 0 || nameLength > kMaxNameLength
                || end - at < std::int64_t(kEntryFixedSize) + nameLength)
            return damagedAt(at);
        std::string name(std::size_t(nameLength), '\0');
        std::uint8_t tail[kEntryTailSize];
        // The entry is the 4-byte length, the name, then the fixed tail; the member's data follows
        // right after.
        if (!readAt(at + 4, name.data(), name.size())
                || !readAt(at + 4 + nameLength, tail, sizeof tail))
            return damagedAt(at);

        Member m;
        m.entry = decodeEntry(std::move(name), tail);
        m.dataOffset = at + std::int64_t(kEntryFixedSize) + nameLength;
        const FileEntry &e = m.entry;
        if (e.entryFlags & kEntryEncrypted)
            return archiveError(texts::unsupported("encrypted"), at);
        // Only single-part entries are read: part 1, at offset 0, marked last, with segment sizes
        // equal to the whole.
        if (e.segment != 1 || e.dataOffset != 0 || !(e.entryFlags & kEntryLastPart)
                || e.segmentSize != e.size || e.segmentStored != e.stored)
            return archiveError(texts::unsupported("segmented"), at);
        // The stored data must end by endOffset; an empty folder carries no data.
        if (e.size < 0 || e.stored < 0 || e.stored > end - m.dataOffset
                || (e.isEmptyFolder() && (e.size != 0 || e.stored != 0)))
            return damagedAt(at);
        auto path = decodeMemberName(e.name, e.isEmptyFolder());
        if (!path) {
            ArchiveError error = path.error();
            // Name errors carry the offset of their entry.
            error.offset = at;
            return error;
        }
        m.path = std::move(path.value());
        // Blocks are checked while scanning, so entries() and extractFiles() report a broken chain
        // before anything is written.
        if (ArchiveStatus s = checkBlocks(m); !s)
            return s;
        // The next entry starts right after this member's data.
        at = m.dataOffset + e.stored;
        members.push_back(std::move(m));
    }
    return {};
}

ArchiveResult<std::vector<FileEntry>> Extractor::entries()
{
    if (m_busy)
        return archiveError(texts::busy(kComponent));
    if (!m_input)
        return archiveError(texts::needsFileName());
    BusyScope busy(m_busy);
    std::vector<Member> members;
    if (ArchiveStatus s = scan(members); !s)
        return s.error();
    std::vector<FileEntry> out;
    out.reserve(members.size());
    for (Member &m : members)
        out.push_back(std::move(m.entry));
    return out;
}

ArchiveStatus Extractor::extractFiles(const std::filesystem::path &extractPath)
{
    if (m_busy)
        return archiveError(texts::busy(kComponent));
    if (!m_input)
        return archiveError(texts::needsFileName());
    if (extractPath.empty())
        return archiveError(texts::needsExtractPath());
    DiskSink sink(extractPath);
    return extractFiles(sink);
}

ArchiveStatus Extractor::extractFiles(ExtractSink &sink)
{
    if (m_busy)
        return archiveError(texts::busy(kComponent));
    if (!m_input)
        return archiveError(texts::needsFileName());
    BusyScope busy(m_busy);

    std::vector<Member> members;
    if (ArchiveStatus s = scan(members); !s)
        return s;
    // Progress counts stored bytes, block headers included, so done reaches total after the last
    // block.
    std::int64_t total = 0;
    for (const Member &m : members)
        total += m.entry.stored;
    if (m_options.progress)
        m_options.progress->setProgressSteps(100);

    // The worker's destructor waits for every posted task before extraction returns.
    detail::BackgroundWorker worker;
    std::int64_t done = 0;
    for (const Member &m : members) {
        // Folders are created as they come, in archive order.
        if (m.entry.isEmptyFolder()) {
            if (ArchiveStatus s = sink.createFolder(m.path); !s)
                return s;
            continue;
        }
        if (ArchiveStatus s = extractMember(m, sink, worker, done, total); !s) {
            // A half-written file is closed and left as it is.
            sink.abandonFile();
            return s;
        }
    }
    return {};
}

ArchiveStatus Extractor::extractMember(const Member &m, ExtractSink &sink,
        detail::BackgroundWorker &worker, std::int64_t &done, std::int64_t total)
{
    if (ArchiveStatus s = sink.beginFile(m.path); !s)
        return s;
    // Blocks go in batches of kBatchBlocks; batch B uses the slots of set B % 2. This thread
    // reads and inflates; the worker checks each batch and writes its blocks in order, each
    // only when its check value matched, so a block is never written unchecked. Before a set
    // is reused, the worker's task for the batch two back has finished.
    struct Pending
    {
        const std::uint8_t *stored = nullptr;
        const std::uint8_t *plain = nullptr;
        Block block;
        std::int64_t at = 0;
    };
    std::array<Pending, kBatchBlocks> batch;
    int batchSize = 0;
    int set = 0;
    // One ticket per set; 0 means the set was never used, which waitFor treats as done.
    std::uint64_t setTicket[kSlots / kBatchBlocks] = {};
    ArchiveStatus workerError; // the first fault the worker found; read only after drain()

    static_assert(kBatchBlocks == 2, "a batch is checked as one pair");
    const auto checkAndWrite = [&](const std::array<Pending, kBatchBlocks> &blocks, int count) {
        // After the first fault, nothing more is checked or written.
        if (!workerError.ok())
            return; // an earlier block failed: nothing more is written
        std::array<std::uint32_t, 2> checks {};
        // Two blocks are checked together; a lone last block is checked on its own.
        if (count == 2)
            checks = blockCheckPair(blocks[0].stored, blocks[0].block.storedBytes, blocks[1].stored,
                    blocks[1].block.storedBytes);
        else
            checks[0] = blockCheck(blocks[0].stored, blocks[0].block.storedBytes);
        // The loop stops at the first mismatch or failed write, so the blocks after it are not
        // written.
        for (int i = 0; i < count && workerError.ok(); ++i) {
            const Pending &p = blocks[std::size_t(i)];
            if (checks[std::size_t(i)] != p.block.check)
                workerError = ArchiveError { ArchiveErrorKind::BadCrc, texts::badCrc(), p.at };
            else
                workerError = sink.write(p.plain, p.block.share);
        }
    };
    const auto postBatch = [&] {
        if (batchSize == 0)
            return;
        // The batch is copied into the task so this thread can refill it at once; checkAndWrite is
        // captured by reference and outlives the task because of drainOnExit.
        setTicket[set] = worker.post([&checkAndWrite, blocks = batch, count = batchSize] {
            checkAndWrite(blocks, count);
        });
        batchSize = 0;
        // Cycles through the kSlots / kBatchBlocks sets in turn.
        set = (set + 1) % (kSlots / kBatchBlocks);
    };
    struct DrainOnExit // queued tasks refer to the locals above, so it is destroyed first
    {
        detail::BackgroundWorker &worker;
        ~DrainOnExit() { worker.drain(); }
    } drainOnExit { worker };
    // A fault found here comes after any in the blocks before it, which are checked first.
    const auto fail = [&](ArchiveError error) -> ArchiveStatus {
        // Blocks already inflated are posted first, so a fault in an earlier block wins over this
        // one.
        postBatch();
        worker.drain();
        if (!workerError.ok())
            return workerError;
        return error;
    };

    std::int64_t at = m.dataOffset;
    std::int64_t left = m.entry.stored;
    std::int64_t due = m.entry.size;
    while (left > 0) {
        // The archive may have changed since the scan, so every bound is checked again.
        std::uint8_t raw[kBlockHeaderSize];
        if (left < std::int64_t(kBlockHeaderSize) || !readAt(at, raw, sizeof raw))
            return fail(damagedAt(at));
        Block block;
        if (ArchiveStatus s = checkBlockHeader(raw, at, left, due, m_header.blockSize, block); !s)
            return fail(s.error());
        // A new batch waits for the worker's task that last used this set, so its buffers are
        // free.
        if (batchSize == 0)
            worker.waitFor(setTicket[set]);
        // With kBatchBlocks 2, set 1 and batchSize 0 give slot 2.
        const int slot = set * kBatchBlocks + batchSize;
        std::uint8_t *stored = m_stored[slot].data();
        if (!readAt(at + std::int64_t(kBlockHeaderSize), stored, block.storedBytes))
            return fail(damagedAt(at));
        // Inflating before the check is known is safe: the codec takes any bytes, and the result
        // is only written once the check has matched.
        const std::uint8_t *plain = stored;
        // Raw blocks keep plain pointing at the stored bytes, whose count equals the share.
        if (block.length > 0) {
            // inflate succeeds only when the stream yields exactly share bytes and uses every
            // stored byte.
            if (!m_inflater.inflate(stored, block.storedBytes, m_plain[slot].data(), block.share)) {
                // When inflating fails, the check tells damaged stored bytes (BadCrc) apart from a
                // stream that does not inflate.
                if (blockCheck(stored, block.storedBytes) != block.check)
                    return fail({ ArchiveErrorKind::BadCrc, texts::badCrc(), at });
                return fail({ ArchiveErrorKind::Uncompress, texts::uncompressFailed(), at });
            }
            plain = m_plain[slot].data();
        }
        batch[std::size_t(batchSize++)] = { stored, plain, block, at };
        if (batchSize == kBatchBlocks)
            postBatch();
        const auto step = std::int64_t(kBlockHeaderSize + block.storedBytes);
        at += step;
        left -= step;
        due -= std::int64_t(block.share);
        done += step;
        if (m_options.progress)
            m_options.progress->showProgress(percentDone(done, total));
    }
    // The last, possibly half-full batch goes out.
    postBatch();
    // All writes must finish before workerError is read and the file is ended.
    worker.drain();
    if (!workerError.ok())
        return workerError;
    // Checked after the writes, so a bad check in an earlier block is reported first.
    if (due > 0)
        return ArchiveError { ArchiveErrorKind::Uncompress, texts::uncompressFailed(), at };
    // The day serial date and the read-only bit of the attributes go to the sink as the file is
    // closed.
    return sink.endFile(timeFromDaySerial(m.entry.date), (m.entry.attributes & kAttrReadOnly) != 0);
}

} // namespace kesta::archive
