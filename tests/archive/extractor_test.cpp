// The reader against hand-made archives: every check of header, entries, names and blocks, the
// inflate length rules, where extraction writes, and the round trip through the writer.
#include "archive/archiver.hpp"
#include "archive/extractor.hpp"
#include "archive_test_support.hpp"
#include "base/progress.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>

namespace kesta::archive {
namespace {

using namespace test;

// A zlib stream of the data at level 6, written by compress2 into a buffer sized by compressBound
// and trimmed to the length it reports.
std::string zlibStream(const std::string &data)
{
    uLongf length = compressBound(uLong(data.size()));
    std::string out(length, '\0');
    compress2(reinterpret_cast<Bytef *>(out.data()), &length,
            reinterpret_cast<const Bytef *>(data.data()), uLong(data.size()), 6);
    out.resize(length);
    return out;
}

// Overwrites four bytes at offset through writeU32, which corrupts a single field in place.
void patch32(std::string &bytes, std::size_t offset, std::uint32_t value)
{
    writeU32(reinterpret_cast<std::uint8_t *>(bytes.data() + offset), value);
}

// Opens the bytes and extracts everything into the sink; the first error.
ArchiveStatus extractAll(const std::string &bytes, MemorySink &sink)
{
    Extractor reader;
    // T.KSD is the name that error messages quote. The first failure of open or extraction is
    // returned.
    if (ArchiveStatus s = reader.openMemory(bytes, "T.KSD"); !s)
        return s;
    return reader.extractFiles(sink);
}

// One member "A.TXT" holding "hello" in a raw block: entry at 273, its fixed fields at 282,
// its block at 323.
std::string helloArchive()
{
    // The archive has one member, A.TXT, holding "hello" in a single raw block.
    return ArchiveBuilder().file("A.TXT", { rawBlock("hello") }, 5).bytes();
}
// The 273-byte header is followed by a 4-byte name length and the 5-byte name, so the fixed fields
// start at 273 + 4 + 5 = 282.
constexpr std::size_t kTail = 282;
// The fixed fields take 41 bytes, so the first block's prefix starts at 282 + 41 = 323 and its
// payload at 331.
constexpr std::size_t kBlock = 323;

TEST(ExtractorInflate, EachBlockAndMemberMustYieldExactlyItsLength)
{
    const std::string zeros(65536, '\0');
    const std::string zeroStream = zlibStream(zeros);
    // Pins the stream size, so this block is the same 84-byte stream that the codec test inflates.
    EXPECT_EQ(zeroStream.size(), 84u);
    {
        MemorySink sink;
        const std::string bytes =
                ArchiveBuilder().file("Z", { zlibBlock(zeroStream) }, 65536).bytes();
        ASSERT_TRUE(extractAll(bytes, sink));
        EXPECT_EQ(sink.files().at("Z").bytes, zeros);
    }
    struct Case
    {
        std::string_view what;
        std::string stream;
        std::int32_t size;
    };
    // In each case the member's Size disagrees with what its stream yields, or the stream is
    // damaged, and every case must fail as an uncompress error.
    const Case cases[] = {
        { "65536 zeros in a member of 70000", zeroStream, 70000 },
        { "500 of 1000 bytes", zlibStream(std::string(500, 'x')), 1000 },
        { "1000 bytes for 500", zlibStream(std::string(1000, 'x')), 500 },
        { "a byte after the stream", zlibStream(std::string(1000, 'x')) + "!", 1000 },
        { "not zlib", "this is no zlib stream", 1000 },
    };
    for (const Case &c : cases) {
        MemorySink sink;
        const std::string bytes =
                ArchiveBuilder().file("Z", { zlibBlock(c.stream) }, c.size).bytes();
        // Each case builds a one-block member named Z from the case's stream and Size.
        const ArchiveStatus status = extractAll(bytes, sink);
        ASSERT_FALSE(status) << c.what;
        EXPECT_EQ(status.error().kind, ArchiveErrorKind::Uncompress) << c.what;
        EXPECT_EQ(status.error().message, "Could not uncompress Block") << c.what;
    }
}

// Each case damages one part of the hello archive; header faults and a payload that no longer
// matches its check are reported as different kinds.
TEST(ExtractorChecks, RefusesBadHeadersAndCorruptBlocks)
{
    struct Case
    {
        std::string_view what;
        std::function<void(std::string &)> damage;
        ArchiveErrorKind kind;
        std::string message;
    };
    // kBlock + 8 is the first payload byte, just past the 8-byte prefix. 272 bytes is one short of
    // the header, and that is reported as a missing signature, not as truncation.
    const Case cases[] = {
        { "flipped stored byte", [](std::string &b) { b[kBlock + 8] ^= 0x01; },
                ArchiveErrorKind::BadCrc, "Bad CRC: data stored in the archive is corrupted" },
        { "no signature", [](std::string &b) { patch32(b, 0, 0); }, ArchiveErrorKind::Archiver,
                "Bad signature: file \"T.KSD\" is not a valid archive" },
        { "shorter than a header", [](std::string &b) { b.resize(272); },
                ArchiveErrorKind::Archiver,
                "Bad signature: file \"T.KSD\" is not a valid archive" },
        { "version 2", [](std::string &b) { patch32(b, 4, 2); }, ArchiveErrorKind::Archiver,
                "Unknown version" },
    };
    for (const Case &c : cases) {
        std::string bytes = helloArchive();
        c.damage(bytes);
        MemorySink sink;
        const ArchiveStatus status = extractAll(bytes, sink);
        ASSERT_FALSE(status) << c.what;
        EXPECT_EQ(status.error().kind, c.kind) << c.what;
        EXPECT_EQ(status.error().message, c.message) << c.what;
    }
}

TEST(ExtractorChecks, StopsAtTheFirstBadBlockAndWritesOnlyTheBlocksBefore)
{
    // Seven blocks of 1,024 bytes; the reader hands them to its worker in pairs, the last one
    // alone. Raw blocks are checked by the worker, a compressed one that does not inflate by the
    // reader itself, so faults fall on both sides of a hand-over.
    constexpr std::size_t kShare = 1024;
    constexpr std::size_t kBlocks = 7;
    std::vector<std::string> plain;
    std::vector<Block> blocks;
    for (std::size_t i = 0; i < kBlocks; ++i) {
        if (i == 3 || i == 4) {
            plain.push_back(std::string(kShare / 2, char('a' + i)) + randomBytes(kShare / 2, 9));
            blocks.push_back(zlibBlock(zlibStream(plain.back())));
        } else {
            plain.push_back(randomBytes(kShare, std::uint64_t(i + 1)));
            blocks.push_back(rawBlock(plain.back()));
        }
    }
    enum class Fault { FlippedByte, NotAStream };
    struct Case
    {
        const char *what;
        std::vector<std::pair<std::size_t, Fault>> faults;
        std::size_t firstBad;
        ArchiveErrorKind kind;
    };
    const Case cases[] = {
        { "first block of a pair", { { 0, Fault::FlippedByte } }, 0, ArchiveErrorKind::BadCrc },
        { "second block of a pair", { { 1, Fault::FlippedByte } }, 1, ArchiveErrorKind::BadCrc },
        { "compressed block", { { 4, Fault::FlippedByte } }, 4, ArchiveErrorKind::BadCrc },
        { "last block, alone", { { 6, Fault::FlippedByte } }, 6, ArchiveErrorKind::BadCrc },
        { "a checked stream that does not inflate", { { 3, Fault::NotAStream } }, 3,
                ArchiveErrorKind::Uncompress },
        { "bad block, then one that does not inflate in the same pair",
                { { 2, Fault::FlippedByte }, { 3, Fault::NotAStream } }, 2,
                ArchiveErrorKind::BadCrc },
        { "bad block, then one that does not inflate a pair later",
                { { 0, Fault::FlippedByte }, { 3, Fault::NotAStream } }, 0,
                ArchiveErrorKind::BadCrc },
    };
    for (const Case &c : cases) {
        std::vector<Block> damaged = blocks;
        for (const auto &[index, fault] : c.faults) {
            // The other fault swaps in a compressed block of random bytes whose check fits them,
            // so the block passes the check and then fails to inflate.
            if (fault == Fault::FlippedByte)
                damaged[index].data[10] ^= 0x40; // the check value stays that of the good bytes
            else
                damaged[index] = zlibBlock(randomBytes(64, 11));
        }
        ArchiveBuilder builder;
        // A 1024-byte block size makes every one of the seven blocks a full share.
        builder.header().blockSize = kShare;
        builder.file("A", damaged, std::int32_t(kBlocks * kShare));
        // 273 header bytes, 45 for the name length and fixed fields, and 1 for the name A put the
        // first block at 319.
        std::int64_t offset = 273 + 45 + 1; // the first block
        std::string expected;
        // The error offset points at the first bad block's prefix, and only the blocks before it
        // are expected in the sink.
        for (std::size_t i = 0; i < c.firstBad; ++i) {
            offset += 8 + std::int64_t(damaged[i].data.size());
            expected += plain[i];
        }

        MemorySink sink;
        const ArchiveStatus status = extractAll(builder.bytes(), sink);
        ASSERT_FALSE(status) << c.what;
        EXPECT_EQ(status.error().kind, c.kind) << c.what;
        EXPECT_EQ(status.error().offset, offset) << c.what;
        // The member is created even when its very first block is bad.
        ASSERT_EQ(sink.files().count("A"), 1u) << c.what;
        // Checked blocks only, and all of them (compared whole, printed as a length).
        const std::string &written = sink.files().at("A").bytes;
        EXPECT_EQ(written.size(), expected.size()) << c.what;
        EXPECT_TRUE(written == expected) << c.what;
    }

    ArchiveBuilder builder;
    builder.header().blockSize = kShare;
    builder.file("A", blocks, std::int32_t(kBlocks * kShare));
    std::string whole;
    for (const std::string &p : plain)
        whole += p;
    MemorySink sink;
    ASSERT_TRUE(extractAll(builder.bytes(), sink));
    EXPECT_TRUE(sink.files().at("A").bytes == whole);
    // With a sink built with 1500, the 7168-byte member fails to write, and the message names the
    // member.
    MemorySink small(1500);
    const ArchiveStatus full = extractAll(builder.bytes(), small);
    ASSERT_FALSE(full);
    EXPECT_EQ(full.error().message, "Can not write A");
}

TEST(ExtractorChecks, RefusesEncryptedSolidAndSegmentedArchives)
{
    struct Case
    {
        std::string_view what;
        std::size_t offset;
        std::uint32_t value;
        bool byte;
        std::string_view kind;
    };
    // Each value is the normal byte with one flag added or dropped; for example, entry flags 0x0D
    // are the file flags 0x05 plus 0x08. Four-byte fields go through patch32.
    const Case cases[] = {
        { "archive flag 0x01", 24, 0x13, true, "encrypted" },
        { "archive flag 0x04", 24, 0x16, true, "solid" },
        { "segment 2", 20, 2, false, "segmented" },
        { "no final-segment flag", 24, 0x02, true, "segmented" },
        { "entry flag 0x08", kTail + 24, 0x0D, true, "encrypted" },
        { "entry segment 2", kTail + 14, 2, true, "segmented" },
        { "DataOffset 1", kTail + 20, 1, false, "segmented" },
        { "no last-part flag", kTail + 24, 0x01, true, "segmented" },
        { "SegmentSize differs", kTail + 33, 4, false, "segmented" },
        { "SegmentStored differs", kTail + 37, 12, false, "segmented" },
    };
    // Every case must be refused as unsupported, with the message naming the feature.
    for (const Case &c : cases) {
        std::string bytes = helloArchive();
        if (c.byte)
            bytes[c.offset] = char(c.value);
        else
            patch32(bytes, c.offset, c.value);
        MemorySink sink;
        const ArchiveStatus status = extractAll(bytes, sink);
        ASSERT_FALSE(status) << c.what;
        EXPECT_EQ(status.error().message, "Unsupported archive: " + std::string(c.kind)) << c.what;
    }
}

// Every case must fail as truncated or damaged, and nothing may reach the sink.
TEST(ExtractorChecks, RefusesLengthsOutOfBoundsWithoutAllocating)
{
    struct Case
    {
        std::string_view what;
        std::function<std::string()> make;
    };
    // Builds a case that patches one 32-bit field of the hello archive.
    const auto patched = [](std::size_t offset, std::uint32_t value) {
        return [=] {
            std::string b = helloArchive();
            patch32(b, offset, value);
            return b;
        };
    };
    // INT32_MIN has no positive counterpart as a raw length, and 0 is neither raw nor compressed.
    // A raw length of -4 stores 4 bytes for a 5-byte member. The hello archive is 323 + 8 + 5 =
    // 336 bytes, so an EndOffset of 337 points one past its end, and 273 + 20 falls inside the
    // first entry record.
    const Case cases[] = {
        { "BlockLength INT32_MIN", patched(kBlock, 0x80000000u) },
        { "BlockLength 0", patched(kBlock, 0) },
        { "raw block shorter than its share", patched(kBlock, std::uint32_t(-4)) },
        { "NameLength 0x7FFFFFF0", patched(273, 0x7FFFFFF0u) },
        { "NameLength 0", patched(273, 0) },
        { "NameLength 1025", patched(273, 1025) },
        { "EndOffset past the end", patched(16, 337) },
        { "EndOffset above 2^31-1", patched(16, 0x80000000u) },
        { "EndOffset inside an entry header", patched(16, 273 + 20) },
        { "BlockSize 512", patched(12, 512) },
        { "BlockSize 2 MiB", patched(12, 2u << 20) },
        { "CommentLength -1", patched(269, std::uint32_t(-1)) },
        { "comment past EndOffset", patched(269, 100) },
        { "Size negative",
                [] {
                    std::string b = helloArchive();
                    // Size and SegmentSize are patched together, so the segment check, which needs
                    // them equal, does not refuse the archive first. Stored below is patched the
                    // same way.
                    patch32(b, kTail + 25, std::uint32_t(-5));
                    patch32(b, kTail + 33, std::uint32_t(-5));
                    return b;
                } },
        { "Stored past EndOffset",
                [] {
                    std::string b = helloArchive();
                    patch32(b, kTail + 29, 1000);
                    patch32(b, kTail + 37, 1000);
                    return b;
                } },
        { "truncated file",
                [] {
                    std::string b = helloArchive();
                    // Dropping the last byte leaves EndOffset at 336 for a 335-byte file.
                    b.pop_back();
                    return b;
                } },
        { "a block after Size is reached",
                [] {
                    // Size 5 is reached after the first block, so the second block is one too
                    // many.
                    return ArchiveBuilder()
                            .file("A", { rawBlock("hello"), rawBlock("!") }, 5)
                            .bytes();
                } },
        { "compressed block above BlockSize + 1%",
                [] {
                    ArchiveBuilder b;
                    b.header().blockSize = 1024;
                    // 1024 plus one percent is 1034.24, so a 1035-byte compressed block is over
                    // the limit.
                    b.file("A", { zlibBlock(randomBytes(1035)) }, 1024);
                    return b.bytes();
                } },
        { "empty folder with data",
                [] {
                    ArchiveBuilder b;
                    b.emptyFolder("E\\.");
                    // A folder entry carries no data, so a size of 1 counts as damage.
                    b.last().size = 1;
                    return b.bytes();
                } },
    };
    for (const Case &c : cases) {
        const std::string bytes = c.make();
        MemorySink sink;
        const ArchiveStatus status = extractAll(bytes, sink);
        ASSERT_FALSE(status) << c.what;
        EXPECT_EQ(status.error().message, "Archive is truncated or damaged") << c.what;
        EXPECT_TRUE(sink.files().empty()) << c.what;

        Extractor lister; // listing checks the same without inflating
        // Some damage is caught by open itself. Where open succeeds, listing must still fail.
        if (lister.openMemory(bytes, "T.KSD")) {
            EXPECT_FALSE(lister.entries()) << c.what;
        }
    }
}

TEST(ExtractorChecks, SkipsTheCommentAndReadsAfterAPrefix)
{
    std::string bytes = helloArchive();
    const std::string comment = "comment";
    // Inserting after the header and then updating CommentLength and EndOffset keeps the archive
    // valid, so the reader must skip the comment.
    bytes.insert(kHeaderSize, comment);
    patch32(bytes, 269, std::uint32_t(comment.size()));
    patch32(bytes, 16, std::uint32_t(bytes.size()));
    MemorySink sink;
    ASSERT_TRUE(extractAll(bytes, sink));
    EXPECT_EQ(sink.files().at("A.TXT").bytes, "hello");

    TempDir dir;
    // A thousand bytes of prefix come before the archive. open is given that offset, so every
    // position counts from there.
    writeFile(dir / "SETUP.BIN", std::string(1000, 'P') + helloArchive());
    Extractor reader;
    ASSERT_TRUE(reader.open(dir / "SETUP.BIN", 1000));
    MemorySink sink2;
    ASSERT_TRUE(reader.extractFiles(sink2));
    EXPECT_EQ(sink2.files().at("A.TXT").bytes, "hello");
}

class ExtractToDisk : public ::testing::Test
{
protected:
    void SetUp() override { useFixedTimeZone(); }

