// The writer: block splitting and the raw/compressed choice, member order and entry fields,
// refused members, and failures of the archive file itself (full disk in a child process).
#include "archive/archiver.hpp"
#include "archive/extractor.hpp"
#include "archive_test_support.hpp"
#include "base/progress.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>

namespace kesta::archive {
namespace {

using namespace test;

// One block as the writer lays it out: an 8-byte prefix holding a signed length and a check value,
// then the payload, in the form blocksOf reads it back.
struct StoredBlock
{
    // Positive for a compressed block and negative for a raw one; in both cases the magnitude is
    // the payload length.
    std::int32_t length;
    // Compared against blockCheck over the payload as stored, not over the unpacked data.
    std::uint32_t check;
    std::string data;
};

// The blocks of one member, read straight from the archive bytes.
std::vector<StoredBlock> blocksOf(const std::string &archive, const FileEntry &e)
{
    std::vector<StoredBlock> out;
    // A member's blocks start right after its entry record, at entryOffset plus the record's
    // encoded size, and fill exactly its stored byte count.
    std::size_t at = std::size_t(e.entryOffset) + e.encodedSize();
    const std::size_t end = at + std::size_t(e.stored);
    while (at < end) {
        const auto *p = reinterpret_cast<const std::uint8_t *>(archive.data() + at);
        const std::int32_t length = readI32(p);
        // Widening to 64 bits before negating keeps the magnitude representable for every int32
        // length.
        const std::size_t n = std::size_t(length < 0 ? -std::int64_t(length) : length);
        out.push_back({ length, readU32(p + 4), archive.substr(at + 8, n) });
        // Each step skips the 8-byte prefix and the payload, so a raw block of 65536 bytes
        // advances the position by 65544.
        at += 8 + n;
    }
    return out;
}

// Lists the archive with the reader. Failures become non-fatal expectations and yield an empty
// list, so the caller's size assertion reports them instead of indexing into nothing.
std::vector<FileEntry> entriesOf(const fs::path &archive)
{
    Extractor reader;
    const ArchiveStatus opened = reader.open(archive);
    EXPECT_TRUE(opened) << opened.error().message;
    auto entries = reader.entries();
    EXPECT_TRUE(entries) << entries.error().message;
    return entries ? entries.value() : std::vector<FileEntry> {};
}

// Text that deflates well but not trivially.
std::string compressibleText(std::size_t n)
{
    std::string out;
    // The row number changes in every row, so deflate finds repeats without the text collapsing to
    // a few bytes.
    for (int row = 0; out.size() < n; ++row)
        out += "row " + std::to_string(row) + ",=SUM(A" + std::to_string(row) + ":BH"
                + std::to_string(row) + "),1234.5\r\n";
    // Cuts the text to exactly n bytes, possibly mid-row, so block boundaries fall where the
    // requested size puts them.
    out.resize(n);
    return out;
}

class ArchiverTest : public ::testing::Test
{
protected:
    // setMtime, localTime and the entry dates all depend on the time zone, so the zone is pinned
    // for every test.
    void SetUp() override { useFixedTimeZone(); }

    // Runs create, addFiles and close in that order. A create failure is returned at once;
    // otherwise close still runs after a refused addFiles, so the archive left on disk can be
    // inspected.
    ArchiveStatus pack(const ArchiverOptions &options = {})
    {
        Archiver archiver(m_clock, options);
        if (ArchiveStatus s = archiver.create(m_archive); !s)
            return s;
        ArchiveStatus status = archiver.addFiles(m_work);
        EXPECT_TRUE(archiver.close());
        return status;
    }

