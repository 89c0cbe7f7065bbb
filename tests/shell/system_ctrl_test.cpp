// SYSENV.KSV bytes, tolerant reading, saving, and the name-list cache.
#include "shell/system_ctrl.hpp"

#include "shell/program_folder.hpp"
#include "shell/temp_folder.hpp"

#include <gtest/gtest.h>

#include <initializer_list>

namespace kesta::shell {
namespace {
namespace fs = std::filesystem;
using test::readFile;
using test::TempFolder;
using test::writeFile;

// Builds a byte string from ints; each value is cast to char.
std::string bytes(std::initializer_list<int> values)
{
    std::string result;
    for (const int v : values)
        result += static_cast<char>(v);
    return result;
}

// One tagged item: tag and length little-endian, then the data.
std::string item(int tag, int length, std::string_view data)
{
    // For example, item(737, 8, ...) starts with 0xE1 0x02 0x08 0x00, since 737 is 0x02E1.
    return bytes({ tag & 0xFF, tag >> 8, length & 0xFF, length >> 8 }) + std::string(data);
}

// Tag 9 opens the file and tag 10 ends it, both with no data; the last damage case shows nothing
// after tag 10 is read.
const std::string kStart = bytes({ 0x09, 0, 0, 0 });
const std::string kEnd = bytes({ 0x0A, 0, 0, 0 });

TEST(SystemSettingsFile, DefaultsAreWrittenAsTheFixedLayout)
{
    // Both directions are pinned: the defaults encode to exactly these bytes, and these bytes
    // decode back to the defaults.
    const std::string expected = bytes({ 0x09, 0x00, 0x00, 0x00, 0xE1, 0x02, 0x03, 0x00, 0x00, 0x00,
            0x00, 0xE2, 0x02, 0x02, 0x00, 0x01, 0x01, 0xE3, 0x02, 0x01, 0x00, 0x00, 0xE4, 0x02,
            0x01, 0x00, 0x00, 0xE5, 0x02, 0x02, 0x00, 0x01, 0x01, 0xE6, 0x02, 0x01, 0x00, 0x01,
            0x0A, 0x00, 0x00, 0x00 });
    EXPECT_EQ(encodeSystemSettings(SystemSettings()), expected);
    EXPECT_EQ(decodeSystemSettings(expected), SystemSettings());
}

TEST(SystemSettingsFile, DataFolderItemAndRoundTrip)
{
    SystemSettings settings;
    settings.useDataFolder = 1;
    settings.dataFolder = "/data";
    const std::string encoded = encodeSystemSettings(settings);
    // The folder item has tag 737 and length 8. That is one flag byte, a two-byte little-endian
    // name length of 5, and the five bytes of "/data".
    EXPECT_NE(encoded.find(bytes({ 0xE1, 0x02, 0x08, 0x00, 0x01, 0x05, 0x00 }) + "/data"),
            std::string::npos);

    // A multibyte path and changed flags must round-trip through encode and decode.
    settings.dataFolder = "/home/ユーザー/データ";
    settings.allowColumnWidthChange = 0;
    settings.allowRowHeightChange = 1;
    settings.cycleCellCursor = 0;
    settings.gridLinesOnLayoutSheets = 1;
    settings.alwaysCalculate = 0;
    settings.inchInput = 1;
    settings.useTreeDisplayColumn = 1;
    EXPECT_EQ(decodeSystemSettings(encodeSystemSettings(settings)), settings);
}

TEST(SystemSettingsFile, DamageKeepsDefaultsAndWhatWasReadBefore)
{
    // Each expected value differs from the defaults only in the fields set by the items of its
    // case.
    SystemSettings inchOnly;
    inchOnly.inchInput = 1;
    SystemSettings noCursorNoGrid;
    noCursorNoGrid.cycleCellCursor = 0;
    noCursorNoGrid.gridLinesOnLayoutSheets = 0;
    SystemSettings noResize;
    noResize.allowColumnWidthChange = 0;
    noResize.allowRowHeightChange = 0;
    SystemSettings folderOnly;
    folderOnly.useDataFolder = 1;
    folderOnly.dataFolder = "/d";

    // The expected values show the tags. 739 with one byte 1 sets inchInput, and 741 with two zero
    // bytes clears cycleCellCursor and gridLinesOnLayoutSheets. 738 with two zero bytes clears
    // both resize flags, and 737 holds the folder flag, the name length and the name.
    const struct
    {
        const char *name;
        std::string file;
        SystemSettings expected;
    } cases[] = {
        { "empty", "", SystemSettings() },
        { "under four bytes", bytes({ 0x09, 0x00, 0x00 }), SystemSettings() },
        { "unknown tag skipped by length",
                kStart + item(999, 5, "abcde") + item(739, 1, "\x01") + kEnd, inchOnly },
        { "folder of 1024 bytes skipped",
                kStart + item(737, 1027, bytes({ 1, 0x00, 0x04 }) + std::string(1024, 'x'))
                        + item(741, 2, bytes({ 0, 0 })) + kEnd,
                noCursorNoGrid },
        { "empty folder leaves the flag off", kStart + item(737, 3, bytes({ 1, 0, 0 })) + kEnd,
                SystemSettings() },
        { "folder longer than its item skipped",
                kStart + item(737, 5, bytes({ 1, 3, 0 }) + "ab") + item(739, 1, "\x01") + kEnd,
                inchOnly },
        { "folder with NUL skipped", kStart + item(737, 5, bytes({ 1, 2, 0, 'a', 0 })) + kEnd,
                SystemSettings() },
        { "longer item read, rest skipped",
                kStart + item(737, 6, bytes({ 1, 2, 0 }) + "/dZ") + kEnd, folderOnly },
        { "short item skipped", kStart + item(741, 1, bytes({ 0 })) + item(739, 1, "\x01") + kEnd,
                inchOnly },
        { "cut inside a header", kStart + item(738, 2, bytes({ 0, 0 })) + bytes({ 0xE3, 0x02 }),
                noResize },
        { "data past the end", kStart + item(738, 2, bytes({ 0, 0 })) + item(739, 4, "\x01"),
                noResize },
        { "nothing after item 10", kStart + kEnd + item(739, 1, "\x01"), SystemSettings() },
    };
    // In the 1024-byte case, item length 1027 = 1 + 2 + 1024, the name length bytes 0x00 0x04 read
    // as 1024, and the item is skipped while the following 741 still applies. A name length of 3
    // in a 5-byte item leaves only 2 bytes, so the folder is dropped. A 6-byte item with a 2-byte
    // name skips its spare byte. A cut header or data shorter than its length ends reading but
    // keeps what was read before.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decodeSystemSettings(c.file), c.expected);
    }
}

class SystemCtrlTest : public ::testing::Test
{
protected:
    // Only MASTER is created, and the control is pointed at the temporary root before each test.
    void SetUp() override
    {
        fs::create_directories(m_root / kMasterFolder);
        m_ctrl.setProgramFolder(m_root.path());
    }
    fs::path master() const { return m_root / kMasterFolder; }