    // Writes the bytes to T.KSD and extracts into the out folder, which does not exist beforehand.
    ArchiveStatus extract(const std::string &bytes)
    {
        writeFile(m_archive, bytes);
        Extractor reader;
        if (ArchiveStatus s = reader.open(m_archive); !s)
            return s;
        return reader.extractFiles(m_out);
    }

    TempDir m_dir;
    fs::path m_archive = m_dir / "T.KSD";
    fs::path m_out = m_dir / "out";
};

TEST_F(ExtractToDisk, BadNameAnywhereStopsBeforeAnythingIsWritten)
{
    // Each name breaks a different rule: a parent reference, a leading separator, a drive prefix,
    // a forward slash, an empty component, a dot component, an embedded NUL, and a trailing byte
    // 0x81.
    const std::string names[] = { "..\\x", "\\x", "C:\\x", "a/b", "a\\\\b", "x\\.\\y",
        std::string("a\0b", 3), "a\x81" };
    for (const std::string &bad : names) {
        // The bad member comes after a good file and an empty folder, so the test passes only if
        // every name is checked before anything is written.
        const std::string bytes = ArchiveBuilder()
                                          .file("GOOD.TXT", { rawBlock("good") }, 4)
                                          .emptyFolder("EMPTY\\.")
                                          .file(bad, { rawBlock("evil") }, 4)
                                          .bytes();
        const ArchiveStatus status = extract(bytes);
        ASSERT_FALSE(status) << bad;
        EXPECT_EQ(status.error().message.rfind("Bad file name: ", 0), 0u) << bad;
        // Not even the output folder is created.
        EXPECT_FALSE(fs::exists(m_out)) << bad;
        // A name such as ..\x must not have escaped into the parent of the output folder.
        EXPECT_FALSE(fs::exists(m_dir / "x")) << bad;
    }
}

TEST_F(ExtractToDisk, SplitsNamesAfterConvertingThem)
{
    // 表 and ソ end in the byte 0x5C, the separator.
    const ArchiveStatus status =
            extract(ArchiveBuilder()
                            .file("\x95\x5C\x5C\x83\x5C.TXT", { rawBlock("so") }, 2)
                            .file("\x95\x5C.KSM", { rawBlock("hyo") }, 3)
                            .bytes());
    // Splitting the raw bytes at every 0x5C would give extra components. Splitting after
    // conversion gives folder 表 holding ソ.TXT, plus the file 表.KSM.
    ASSERT_TRUE(status) << status.error().message;
    EXPECT_EQ(readFile(m_out / "表" / "ソ.TXT"), "so");
    EXPECT_EQ(readFile(m_out / "表.KSM"), "hyo");
    std::vector<std::string> top;
    for (const auto &e : fs::directory_iterator(m_out))
        top.push_back(e.path().filename().string());
    std::sort(top.begin(), top.end());
    // Only these two entries exist at the top level, so no stray folder came from a wrong split.
    EXPECT_EQ(top, (std::vector<std::string> { "表", "表.KSM" }));
}

TEST_F(ExtractToDisk, NeverCreatesTheArchiveOrWritesThroughLinks)
{
    Extractor reader;
    const fs::path missing = m_dir / "MISSING.KSD";
    // Opening a missing archive fails and must not leave a new file behind.
    EXPECT_EQ(reader.open(missing).error().message, "Can not open " + missing.string());
    EXPECT_FALSE(fs::exists(missing));
    EXPECT_EQ(reader.open("").error().message, "\"Archiver\" needs property \"FileName\"");
    // Extracting without an opened archive reports the same missing file name.
    EXPECT_EQ(
            reader.extractFiles(m_out).error().message, "\"Archiver\" needs property \"FileName\"");

    // A member named twice (only a crafted archive does that) finds its file existing.
    ArchiveStatus status = extract(ArchiveBuilder()
                                           .file("A.TXT", { rawBlock("one") }, 3)
                                           .file("A.TXT", { rawBlock("two") }, 3)
                                           .bytes());
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error().message, "Can not create " + (m_out / "A.TXT").string());
    // The first member was written, and the second is refused rather than overwriting it.
    EXPECT_EQ(readFile(m_out / "A.TXT"), "one");