    TempDir m_dir;
    fs::path m_work = m_dir / "work";
    fs::path m_archive = m_dir / "out" / "A.KSD"; // its folder does not exist yet
    // Handed to each Archiver so the timestamps it writes do not depend on the wall clock.
    base::FixedClock m_clock = goldenClock();
};

TEST_F(ArchiverTest, SplitsMembersIntoBlocksOfBlockSize)
{
    struct Case
    {
        std::size_t size;
        std::vector<bool> compressed; // per block
        std::vector<std::size_t> rawLengths; // of the raw blocks
    };
    // Zero bytes give no block. 65536 bytes fill one block that deflates. 65537 add a 1-byte
    // second block that cannot shrink, so it is stored raw with length -1.
    const Case cases[] = {
        { 0, {}, {} },
        { 65536, { true }, {} },
        { 65537, { true, false }, { 1 } },
    };
    for (const Case &c : cases) {
        // Each case starts from an empty work folder so members of earlier cases are gone.
        fs::remove_all(m_work);
        const std::string content = compressibleText(c.size);
        writeFile(m_work / "M.KSV", content);
        ASSERT_TRUE(pack());
        const std::string bytes = readFile(m_archive);
        const auto entries = entriesOf(m_archive);
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].size, std::int32_t(c.size));
        const auto blocks = blocksOf(bytes, entries[0]);
        ASSERT_EQ(blocks.size(), c.compressed.size()) << c.size;
        std::size_t rawIndex = 0;
        std::int64_t stored = 0;
        for (std::size_t i = 0; i < blocks.size(); ++i) {
            EXPECT_EQ(blocks[i].length > 0, c.compressed[i]) << c.size << " block " << i;
            if (blocks[i].length < 0) {
                EXPECT_EQ(std::size_t(-blocks[i].length), c.rawLengths[rawIndex++]);
            }
            // A member's stored count includes each block's 8-byte prefix, not just the payload.
            stored += 8 + std::int64_t(blocks[i].data.size());
        }
        EXPECT_EQ(entries[0].stored, stored);
        EXPECT_EQ(std::int64_t(bytes.size()), std::int64_t(readFile(m_archive).size()));
        // The header's end offset must equal the file length, so nothing follows the last member.
        EXPECT_EQ(decodeHeader(reinterpret_cast<const std::uint8_t *>(bytes.data())).endOffset,
                bytes.size());
    }
}

TEST_F(ArchiverTest, StoresIncompressibleDataInRawBlocks)
{
    const std::string content = randomBytes(200000);
    writeFile(m_work / "PICT.JPG", content);
    ASSERT_TRUE(pack());
    const std::string bytes = readFile(m_archive);
    const auto entries = entriesOf(m_archive);
    ASSERT_EQ(entries.size(), 1u);
    const auto blocks = blocksOf(bytes, entries[0]);
    std::vector<std::int32_t> lengths;
    std::string joined;
    for (const auto &b : blocks) {
        lengths.push_back(b.length);
        EXPECT_EQ(b.check, blockCheck(b.data.data(), b.data.size()));
        joined += b.data;
    }
    // 200000 random bytes split into three full blocks of 65536 and a last one of 200000 - 196608
    // = 3392, all of them raw.
    EXPECT_EQ(lengths, (std::vector<std::int32_t> { -65536, -65536, -65536, -3392 }));
    // The raw payloads add up to the content size, plus 8 prefix bytes for each of the four
    // blocks.
    EXPECT_EQ(entries[0].stored, 200000 + 32);
    EXPECT_EQ(joined, content);
}

TEST_F(ArchiverTest, CompressedBlocksAreShorterCheckedZlibStreams)
{
    const std::string content = compressibleText(150000);
    writeFile(m_work / "MITDATA.DB", content);
    ASSERT_TRUE(pack());
    const std::string bytes = readFile(m_archive);
    const auto entries = entriesOf(m_archive);
    ASSERT_EQ(entries.size(), 1u);
    std::size_t offset = 0;
    for (const auto &b : blocksOf(bytes, entries[0])) {
        // A block's share is the block size or whatever is left, so 150000 bytes give 65536, 65536
        // and 18928.
        const std::size_t share = std::min<std::size_t>(65536, content.size() - offset);
        ASSERT_GT(b.length, 0);
        EXPECT_LT(std::size_t(b.length), share);
        EXPECT_EQ(b.check, blockCheck(b.data.data(), b.data.size()));
        std::string plain(share, '\0');
        uLongf plainLength = uLongf(share);
        // Plain zlib must inflate each payload into exactly its share, which shows the payload is
        // a standard zlib stream.
        ASSERT_EQ(uncompress(reinterpret_cast<Bytef *>(plain.data()), &plainLength,
                          reinterpret_cast<const Bytef *>(b.data.data()), uLong(b.data.size())),
                Z_OK);
        EXPECT_EQ(plainLength, share);
        EXPECT_EQ(plain, content.substr(offset, share));
        offset += share;
    }
    EXPECT_EQ(offset, content.size());
}

