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
    const Case cases[] = {
        { "", 0 },
        { "abc", 0x932BC606 },
        { "123456789", 0x1B948A57 }, // the standard CRC-32 would be 0xCBF43926
        { "A", 0xCFACABD1 },
    };
    for (const Case &c : cases)
        EXPECT_EQ(blockCheck(c.input.data(), c.input.size()), c.check) << c.input;
}

class GoldenArchive : public ::testing::Test
{
protected:
    void SetUp() override
    {
        useFixedTimeZone();
        m_noon = localTime(2023, 3, 15, 12, 0, 0);
    }

    // Packs `folder` as the product does and returns the archive bytes.
    std::string pack(const fs::path &folder)
    {
        const base::FixedClock clock = goldenClock();
        Archiver archiver(clock);
        const fs::path target = m_dir / "out.ksd";
        EXPECT_TRUE(archiver.create(target));
        const ArchiveStatus status = archiver.addFiles(folder);
        EXPECT_TRUE(status) << status.error().message;
        EXPECT_TRUE(archiver.close());
        return readFile(target);
    }

    TempDir m_dir;
    std::time_t m_noon = 0;
};

TEST_F(GoldenArchive, EmptyFolderIsHeaderPlusDotEntry)
{
    const fs::path folder = m_dir / "work";
    fs::create_directories(folder);
    setMtime(folder, m_noon);
    EXPECT_EQ(
            pack(folder), readFile(fs::path(KESTA_FIXTURES) / "archive/golden_a_empty_folder.ksd"));
}

TEST_F(GoldenArchive, OneSmallFileIsStoredRaw)
{
    const fs::path folder = m_dir / "work";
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
