// Work folders: names, removal limited to our EXTRACT, and the start-up clean-up that moves
// recoverable leftovers to RECOVER and never follows a link.
#include "shell/workspace.hpp"

#include "shell/program_folder.hpp"
#include "shell/temp_folder.hpp"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <set>

namespace kesta::shell {
namespace {
namespace fs = std::filesystem;
using test::TempFolder;
using test::writeFile;

// kAt gives the date-time prefix seen in the expected recovered names.
constexpr base::DateTime kAt { 2025, 3, 1, 9, 15, 0, 0 };

// Lists only the direct entries of a folder, as a set so that order does not matter.
std::set<std::string> namesIn(const fs::path &folder)
{
    std::set<std::string> names;
    for (const auto &entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

class WorkspaceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Creates EXTRACT, RECOVER and the other folders before each test. m_workspace is built
        // earlier, at member initialisation, from m_root, which is declared first.
        prepareProgramFolder(m_root.path());
        m_extract = m_root / kExtractFolder;
    }

    TempFolder m_root;
    Workspace m_workspace { m_root.path() };
    fs::path m_extract;
};

TEST_F(WorkspaceTest, CleanWorkFoldersRemovesFilesOnlyAndRecoversDocuments)
{
    TempFolder outside;
    writeFile(m_extract / "A1.FDR" / "MITDATA.DB", "a");
    writeFile(m_extract / "A1.FDR" / "MITTITLE.KSV", "a");
    writeFile(m_extract / "B1.FDR" / "X.DB", "b");
    writeFile(m_extract / "B1.FDR" / "s" / "Y.DB", "b");
    writeFile(m_extract / "c1.fdr" / "Z.DB", "c");
    writeFile(m_extract / "D" / "KEEP.DB", "d");
    writeFile(m_extract / "E.FDR", "e");
    writeFile(outside / "target" / "PRECIOUS.DB", "p");
    fs::create_directory_symlink(outside / "target", m_extract / "L.FDR");
    writeFile(m_extract / "K1.FDR" / "KESTAINFO.KSZ", "k");
    const fs::path cwd = fs::current_path();

    // A1.FDR holds only files, so it is emptied and removed, and c1.fdr shows the suffix check
    // ignores case. B1.FDR loses its own files but keeps its sub-folder. D lacks the suffix and
    // E.FDR is a file, so both are left alone. The link L.FDR stays, and its target is not
    // entered. K1.FDR holds KESTAINFO.KSZ and is moved to RECOVER.
    m_workspace.cleanWorkFolders(base::FixedClock(kAt));

    EXPECT_EQ(namesIn(m_extract), (std::set<std::string> { "B1.FDR", "D", "E.FDR", "L.FDR" }));
    EXPECT_EQ(namesIn(m_extract / "B1.FDR"), std::set<std::string> { "s" });
    EXPECT_EQ(namesIn(m_extract / "B1.FDR" / "s"), std::set<std::string> { "Y.DB" });
    EXPECT_EQ(namesIn(m_extract / "D"), std::set<std::string> { "KEEP.DB" });
    EXPECT_TRUE(fs::is_regular_file(m_extract / "E.FDR"));
    EXPECT_TRUE(fs::is_symlink(m_extract / "L.FDR"));
    EXPECT_EQ(namesIn(outside / "target"), std::set<std::string> { "PRECIOUS.DB" });
    const fs::path recovered = m_root / kRecoverFolder / "20250301-091500-K1.FDR";
    EXPECT_EQ(namesIn(recovered), std::set<std::string> { "KESTAINFO.KSZ" });
    // The clean-up must not leave the process in another working folder.
    EXPECT_EQ(fs::current_path(), cwd);
}

TEST_F(WorkspaceTest, RecoveryKeepsExtensionCaseAndAvoidsClashes)
{
    const fs::path recover = m_root / kRecoverFolder;
    fs::create_directories(recover / "20250301-091500-K1.FDR");
    writeFile(m_extract / "K1.FDR" / "kestainfo.ksz", "k");
    writeFile(m_extract / "m2.fdr" / "KestaInfo.Ksz", "m");
    // A folder holding a link named KESTAINFO.KSZ is no document; nor is a sub-folder of that
    // name.
    TempFolder outside;
    writeFile(outside / "info", "x");
    fs::create_directories(m_extract / "N3.FDR");
    fs::create_symlink(outside / "info", m_extract / "N3.FDR" / "KESTAINFO.KSZ");
    fs::create_directories(m_extract / "P4.FDR" / "KESTAINFO.KSZ");

    // The name for K1 already exists in RECOVER, so "-2" goes before the extension, and m2.fdr
    // keeps its lower-case extension. KestaInfo.Ksz matches regardless of case. In N3 the link
    // does not count as a document and is deleted, so N3 is removed while the link's target stays.
    // P4 keeps its sub-folder of that name, so P4 stays.
    m_workspace.cleanWorkFolders(base::FixedClock(kAt));

    EXPECT_EQ(namesIn(recover),
            (std::set<std::string> { "20250301-091500-K1.FDR", "20250301-091500-K1-2.FDR",
                    "20250301-091500-m2.fdr" }));
    EXPECT_EQ(namesIn(recover / "20250301-091500-K1-2.FDR"),
            std::set<std::string> { "kestainfo.ksz" });
    EXPECT_EQ(namesIn(m_extract), std::set<std::string> { "P4.FDR" }); // N3's link was deleted
    EXPECT_TRUE(fs::exists(outside / "info"));
}

TEST_F(WorkspaceTest, RecoverKeepsTheTenGreatestNames)
{
    const fs::path recover = m_root / kRecoverFolder;
    writeFile(recover / "NOTES.TXT", "not a recovered folder");
    for (int i = 1; i <= 12; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "K%02d.FDR", i);
        writeFile(m_extract / name / "KESTAINFO.KSZ", "k");
    }
    // Twelve folders are recovered, but only the ten greatest names, K03 to K12, are kept.
    // NOTES.TXT does not match and is neither counted nor removed.
    m_workspace.cleanWorkFolders(base::FixedClock(kAt));