TEST_F(ArchiverTest, WritesFilesBeforeFoldersInByteOrderWithTheirFields)
{
    writeFile(m_work / "b", "b");
    writeFile(m_work / "a", "a");
    writeFile(m_work / "B", "B");
    writeFile(m_work / "RO.KSV", "read only");
    // Clearing every write bit makes the file read-only, which must show as attribute 0x21 rather
    // than 0x20.
    fs::permissions(m_work / "RO.KSV",
            fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
            fs::perm_options::remove);
    fs::create_directories(m_work / "z");
    fs::create_directories(m_work / "y");
    // y2 holds a file, so it appears only through that member's path and gets no folder entry of
    // its own.
    writeFile(m_work / "y2" / "x", "x");
    setMtime(m_work / "y", localTime(2001, 2, 3, 4, 5, 6));
    ASSERT_TRUE(pack());

    const auto entries = entriesOf(m_archive);
    std::vector<std::string> names;
    for (const FileEntry &e : entries)
        names.push_back(e.name);
    // Byte order puts uppercase before lowercase. Top-level files come first, then the contents of
    // folders; an empty folder is its name plus backslash-dot, and backslash is the separator.
    EXPECT_EQ(
            names, (std::vector<std::string> { "B", "RO.KSV", "a", "b", "y\\.", "y2\\x", "z\\." }));
    // Entries sit back to back after the header: each one starts at the previous offset plus that
    // entry's encoded record and its stored bytes.
    std::int32_t expectedOffset = kHeaderSize;
    for (const FileEntry &e : entries) {
        EXPECT_EQ(e.entryOffset, expectedOffset) << e.name; // empty folders included
        expectedOffset += std::int32_t(e.encodedSize()) + e.stored;
        const bool folder = e.name.back() == '.';
        EXPECT_EQ(e.entryFlags, folder ? 0x06 : 0x05) << e.name;
        EXPECT_EQ(e.attributes, folder ? 0x10u : e.name == "RO.KSV" ? 0x21u : 0x20u) << e.name;
    }
    // entries[4] is the empty folder y. Its date is a whole day count plus 4:05:06, which is 14706
    // seconds over 86400.
    EXPECT_EQ(entries[4].date, 36925.0L + (4 * 3600 + 5 * 60 + 6) / 86400.0L); // 2001-02-03
}

TEST_F(ArchiverTest, CreatingReplacesAnOldArchive)
{
    writeFile(m_work / "OLD.KSV", "old");
    ASSERT_TRUE(pack());
    fs::remove_all(m_work);
    writeFile(m_work / "NEW.KSV", "new");
    // The second create must truncate the old archive, so only the new member survives.
    ASSERT_TRUE(pack());
    const auto entries = entriesOf(m_archive);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, "NEW.KSV");
}

TEST_F(ArchiverTest, SkipsTheArchiveItselfAndFiltersWithAccept)
{
    writeFile(m_work / "TITLE.KSV", "title");
    writeFile(m_work / "NOTES.TXT", "notes");
    // The archive is written inside the folder being packed, so the writer must not pick up its
    // own growing file.
    m_archive = m_work / "SELF.KSD";
    ArchiverOptions options;
    std::vector<std::string> offered;
    options.accept = [&](const FileEntry &e) {
        offered.push_back(e.name);
        // Keeps only names ending in .KSV, so NOTES.TXT is offered and then refused.
        return e.name.size() > 4 && e.name.substr(e.name.size() - 4) == ".KSV";
    };
    ASSERT_TRUE(pack(options));
    // The archive itself is never offered, and candidates arrive in byte order.
    EXPECT_EQ(offered, (std::vector<std::string> { "NOTES.TXT", "TITLE.KSV" }));
    const auto entries = entriesOf(m_archive);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, "TITLE.KSV");
}