    // A link left in the target folder is not followed.
    fs::remove_all(m_out);
    fs::create_directories(m_out);
    fs::create_directories(m_dir / "elsewhere");
    // A directory link inside the output folder points at another folder.
    fs::create_directory_symlink(m_dir / "elsewhere", m_out / "PICT");
    status = extract(ArchiveBuilder().file("PICT\\A.JPG", { rawBlock("jpg") }, 3).bytes());
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error().message, "Can not create " + (m_out / "PICT" / "A.JPG").string());
    // The member is refused, and nothing lands in the link's target.
    EXPECT_TRUE(fs::is_empty(m_dir / "elsewhere"));

    Extractor other;
    ASSERT_TRUE(other.open(m_archive));
    // An empty extraction path is refused with its own message.
    EXPECT_EQ(other.extractFiles("").error().message,
            "I need a path for the extraction (property ExtractPath)");
}

TEST_F(ExtractToDisk, RoundTripKeepsBytesTimesReadOnlyAndEmptyFolders)
{
    const fs::path work = m_dir / "work";
    const std::string picture = randomBytes(100000);
    std::string sheet;
    // 20000 numbered lines make a compressible member of several blocks.
    for (int i = 0; i < 20000; ++i)
        sheet += "cell " + std::to_string(i) + "\n";
    writeFile(work / "PICT" / "A.JPG", picture);
    writeFile(work / "EMPTY.KSV", "");
    writeFile(work / "RO.KSV", "read only");
    // Non-ASCII folder and file names must survive the round trip.
    writeFile(work / "見積" / "明細.KSV", sheet);
    // An empty folder is stored as its own entry and must come back.
    fs::create_directories(work / "NONE");
    const std::time_t roTime = localTime(2001, 2, 3, 4, 5, 6);
    const std::time_t noon = localTime(2023, 3, 15, 12, 0, 0);
    setMtime(work / "RO.KSV", roTime);
    for (const char *f : { "PICT/A.JPG", "EMPTY.KSV", "見積/明細.KSV" })
        setMtime(work / f, noon);
    fs::permissions(work / "RO.KSV",
            fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
            fs::perm_options::remove);

    const base::FixedClock clock = goldenClock();
    Archiver archiver(clock);
    ASSERT_TRUE(archiver.create(m_archive));
    ASSERT_TRUE(archiver.addFiles(work));
    ASSERT_TRUE(archiver.close());
    Extractor reader;
    ASSERT_TRUE(reader.open(m_archive));
    const ArchiveStatus status = reader.extractFiles(m_out);
    ASSERT_TRUE(status) << status.error().message;

    EXPECT_EQ(readFile(m_out / "PICT" / "A.JPG"), picture);
    EXPECT_EQ(readFile(m_out / "見積" / "明細.KSV"), sheet);
    EXPECT_TRUE(fs::is_regular_file(m_out / "EMPTY.KSV"));
    EXPECT_EQ(fs::file_size(m_out / "EMPTY.KSV"), 0u);
    EXPECT_EQ(readFile(m_out / "RO.KSV"), "read only");
    EXPECT_TRUE(fs::is_directory(m_out / "NONE"));
    EXPECT_TRUE(fs::is_empty(m_out / "NONE"));
    EXPECT_EQ(mtimeOf(m_out / "RO.KSV"), roTime);
    EXPECT_EQ(mtimeOf(m_out / "PICT" / "A.JPG"), noon);
    EXPECT_EQ(mtimeOf(m_out / "見積" / "明細.KSV"), noon);
    const auto perms = fs::status(m_out / "RO.KSV").permissions();
    // No write bit survives on the read-only member.
    EXPECT_EQ(perms & (fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write),
            fs::perms::none);
    // Other files stay writable, so the read-only state is not applied to every file.
    EXPECT_NE(fs::status(m_out / "EMPTY.KSV").permissions() & fs::perms::owner_write,
            fs::perms::none);
}