    std::set<std::string> expected { "NOTES.TXT" };
    for (int i = 3; i <= 12; ++i) {
        char name[40];
        std::snprintf(name, sizeof name, "20250301-091500-K%02d.FDR", i);
        expected.insert(name);
    }
    EXPECT_EQ(namesIn(recover), expected);

    // A later start adds one and drops the oldest.
    writeFile(m_extract / "K99.FDR" / "KESTAINFO.KSZ", "k");
    // The later time sorts after the earlier names, so the new folder is kept and the smallest,
    // K03, is dropped.
    m_workspace.cleanWorkFolders(base::FixedClock({ 2025, 3, 2, 8, 0, 0, 0 }));
    expected.erase("20250301-091500-K03.FDR");
    expected.insert("20250302-080000-K99.FDR");
    EXPECT_EQ(namesIn(recover), expected);
}

TEST_F(WorkspaceTest, MakeWorkFolderPathNeverReusesOrCollides)
{
    // Each call raises the counter, giving EST1, EST2 and EST3.
    EXPECT_EQ(m_workspace.makeWorkFolderPath("EST"), m_extract / "EST1.FDR");
    EXPECT_EQ(m_workspace.makeWorkFolderPath("EST"), m_extract / "EST2.FDR");
    EXPECT_EQ(m_workspace.makeWorkFolderPath("EST"), m_extract / "EST3.FDR");
    EXPECT_EQ(m_workspace.workFolderCounter(), 3);

    // Any existing entry counts: file, folder, broken link.
    writeFile(m_extract / "EST4.FDR", "file");
    fs::create_directories(m_extract / "EST5.FDR");
    fs::create_symlink(m_root / "nowhere", m_extract / "EST6.FDR");
    // Any existing entry at a name, whether file, folder or broken link, is skipped, so 4 to 6 are
    // passed over and the counter ends at 7.
    EXPECT_EQ(m_workspace.makeWorkFolderPath("EST"), m_extract / "EST7.FDR");
    EXPECT_EQ(m_workspace.workFolderCounter(), 7);
}

TEST_F(WorkspaceTest, CounterContinuesAfterFoldersAreRemoved)
{
    const fs::path first = m_workspace.makeWorkFolderPath("EST");
    const fs::path second = m_workspace.makeWorkFolderPath("EST");
    for (const fs::path &folder : { first, second }) {
        writeFile(folder / "MITDATA.DB", "x");
        EXPECT_TRUE(m_workspace.removeWorkFolder(folder));
        EXPECT_FALSE(fs::exists(folder));
    }
    // The counter does not go back after removals, so EST1 and EST2 are not reused.
    EXPECT_EQ(m_workspace.makeWorkFolderPath("EST"), m_extract / "EST3.FDR");
}

TEST_F(WorkspaceTest, RemoveWorkFolderRefusesWhatIsNotOurs)
{
    TempFolder outside;
    writeFile(outside / "X1.FDR" / "DATA.DB", "x");
    writeFile(m_extract / "PLAIN" / "DATA.DB", "x");
    writeFile(m_extract / "EST1.FDR" / "deeper.FDR" / "DATA.DB", "x");
    writeFile(outside / "target" / "DATA.DB", "x");
    fs::create_directory_symlink(outside / "target", m_extract / "LINK.FDR");
    writeFile(m_extract / "FILE.FDR", "x");
    writeFile(m_root / "X2.FDR" / "DATA.DB", "x");

    const struct
    {
        fs::path folder;
        fs::path survivor;
    } refused[] = {
        { outside / "X1.FDR", outside / "X1.FDR" / "DATA.DB" },
        { m_extract / "PLAIN", m_extract / "PLAIN" / "DATA.DB" },
        { m_extract / "EST1.FDR" / "deeper.FDR",
                m_extract / "EST1.FDR" / "deeper.FDR" / "DATA.DB" },
        { m_extract / "LINK.FDR", outside / "target" / "DATA.DB" },
        { m_extract / "LINK.FDR" / "", outside / "target" / "DATA.DB" },
        { m_extract / "FILE.FDR", m_extract / "FILE.FDR" },
        { m_extract / ".." / "X2.FDR", m_root / "X2.FDR" / "DATA.DB" },
    };
    // Each case is refused and its data kept: a folder outside EXTRACT, a name without .FDR, a
    // nested .FDR, a link with or without a trailing separator, a plain file, and a path that
    // leaves EXTRACT through "..".
    for (const auto &c : refused) {
        SCOPED_TRACE(c.folder.string());
        EXPECT_FALSE(m_workspace.removeWorkFolder(c.folder));
        EXPECT_TRUE(fs::exists(c.survivor));
    }
    // The refused link itself is kept, not just its target.
    EXPECT_TRUE(fs::is_symlink(m_extract / "LINK.FDR"));
}

TEST_F(WorkspaceTest, RemoveWorkFolderIsCaseBlindAndKeepsSubFolders)
{
    writeFile(m_extract / "est1.fdr" / "A.DB", "x");
    // A trailing separator and a lower-case name are still accepted.
    EXPECT_TRUE(m_workspace.removeWorkFolder(m_extract / "est1.fdr" / ""));
    EXPECT_FALSE(fs::exists(m_extract / "est1.fdr"));

    writeFile(m_extract / "EST2.FDR" / "A.DB", "x");
    writeFile(m_extract / "EST2.FDR" / "sub" / "B.DB", "x");
    // The folder's own files are deleted, but the sub-folder keeps it from being removed, so the
    // call returns false.
    EXPECT_FALSE(m_workspace.removeWorkFolder(m_extract / "EST2.FDR"));
    EXPECT_EQ(namesIn(m_extract / "EST2.FDR"), std::set<std::string> { "sub" });
}

TEST(DeleteFolderFiles, DeletesLinksButNeverTheirTargets)
{
    TempFolder root;
    writeFile(root / "work" / "A.DB", "x");
    writeFile(root / "work" / "sub" / "B.DB", "x");
    writeFile(root / "target" / "C.DB", "x");
    fs::create_symlink(root / "target" / "C.DB", root / "work" / "file-link");
    fs::create_directory_symlink(root / "target", root / "work" / "folder-link");
    fs::create_directory_symlink(root / "target", root / "linked-work");

    // A path that is itself a link to a folder is refused, and nothing in the target is touched.
    EXPECT_FALSE(deleteFolderFiles(root / "linked-work"));
    EXPECT_TRUE(fs::exists(root / "target" / "C.DB"));

    // Files and links directly in the folder are deleted and sub-folders are kept, while the
    // links' targets stay.
    EXPECT_TRUE(deleteFolderFiles(root / "work"));
    EXPECT_EQ(namesIn(root / "work"), std::set<std::string> { "sub" });
    EXPECT_TRUE(fs::exists(root / "work" / "sub" / "B.DB"));
    EXPECT_TRUE(fs::exists(root / "target" / "C.DB"));
}

TEST(FileIsAccessible, MissingOrReadableIsAccessible)
{
    TempFolder root;
    writeFile(root / "doc.ksd", "x");
    EXPECT_TRUE(fileIsAccessible(root / "doc.ksd"));
    // A missing file counts as accessible.
    EXPECT_TRUE(fileIsAccessible(root / "missing.ksd"));

    // A socket exists but cannot be opened, whoever we are.
    const fs::path socketPath = root / "held.ksd";
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    // sun_path is fixed in size, so the path length is checked before strcpy copies it.
    ASSERT_LT(socketPath.string().size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, socketPath.c_str());
    // bind creates the socket entry at the path, which exists but cannot be opened as a file.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    EXPECT_FALSE(fileIsAccessible(socketPath));
    ::close(fd);
}

} // namespace
} // namespace kesta::shell