TEST_F(ArchiverTest, RefusesBadNamesLinksAndSpecialFilesBeforeAddingAnything)
{
    struct Case
    {
        std::string_view what;
        std::function<void(const fs::path &)> make;
        std::string message; // with %s for the work folder
    };
    const Case cases[] = {
        { "yen", [](const fs::path &w) { writeFile(w / "a¥b", "x"); }, "Bad file name: a¥b" },
        { "colon", [](const fs::path &w) { writeFile(w / "a:b", "x"); }, "Bad file name: a:b" },
        { "backslash", [](const fs::path &w) { writeFile(w / "sub" / "a\\b", "x"); },
                "Bad file name: sub/a\\b" },
        { "symlink", [](const fs::path &w) { fs::create_symlink("/etc/passwd", w / "LINK"); },
                "Can not open %s/LINK" },
        { "fifo", [](const fs::path &w) { ::mkfifo((w / "FIFO").c_str(), 0600); },
                "Can not open %s/FIFO" },
    };
    for (const Case &c : cases) {
        fs::remove_all(m_work);
        // The name starts with 0 so it sorts ahead of every bad name. Refusal must still come
        // before this member is written.
        writeFile(m_work / "0FIRST.KSV", "sorted before the bad one");
        c.make(m_work);
        const ArchiveStatus status = pack();
        ASSERT_FALSE(status) << c.what;
        std::string expected = c.message;
        // The expected message names the work folder by its full path.
        if (auto pos = expected.find("%s"); pos != std::string::npos)
            expected.replace(pos, 2, m_work.string());
        EXPECT_EQ(status.error().message, expected);
        // Only the header remains, so not even the good file that sorts first was written.
        EXPECT_EQ(fs::file_size(m_archive), kHeaderSize) << c.what;
    }
}

TEST_F(ArchiverTest, RefusesA2GiBFileBeforeWritingABlock)
{
    fs::create_directories(m_work);
    {
        std::ofstream touch(m_work / "HUGE.DB");
    }
    // 2^31 bytes is one past the largest value the int32 size field can hold. The file is sparse,
    // so it costs no disk space.
    fs::resize_file(m_work / "HUGE.DB", std::uintmax_t(1) << 31); // sparse
    const ArchiveStatus status = pack();
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error().message,
            "File too large for the archive: " + (m_work / "HUGE.DB").string());
    EXPECT_EQ(fs::file_size(m_archive), kHeaderSize);
}

TEST_F(ArchiverTest, AFullDiskIsAWriteError)
{
    writeFile(m_work / "PICT.JPG", randomBytes(200000));
    fs::create_directories(m_archive.parent_path());
    // The file-size limit applies to the whole process, so it is set in a child.
    const pid_t child = ::fork();
    // The file-size limit is set only inside the child process.
    ASSERT_GE(child, 0);
    if (child == 0) {
        // With SIGXFSZ ignored, going over the file-size limit makes the write fail with an error
        // instead of killing the child.
        std::signal(SIGXFSZ, SIG_IGN);
        // A 100000-byte limit lets the header and the first raw block through, but not all 200000
        // incompressible bytes.
        const rlimit limit { 100000, 100000 };
        ::setrlimit(RLIMIT_FSIZE, &limit);
        const ArchiveStatus status = pack();
        // The verdict leaves the child only through its exit code. _exit skips destructors and
        // gtest's own exit handling in the child.
        const bool expected =
                !status && status.error().message == "Can not write " + m_archive.string();
        ::_exit(expected ? 0 : 1);
    }
    int wstatus = 0;
    ASSERT_EQ(::waitpid(child, &wstatus, 0), child);
    // A child killed by a signal would not count as a reported write error.
    ASSERT_TRUE(WIFEXITED(wstatus));
    EXPECT_EQ(WEXITSTATUS(wstatus), 0);
    // What was written before the failure is still a consistent, empty archive.
    const auto entries = entriesOf(m_archive);
    EXPECT_TRUE(entries.empty());
}