TEST(ExtractorDates, OutOfRangeDatesLeaveTheFileTimeAlone)
{
    struct Case
    {
        long double date;
        bool kept;
    };
    // 0, -1 and 2958466 are refused, while 2958465 is the largest date still applied; 45000.5
    // includes half a day.
    const Case cases[] = {
        { 0, false },
        { -1, false },
        { 2958466, false },
        { 45000.5L, true },
        { 2958465, true },
    };
    for (const Case &c : cases) {
        MemorySink sink;
        ASSERT_TRUE(extractAll(
                ArchiveBuilder().file("A", { rawBlock("a") }, 1, kAttrArchive, c.date).bytes(),
                sink));
        // time holds a value only when the entry's date was applied.
        EXPECT_EQ(sink.files().at("A").time.has_value(), c.kept) << double(c.date);
    }
    std::string nan = ArchiveBuilder().file("A", { rawBlock("a") }, 1).bytes();
    // Bytes 8 and 9 after the name are the top two bytes of the date. With the sign clear and all
    // exponent bits set, the value is not a number and must be ignored.
    nan[273 + 4 + 1 + 9] = char(0x7F); // exponent all ones: not a number
    nan[273 + 4 + 1 + 8] = char(0xFF);
    MemorySink sink;
    ASSERT_TRUE(extractAll(nan, sink));
    EXPECT_FALSE(sink.files().at("A").time.has_value());
}

