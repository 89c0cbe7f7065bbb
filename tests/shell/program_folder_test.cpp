// Choice of the program folder and the start-up layout of a new one.
#include "shell/program_folder.hpp"

#include "shell/temp_folder.hpp"

#include <gtest/gtest.h>

namespace kesta::shell {
namespace {
namespace fs = std::filesystem;
using test::TempFolder;
using test::writeFile;

TEST(ProgramFolder, ChosenFromEnvironmentThenPortableThenXdg)
{
    TempFolder temp;
    // The portable layout has MASTER and BIN; "plain" has BIN only and must not count as portable.
    const fs::path portable = temp / "Kesta";
    fs::create_directories(portable / "MASTER");
    fs::create_directories(portable / "BIN");
    const fs::path plain = temp / "plain";
    fs::create_directories(plain / "BIN");
    const std::string xdg = (temp / "xdg").string();
    const std::string home = (temp / "home").string();

    // The Environment fields are given in the order KESTA_HOME, XDG_DATA_HOME, HOME.
    const struct
    {
        const char *name;
        Environment env;
        fs::path exe;
        fs::path expected;
    } cases[] = {
        { "KESTA_HOME wins", { (temp / "mine").string(), xdg, home }, portable / "BIN" / "KestaDsk",
                temp / "mine" },
        { "KESTA_HOME made absolute and normal",
                { (temp / "a" / ".." / "b" / "").string(), xdg, home }, "/usr/bin/KestaDsk",
                temp / "b" },
        { "portable install", { "", xdg, home }, portable / "BIN" / "KestaDsk", portable },
        { "portable, executable outside BIN", { "", xdg, home }, portable / "bin2" / "KestaDsk",
                portable },
        { "system install", { "", xdg, home }, "/usr/local/bin/KestaDsk", fs::path(xdg) / "kesta" },
        { "BIN without MASTER is not portable", { "", xdg, home }, plain / "BIN" / "KestaDsk",
                fs::path(xdg) / "kesta" },
        { "XDG_DATA_HOME unset", { "", "", home }, "/usr/bin/KestaDsk",
                fs::path(home) / ".local" / "share" / "kesta" },
        { "relative XDG_DATA_HOME ignored", { "", "rel/data", home }, "/usr/bin/KestaDsk",
                fs::path(home) / ".local" / "share" / "kesta" },
        { "unknown executable", { "", xdg, home }, fs::path(), fs::path(xdg) / "kesta" },
    };
    // The cases show the order of choice. A non-empty KESTA_HOME is made absolute and normal, so
    // "a/../b/" becomes temp/b. Next, the executable's folder's parent is portable when it holds
    // MASTER, whatever that folder is called, as bin2 shows. Otherwise the folder is
    // XDG_DATA_HOME/kesta, or HOME/.local/share/kesta when XDG_DATA_HOME is empty or relative. An
    // empty executable path skips the portable check.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(findProgramFolder(c.env, c.exe), c.expected);
    }
    // The settings file lives in BIN under the program folder.
    EXPECT_EQ(settingsFilePath(portable), portable / "BIN" / "KestaDsk.ini");
}

TEST(ProgramFolder, NewFolderIsLaidOutOnce)
{
    TempFolder temp;
    const fs::path root = temp / "kesta";
    // The root does not exist yet; the call creates it with all seven folders and an empty
    // settings file.
    prepareProgramFolder(root);
    for (const char *name : { "BIN", "MASTER", "TEMPLATE", "EXTRACT", "SENDTO", "LOG", "RECOVER" })
        EXPECT_TRUE(fs::is_directory(root / name)) << name;
    ASSERT_TRUE(fs::is_regular_file(settingsFilePath(root)));
    EXPECT_EQ(fs::file_size(settingsFilePath(root)), 0u);

    // A second start keeps what the first one (or the user) put there.
    writeFile(settingsFilePath(root), "[CURRENT]\nDialog=/data\n");
    // A second call leaves the existing settings file as it is.
    prepareProgramFolder(root);
    EXPECT_EQ(test::readFile(settingsFilePath(root)), "[CURRENT]\nDialog=/data\n");
}

TEST(ProgramFolder, InstalledFolderGetsOnlyTheWorkingFolders)
{
    TempFolder temp;
    fs::create_directories(temp / "MASTER");
    // Because MASTER already exists, only EXTRACT, SENDTO, LOG and RECOVER are created; BIN and
    // TEMPLATE are not.
    prepareProgramFolder(temp.path());
    EXPECT_FALSE(fs::exists(temp / "BIN"));
    EXPECT_FALSE(fs::exists(temp / "TEMPLATE"));
    for (const char *name : { "EXTRACT", "SENDTO", "LOG", "RECOVER" })
        EXPECT_TRUE(fs::is_directory(temp / name)) << name;
}

} // namespace
} // namespace kesta::shell