    TempFolder m_root;
    SystemCtrl m_ctrl;
};

TEST_F(SystemCtrlTest, SaveThenLoadAndMissingFileGivesDefaults)
{
    SystemSettings settings;
    settings.useDataFolder = 1;
    settings.dataFolder = (m_root / "docs").string();
    m_ctrl.setSettings(settings);
    ASSERT_TRUE(m_ctrl.save().ok());
    // save writes SYSENV.KSV in MASTER with exactly the encoded bytes.
    EXPECT_EQ(readFile(master() / "SYSENV.KSV"), encodeSystemSettings(settings));

    SystemCtrl other;
    other.setProgramFolder(m_root.path());
    // A separate control reading the same folder gets the saved values.
    other.load();
    EXPECT_EQ(other.settings(), settings);

    fs::remove(master() / "SYSENV.KSV");
    other.load();
    // When the file is missing, load resets to defaults instead of keeping the previous values.
    EXPECT_EQ(other.settings(), SystemSettings());
}

TEST_F(SystemCtrlTest, FailedSaveReportsAndKeepsValues)
{
    // Without MASTER the save must fail; the message names the file, and the values in memory are
    // kept.
    fs::remove_all(master());
    SystemSettings settings;
    settings.inchInput = 1;
    m_ctrl.setSettings(settings);
    const base::Status status = m_ctrl.save();
    ASSERT_FALSE(status.ok());
    EXPECT_NE(status.error().message.find("SYSENV.KSV"), std::string::npos);
    EXPECT_EQ(m_ctrl.settings(), settings);
}

TEST_F(SystemCtrlTest, DialogFolderFollowsTheDataFolderSetting)
{
    SystemSettings settings;
    settings.dataFolder = "/data";
    m_ctrl.setSettings(settings);
    // The last folder is returned unless useDataFolder is set, and then dataFolder is returned.
    EXPECT_EQ(m_ctrl.dialogFolder("/last"), fs::path("/last"));
    settings.useDataFolder = 1;
    m_ctrl.setSettings(settings);
    EXPECT_EQ(m_ctrl.dialogFolder("/last"), fs::path("/data"));
}

TEST_F(SystemCtrlTest, FillNameListCachesOneKindAtATime)
{
    writeFile(master() / "NAME02.TXT", "\x8A\x62\r\n\x89\xB3\r\n"); // 甲, 乙
    writeFile(master() / "NAME00.TXT", "tree\n");
    const std::vector<std::string> kouOtsu { "\x8A\x62", "\x89\xB3" };

    std::vector<std::string> box { "old" };
    // The first fill reads NAME02.TXT for kind 12, caches kind and names, and replaces the box's
    // contents, so "old" is gone.
    m_ctrl.fillNameList(12, &box);
    EXPECT_EQ(m_ctrl.cachedKind(), 12);
    EXPECT_EQ(m_ctrl.cachedNames(), kouOtsu);
    EXPECT_EQ(box, kouOtsu);

    // A kind without a file changes nothing.
    m_ctrl.fillNameList(1, &box);
    // Kinds 1 and 255 have no file, so neither the cache nor the box changes.
    m_ctrl.fillNameList(255, &box);
    EXPECT_EQ(m_ctrl.cachedKind(), 12);
    EXPECT_EQ(box, kouOtsu);

    // The cache is kept until forgotten, even when the file changes.
    writeFile(master() / "NAME02.TXT", "new\r\n");
    // The same kind is served from the cache even though the file changed. After forgetNameList
    // the next fill reads the file again.
    m_ctrl.fillNameList(12, &box);
    EXPECT_EQ(box, kouOtsu);
    m_ctrl.forgetNameList();
    EXPECT_EQ(m_ctrl.cachedKind(), SystemCtrl::kNoList);
    m_ctrl.fillNameList(12, &box);
    EXPECT_EQ(box, std::vector<std::string> { "new" });

    // Kind 0 replaces the cache, but with no box only the cache changes.
    m_ctrl.fillNameList(0);
    EXPECT_EQ(m_ctrl.cachedNames(), std::vector<std::string> { "tree" });
    EXPECT_EQ(box, std::vector<std::string> { "new" }); // no box given: left alone

    // Missing and unreadable files give an empty list.
    m_ctrl.fillNameList(13, &box);
    // Kind 13 maps to a file that does not exist; it still becomes the cached kind, with an empty
    // list.
    EXPECT_EQ(m_ctrl.cachedKind(), 13);
    EXPECT_TRUE(box.empty());
    // A folder under the name NAME01.TXT makes the read of kind 2 fail, which also gives an empty
    // box.
    fs::create_directories(master() / "NAME01.TXT");
    box = { "x" };
    m_ctrl.fillNameList(2, &box);
    EXPECT_TRUE(box.empty());
}

TEST_F(SystemCtrlTest, WithoutProgramFolderOnlyTheBoxIsCleared)
{
    writeFile(master() / "NAME02.TXT", "a\r\n");
    m_ctrl.fillNameList(12);
    SystemCtrl empty;
    std::vector<std::string> box { "x" };
    // A control with no program folder clears the box but caches nothing.
    empty.fillNameList(12, &box);
    EXPECT_TRUE(box.empty());
    EXPECT_EQ(empty.cachedKind(), SystemCtrl::kNoList);
}

TEST_F(SystemCtrlTest, SaveNameListWritesCrlfForKindsWithFiles)
{
    const struct
    {
        int kind;
        const char *file;
    } kinds[] = { { 0, "NAME00.TXT" }, { 2, "NAME01.TXT" }, { 12, "NAME02.TXT" },
        { 19, "NAME09.TXT" } };
    for (const auto &k : kinds) {
        SCOPED_TRACE(k.kind);
        // Each kind with a file gets its names written with CRLF after every name.
        ASSERT_TRUE(m_ctrl.saveNameList(k.kind, { "abc", "\x8A\x62" }).ok());
        EXPECT_EQ(readFile(master() / k.file), "abc\r\n\x8A\x62\r\n");
    }
    for (const int kind : { 1, 3, 11, 20, 255 }) {
        // Kinds without a file report success and write nothing.
        EXPECT_TRUE(m_ctrl.saveNameList(kind, { "abc" }).ok());
    }
    // MASTER holds exactly the four files written above.
    EXPECT_EQ(std::distance(fs::directory_iterator(master()), fs::directory_iterator()), 4);

    fs::remove_all(master());
    // With MASTER removed the save fails, and the message names the file.
    const base::Status status = m_ctrl.saveNameList(12, { "abc" });
    ASSERT_FALSE(status.ok());
    EXPECT_NE(status.error().message.find("NAME02.TXT"), std::string::npos);
}

} // namespace
} // namespace kesta::shell