// Keeps every reported value and the result of a single nested call made from the first report.
class ReenteringProgress : public base::Progress
{
public:
    void setProgressSteps(int) override { }
    // The first report runs the hook once and then clears it.
    void showProgress(int value) override
    {
        shown.push_back(value);
        if (reenter) {
            reentered = reenter();
            reenter = nullptr;
        }
    }
    void stepProgress() override { }

    std::vector<int> shown;
    std::function<ArchiveStatus()> reenter;
    ArchiveStatus reentered;
};

TEST(ExtractorBusy, RefusesCallsFromItsOwnProgress)
{
    // Two 4-byte members, so reports follow bytes done: 4 of 8 gives 50, then 100.
    const std::string bytes = ArchiveBuilder()
                                      .file("A", { rawBlock("aaaa") }, 4)
                                      .file("B", { rawBlock("bbbb") }, 4)
                                      .bytes();
    ReenteringProgress progress;
    Extractor reader({ &progress });
    ASSERT_TRUE(reader.openMemory(bytes, "T.KSD"));
    MemorySink sink;
    // entries() is called from inside the first progress report, and its error is kept.
    progress.reenter = [&] {
        auto entries = reader.entries();
        return entries ? ArchiveStatus {} : ArchiveStatus(entries.error());
    };
    ASSERT_TRUE(reader.extractFiles(sink));
    EXPECT_EQ(progress.shown, (std::vector<int> { 50, 100 }));
    EXPECT_EQ(progress.reentered.error().message,
            "Component Extractor is busy. Abort current operation and try again");
    // Refusing the nested call does not stop the outer extraction, so both members arrive.
    EXPECT_EQ(sink.files().size(), 2u);
}

} // namespace
} // namespace kesta::archive
