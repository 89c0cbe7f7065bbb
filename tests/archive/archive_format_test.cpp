// The block check value and the golden archives: the writer must reproduce them byte for byte
// from the same folder, times and clock, and the reader must read them back.
#include "archive/archive_format.hpp"
#include "archive/archiver.hpp"
#include "archive/extractor.hpp"
#include "archive_test_support.hpp"

#include <gtest/gtest.h>

namespace kesta::archive {
namespace {

using namespace test;

TEST(BlockCheck, ReadsTableWordsAtByteOffsets)
{
    struct Case
    {
        std::string_view input;
        std::uint32_t check;
    };
    // An empty input gives 0, and "123456789" is meant to differ from the standard CRC-32.
    const Case cases[] = {
        { "", 0 },
        { "abc", 0x932BC606 },
        { "123456789", 0x1B948A57 }, // the standard CRC-32 would be 0xCBF43926
        { "A", 0xCFACABD1 },
    };
    for (const Case &c : cases)
        EXPECT_EQ(blockCheck(c.input.data(), c.input.size()), c.check) << c.input;
}

// The check value straight from its definition: the standard CRC-32 table viewed as 1,024
// bytes, the word for index i read at byte offset i.
std::uint32_t checkByDefinition(const std::string &data)
{
    // The 3 extra zero bytes let a 4-byte word be read at byte offset 255: 255 + 4 = 259 ≤ 1027.
    std::uint8_t table[1024 + 3] = {};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        writeU32(table + 4 * n, c);
    }
    std::uint32_t c = 0xFFFFFFFFu;
    for (const char b : data)
        c = (c >> 8) ^ readU32(table + ((c ^ std::uint8_t(b)) & 0xFF));
    return c ^ 0xFFFFFFFFu;
}

TEST(BlockCheck, AgreesWithTheDefinitionAtEveryLengthAndAlignment)
{
    const std::string data = randomBytes(70000, 3) + std::string(1000, '\xFF');
    // Every length up to 40 at unaligned starts, against the definition.
    for (std::size_t offset : { 0, 1, 3, 7 }) {
        for (std::size_t size = 0; size <= 40; ++size) {
            EXPECT_EQ(blockCheck(data.data() + offset, size),
                    checkByDefinition(data.substr(offset, size)))
                    << "offset " << offset << " size " << size;
        }
    }
    // A whole block, its tail of 0xFF bytes, and a block's work-buffer size.
    for (std::size_t size : { std::size_t(65536), std::size_t(71000), std::size_t(66191) }) {
        // Slices are taken from the end, so each includes the 1000-byte 0xFF tail; 71000 is the
        // whole string.
        const std::size_t from = data.size() - size;
        EXPECT_EQ(blockCheck(data.data() + from, size), checkByDefinition(data.substr(from)))
                << size;
    }
}

TEST(BlockCheck, PairGivesEachBlockItsOwnValue)
{
    // Different seeds, so the two blocks' values would differ if they were swapped.
    const std::string a = randomBytes(66191, 4), b = randomBytes(65536, 5);
    // Empty, one-byte and unequal sizes: each result must equal that block's own single-block
    // value.
    const std::pair<std::size_t, std::size_t> sizes[] = {
        { 0, 0 },
        { 0, 9 },
        { 9, 0 },
        { 1, 1 },
        { 1, 2 },
        { 65536, 65536 },
        { 66191, 3392 },
        { 3392, 65536 },
    };
    for (const auto &[aSize, bSize] : sizes) {
        const auto checks = blockCheckPair(a.data(), aSize, b.data(), bSize);
        EXPECT_EQ(checks[0], checkByDefinition(a.substr(0, aSize))) << aSize << ", " << bSize;
        EXPECT_EQ(checks[1], checkByDefinition(b.substr(0, bSize))) << aSize << ", " << bSize;
    }
}

class GoldenArchive : public ::testing::Test
{
protected:
    void SetUp() override
    {
        useFixedTimeZone();
        // Noon under the fixed zone, matching the golden archives' member times.
        m_noon = localTime(2023, 3, 15, 12, 0, 0);
    }

    // Packs `folder` as the product does and returns the archive bytes.
    std::string pack(const fs::path &folder)
    {
        // The fixed clock gives the archive ID the goldens hold, so the output can match byte for
        // byte.
        const base::FixedClock clock = goldenClock();
        Archiver archiver(clock);
        const fs::path target = m_dir / "out.ksd";
        EXPECT_TRUE(archiver.create(target));
        const ArchiveStatus status = archiver.addFiles(folder);
        EXPECT_TRUE(status) << status.error().message;
        EXPECT_TRUE(archiver.close());
        // Read only after close, when the archive is complete on disk.
        return readFile(target);
    }

    TempDir m_dir;
    std::time_t m_noon = 0;
};

TEST_F(GoldenArchive, EmptyFolderIsHeaderPlusDotEntry)
{
    const fs::path folder = m_dir / "work";
    fs::create_directories(folder);
    // The folder's time must match the golden's "." entry, dated 45000.5.
    setMtime(folder, m_noon);
    EXPECT_EQ(
            pack(folder), readFile(fs::path(KESTA_FIXTURES) / "archive/golden_a_empty_folder.ksd"));
}

TEST_F(GoldenArchive, OneSmallFileIsStoredRaw)
{
    const fs::path folder = m_dir / "work";
    // One byte is stored raw: 1 data byte plus an 8-byte block head.
    writeFile(folder / "A.TXT", "A");
    setMtime(folder / "A.TXT", m_noon);
    EXPECT_EQ(pack(folder), readFile(fs::path(KESTA_FIXTURES) / "archive/golden_b_one_file.ksd"));
}

TEST_F(GoldenArchive, ReaderListsAndExtractsThem)
{
    Extractor a;
    ASSERT_TRUE(a.open(fs::path(KESTA_FIXTURES) / "archive/golden_a_empty_folder.ksd"));
    auto entries = a.entries();
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), 1u);
    EXPECT_EQ(entries->at(0).name, ".");
    EXPECT_TRUE(entries->at(0).isEmptyFolder());
    // 45000.5 is the stored date that extraction turns back into the noon time checked below.
    EXPECT_EQ(entries->at(0).date, 45000.5L);

    Extractor b;
    ASSERT_TRUE(b.open(fs::path(KESTA_FIXTURES) / "archive/golden_b_one_file.ksd"));
    MemorySink sink;
    ASSERT_TRUE(b.extractFiles(sink));
    ASSERT_EQ(sink.files().count("A.TXT"), 1u);
    const MemorySink::File &file = sink.files().at("A.TXT");
    EXPECT_EQ(file.bytes, "A");
    EXPECT_EQ(file.time, m_noon);
    EXPECT_FALSE(file.readOnly);
}

} // namespace
} // namespace kesta::archive
