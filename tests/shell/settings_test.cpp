// The settings file is read and written only when it exists, keeps what it does not
// understand, and is never written back when it could not be read.
#include "shell/settings.hpp"

#include "shell/temp_folder.hpp"

#include <gtest/gtest.h>

namespace kesta::shell {
namespace {
namespace fs = std::filesystem;
using test::readFile;
using test::TempFolder;
using test::writeFile;

TEST(Settings, MissingFileGivesDefaultsAndIsNeverCreated)
{
    TempFolder temp;
    const fs::path ini = temp / "BIN" / "KestaDsk.ini";
    // Loading a missing file gives no file, default reads, and the program folder as the last
    // folder.
    Settings settings = Settings::load(ini);
    EXPECT_FALSE(settings.hasFile());
    EXPECT_EQ(settings.readSetting("HISTORY", "Count", "0"), "0");
    EXPECT_EQ(settings.lastFolder(temp.path()), temp.path());
    settings.writeSetting("HISTORY", "Count", "3");
    settings.setLastFolder("/data");
    // Without a file, writes are not kept in memory either; the read still returns the default.
    EXPECT_EQ(settings.readSetting("HISTORY", "Count", "0"), "0");
    EXPECT_TRUE(settings.save().ok());
    // save reports success but creates neither the file nor its BIN folder.
    EXPECT_FALSE(fs::exists(ini));
}

TEST(Settings, ExistingFileKeepsCommentsAndOtherKeys)
{
    TempFolder temp;
    const fs::path ini = temp / "KestaDsk.ini";
    // The file uses CRLF line ends, a leading comment and an unrelated section so that each can be
    // checked after saving.
    writeFile(ini, "; kept comment\r\n[CURRENT]\r\nDialog=/old\r\n[Other]\r\nKey=1\r\n");
    Settings settings = Settings::load(ini);
    ASSERT_TRUE(settings.hasFile());
    EXPECT_EQ(settings.lastFolder("/prog"), fs::path("/old"));
    // Section and key lookups ignore case: "other"/"key" finds Other/Key.
    EXPECT_EQ(settings.readSetting("other", "key", ""), "1");

    // A non-ASCII folder must survive the save and the reload unchanged.
    settings.setLastFolder("/home/u/データ");
    settings.writeSetting("HISTORY", "Count", "1");
    ASSERT_TRUE(settings.save().ok());

    const Settings reread = Settings::load(ini);
    EXPECT_EQ(reread.lastFolder("/prog"), fs::path("/home/u/データ"));
    EXPECT_EQ(reread.readSetting("HISTORY", "Count", "0"), "1");
    EXPECT_EQ(reread.readSetting("Other", "Key", ""), "1");
    EXPECT_NE(readFile(ini).find("; kept comment"), std::string::npos);
}

TEST(Settings, EmptyDialogFolderMeansProgramFolder)
{
    TempFolder temp;
    // An empty Dialog value falls back to the folder passed to lastFolder.
    writeFile(temp / "KestaDsk.ini", "[CURRENT]\nDialog=\n");
    EXPECT_EQ(Settings::load(temp / "KestaDsk.ini").lastFolder("/prog"), fs::path("/prog"));
}

TEST(Settings, OversizedFileIsNeverRewritten)
{
    TempFolder temp;
    const fs::path ini = temp / "KestaDsk.ini";
    std::string big = "[CURRENT]\nDialog=/big\n";
    // 2 MiB of comment characters make the file too large. Load treats it as absent, and save must
    // leave its bytes untouched.
    big.append(2 * 1024 * 1024, ';');
    writeFile(ini, big);
    Settings settings = Settings::load(ini);
    EXPECT_FALSE(settings.hasFile());
    EXPECT_EQ(settings.lastFolder("/prog"), fs::path("/prog"));
    settings.setLastFolder("/new");
    EXPECT_TRUE(settings.save().ok());
    EXPECT_EQ(readFile(ini), big);
}

TEST(Settings, FileRemovedWhileRunningIsNotRecreated)
{
    TempFolder temp;
    const fs::path ini = temp / "KestaDsk.ini";
    writeFile(ini, "[CURRENT]\n");
    Settings settings = Settings::load(ini);
    settings.setLastFolder("/new");
    // The file disappears after loading; save still succeeds and does not bring it back.
    fs::remove(ini);
    EXPECT_TRUE(settings.save().ok());
    EXPECT_FALSE(fs::exists(ini));
}

TEST(Settings, FailedSaveNamesTheFile)
{
    // A readable file in a folder where nobody, root included, can create the temporary.
    const fs::path ini = "/proc/self/comm";
    // The file under /proc can be read, so hasFile is true; the failure comes only when saving.
    Settings settings = Settings::load(ini);
    ASSERT_TRUE(settings.hasFile());
    settings.setLastFolder("/new");
    const base::Status status = settings.save();
    ASSERT_FALSE(status.ok());
    // The error message must contain the full path of the file.
    EXPECT_NE(status.error().message.find(ini.string()), std::string::npos);
}

} // namespace
} // namespace kesta::shell
