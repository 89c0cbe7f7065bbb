// Desktop entry and MIME type registration in a private XDG data folder, the quoting of the
// Exec key, and the detached start of the database updaters.
#include "shell/file_type.hpp"

#include "shell/temp_folder.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

namespace kesta::shell {
namespace {
namespace fs = std::filesystem;
using test::readFile;
using test::TempFolder;
using Commands = std::vector<std::vector<std::string>>;

// registerAs writes into the private data folder m_xdg and passes a launcher that records each
// argv in m_launched, so no updater is actually started.
class FileTypeTest : public ::testing::Test
{
protected:
    void registerAs(const fs::path &exe)
    {
        registerFileType(exe, m_xdg.path(),
                [this](const std::vector<std::string> &argv) { m_launched.push_back(argv); });
    }
    fs::path desktopFile() const { return m_xdg / "applications" / "kestadsk.desktop"; }
    fs::path mimeFile() const { return m_xdg / "mime" / "packages" / "kesta-ksd.xml"; }

    TempFolder m_xdg;
    Commands m_launched;
};

TEST_F(FileTypeTest, WritesBothFilesOnceAndStartsTheUpdaters)
{
    registerAs("/opt/kesta/BIN/KestaDsk");
    EXPECT_EQ(readFile(desktopFile()),
            "[Desktop Entry]\n"
            "Type=Application\n"
            "Name=Kesta Dsk\n"
            "Exec=\"/opt/kesta/BIN/KestaDsk\" %f\n"
            "Icon=kestadsk\n"
            "MimeType=application/x-kesta-ksd;\n"
            "Categories=Office;Spreadsheet;\n");
    const std::string mime = readFile(mimeFile());
    for (const char *part : { "type=\"application/x-kesta-ksd\"", "<comment>Kesta File</comment>",
                 "<glob pattern=\"*.ksd\"/>",
                 "<match type=\"little32\" value=\"0x1238\" offset=\"0\"/>" })
        EXPECT_NE(mime.find(part), std::string::npos) << part;
    // Both updaters run once each, the MIME one on the mime folder first and then the desktop one
    // on the applications folder.
    EXPECT_EQ(m_launched,
            (Commands { { "update-mime-database", (m_xdg / "mime").string() },
                    { "update-desktop-database", (m_xdg / "applications").string() } }));

    // Registering again with the same executable must leave the desktop file untouched, with the
    // same inode and modification time, and start no updater.
    struct stat before;
    ASSERT_EQ(::stat(desktopFile().c_str(), &before), 0);
    m_launched.clear();
    registerAs("/opt/kesta/BIN/KestaDsk");
    struct stat after;
    ASSERT_EQ(::stat(desktopFile().c_str(), &after), 0);
    EXPECT_EQ(before.st_ino, after.st_ino); // a rewrite would rename a new file over it
    EXPECT_EQ(before.st_mtim.tv_sec, after.st_mtim.tv_sec);
    EXPECT_EQ(before.st_mtim.tv_nsec, after.st_mtim.tv_nsec);
    EXPECT_TRUE(m_launched.empty());
}

TEST_F(FileTypeTest, RewritesForAnotherExecutableOrAMissingMimeType)
{
    registerAs("/opt/kesta/BIN/KestaDsk");
    m_launched.clear();
    registerAs("/opt/kesta/BIN/KestaDsk2"); // the old path is a prefix of the new one
    EXPECT_NE(readFile(desktopFile()).find("Exec=\"/opt/kesta/BIN/KestaDsk2\" %f\n"),
            std::string::npos);
    EXPECT_EQ(m_launched.size(), 2u);

    // A missing MIME file alone is enough to cause a rewrite, and both updaters are started again.
    fs::remove(mimeFile());
    m_launched.clear();
    registerAs("/opt/kesta/BIN/KestaDsk2");
    EXPECT_TRUE(fs::exists(mimeFile()));
    EXPECT_EQ(m_launched.size(), 2u);
}

// A desktop file written elsewhere that names this path unquoted counts as current. Its
// "Name=Mine" survives and no updater runs.
TEST_F(FileTypeTest, AcceptsAnEntryThatNamesThisExecutableUnquoted)
{
    fs::create_directories(desktopFile().parent_path());
    test::writeFile(desktopFile(), "[Desktop Entry]\nName=Mine\nExec=/usr/bin/KestaDsk %f\n");
    test::writeFile(mimeFile(), "<mime-info/>");
    registerAs("/usr/bin/KestaDsk");
    EXPECT_TRUE(m_launched.empty());
    EXPECT_NE(readFile(desktopFile()).find("Name=Mine"), std::string::npos);
}

// The expected values are C++ literals. "$", a quote, a backquote and a backslash each get a
// backslash, and every backslash is then doubled. So "$" appears as two backslashes then "$", and
// a backslash in the path as four. "%" doubles to "%%", and a newline becomes backslash and "n".
TEST(DesktopExec, QuotesAndEscapesThePath)
{
    const struct
    {
        const char *path;
        const char *exec;
    } cases[] = {
        { "/usr/bin/KestaDsk", "\"/usr/bin/KestaDsk\" %f" },
        { "/home/a b/$HOME/KestaDsk", "\"/home/a b/\\\\$HOME/KestaDsk\" %f" },
        { "/x/\"q\"/`c`/KestaDsk", "\"/x/\\\\\"q\\\\\"/\\\\`c\\\\`/KestaDsk\" %f" },
        { "/x\\y/KestaDsk", "\"/x\\\\\\\\y/KestaDsk\" %f" },
        { "/50%/KestaDsk", "\"/50%%/KestaDsk\" %f" },
        { "/new\nline/KestaDsk", "\"/new\\nline/KestaDsk\" %f" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(desktopExecValue(c.path), c.exec) << c.path;
}

TEST_F(FileTypeTest, PathWithSpaceAndDollarIsWrittenQuoted)
{
    // The escaped, quoted form is what the file holds, and a second call with the same path is
    // recognized as current, so nothing is launched.
    registerAs("/home/a b/$x/KestaDsk");
    EXPECT_NE(readFile(desktopFile()).find("\nExec=\"/home/a b/\\\\$x/KestaDsk\" %f\n"),
            std::string::npos);
    m_launched.clear();
    registerAs("/home/a b/$x/KestaDsk");
    EXPECT_TRUE(m_launched.empty());
}

TEST(LaunchDetached, RunsWithStandardStreamsOnDevNull)
{
    TempFolder temp;
    const fs::path fifo = temp / "report";
    // The FIFO makes the read below wait for the detached child instead of racing it.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The shell notes where its own standard streams point before it opens the FIFO to
    // report them; opening the FIFO for reading waits for it to write.
    launchDetached({ "sh", "-c",
            "a=$(readlink /proc/$$/fd/0); b=$(readlink /proc/$$/fd/1);"
            " c=$(readlink /proc/$$/fd/2); printf '%s\\n' \"$a\" \"$b\" \"$c\" > \"$0\"",
            fifo.string() });
    // Three "/dev/null" lines show that standard input, output and error were all redirected in
    // the child.
    EXPECT_EQ(readFile(fifo), "/dev/null\n/dev/null\n/dev/null\n");
    // A program that cannot be found produces no error or exception from launchDetached.
    launchDetached({ "kesta-no-such-program-anywhere" }); // silently nothing
}

} // namespace
} // namespace kesta::shell