// Records every report; optionally calls back into the archiver from the first one, as a
// progress bar that processes events might.
class RecordingProgress : public base::Progress
{
public:
    void setProgressSteps(int total) override { steps.push_back(total); }
    // The first report runs the reentry hook once and then clears it, so the nested call cannot
    // recurse.
    void showProgress(int value) override
    {
        shown.push_back(value);
        if (reenter) {
            reentered.push_back(reenter());
            reenter = nullptr;
        }
    }
    void stepProgress() override { }

    std::vector<int> steps;
    std::vector<int> shown;
    std::function<ArchiveStatus()> reenter;
    std::vector<ArchiveStatus> reentered;
};

TEST_F(ArchiverTest, ReportsProgressOncePerBlockAndRefusesCallsWhileBusy)
{
    writeFile(m_work / "A.DB", randomBytes(150000)); // three blocks
    writeFile(m_work / "B.DB", ""); // none
    writeFile(m_work / "C.DB", randomBytes(50000)); // one
    RecordingProgress progress;
    ArchiverOptions options;
    options.progress = &progress;
    Archiver archiver(m_clock, options);
    ASSERT_TRUE(archiver.create(m_archive));
    // The hook calls addFiles again from inside the first progress report.
    progress.reenter = [&] { return archiver.addFiles(m_work); };
    ASSERT_TRUE(archiver.addFiles(m_work));
    EXPECT_EQ(progress.steps, (std::vector<int> { 100 }));
    // Reports follow bytes done out of 200000 in all, rounded: 65536 gives 33, 131072 gives 66,
    // 150000 gives 75, and C's block gives 100. The empty member reports nothing.
    EXPECT_EQ(progress.shown, (std::vector<int> { 33, 66, 75, 100 }));
    ASSERT_EQ(progress.reentered.size(), 1u);
    // The nested call is refused, while the outer call goes on and writes all three members.
    EXPECT_EQ(progress.reentered[0].error().message,
            "Component Archiver is busy. Abort current operation and try again");
    EXPECT_TRUE(archiver.close());
    EXPECT_EQ(entriesOf(m_archive).size(), 3u);
}

TEST_F(ArchiverTest, TwoCompressionThreadsWriteTheSameBytes)
{
    writeFile(m_work / "SHEET.KSV", compressibleText(5 * 65536 + 100)); // an odd block count
    writeFile(m_work / "PICT" / "A.JPG", randomBytes(3 * 65536));
    writeFile(m_work / "SMALL.TXT", "small");
    std::string bytes[2];
    std::vector<int> shown[2];
    for (int threads = 1; threads <= 2; ++threads) {
        RecordingProgress progress;
        ArchiverOptions options;
        options.compressionThreads = threads;
        options.progress = &progress;
        ASSERT_TRUE(pack(options));
        bytes[threads - 1] = readFile(m_archive);
        shown[threads - 1] = progress.shown;
    }
    EXPECT_EQ(bytes[0], bytes[1]);
    EXPECT_EQ(shown[0], shown[1]);
    // SHEET.KSV takes six blocks, A.JPG three and SMALL.TXT one. That is ten reports, in the same
    // order with one thread or two.
    EXPECT_EQ(shown[1].size(), 10u); // once per block
}

TEST_F(ArchiverTest, NeedsAFileName)
{
    Archiver archiver(m_clock);
    // An empty name is refused. addFiles without a successful create reports the same missing
    // name.
    EXPECT_EQ(archiver.create("").error().message, "\"Archiver\" needs property \"FileName\"");
    EXPECT_EQ(
            archiver.addFiles(m_work).error().message, "\"Archiver\" needs property \"FileName\"");
    fs::create_directories(m_dir / "taken");
    // A path that is an existing folder cannot be created as the archive file.
    EXPECT_EQ(archiver.create(m_dir / "taken").error().message,
            "Can not create " + (m_dir / "taken").string());
}

} // namespace
} // namespace kesta::archive
