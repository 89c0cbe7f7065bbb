// kesta pack, unpack and list as a user runs them: output, exit statuses, what is left on disk
// after a failure (old archive untouched, no temporary, nothing half-extracted).
#include "app/kesta_cli.hpp"
#include "archive/archive_test_support.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <map>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>

namespace kesta::app {
namespace {

using namespace archive::test;

// Prefix of every pack failure on stderr; the reason follows the ": ".
const std::string kSaveFailed = "ファイルを保存できません。ディスクを確認してください。: ";
// Prefix of every unpack and list failure on stderr; the reason follows the ": ".
const std::string kExtractFailed = "ファイルを展開できません。ディスクを確認してください。: ";

// One in-process run of the command line: its exit status and everything it wrote to stdout and
// stderr.
struct Outcome
{
    int status;
    std::string out;
    std::string err;
};

// Runs the verb table with string streams in place of the real standard streams, so each test can
// compare the output exactly.
Outcome kesta(std::vector<std::string> args)
{
    std::ostringstream out, err;
    const int status = runKesta(args, out, err);
    return { status, out.str(), err.str() };
}

// Every path below root with its kind and content, for comparing two trees.
std::map<std::string, std::string> treeOf(const fs::path &root)
{
    std::map<std::string, std::string> tree;
    for (const auto &e : fs::recursive_directory_iterator(root)) {
        const std::string rel = fs::relative(e.path(), root).string();
        // Folders map to the "<dir>" marker, so an empty folder and an empty file never compare
        // equal. Keys are relative paths, so trees under different roots can be compared.
        tree[rel] = e.is_directory() ? "<dir>" : readFile(e.path());
    }
    return tree;
}

// Lists only the direct children of the folder. It is used to prove that a failed run left no
// stray temporary next to the archive.
std::vector<std::string> namesIn(const fs::path &folder)
{
    std::vector<std::string> names;
    for (const auto &e : fs::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    // Sorted because directory_iterator gives no fixed order.
    std::sort(names.begin(), names.end());
    return names;
}

// Every test starts from the same work folder: a large random file, an empty file, a file two
// Japanese-named folders deep and an empty folder PICT, all dated 2023-03-15 12:00 local time.
class ArchiveVerbs : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Must come before localTime, so the set times and the listed dates do not depend on the
        // host's zone.
        useFixedTimeZone();
        writeFile(m_work / "MITDATA.DB", randomBytes(170000)); // three raw blocks
        writeFile(m_work / "EMPTY.KSV", "");
        writeFile(m_work / "見積" / "明細" / "表.KSV", "表ソ");
        fs::create_directories(m_work / "PICT");
        // Times are set last because creating a file inside a folder changes that folder's time
        // again.
        for (const auto &e : fs::recursive_directory_iterator(m_work))
            setMtime(e.path(), localTime(2023, 3, 15, 12, 0, 0));
    }

    // m_work and m_archive are built from m_dir, so m_dir must stay declared first. Everything
    // below it is removed when the fixture ends.
    TempDir m_dir;
    fs::path m_work = m_dir / "work";
    fs::path m_archive = m_dir / "A.KSD";
};

TEST_F(ArchiveVerbs, PackUnpackAndListRoundTrip)
{
    // A successful pack prints nothing at all.
    Outcome r = kesta({ "pack", m_work.string(), m_archive.string() });
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out + r.err, "");

    // Two levels below a folder that does not exist yet: unpack must create the missing parents.
    const fs::path out = m_dir / "new" / "OUT";
    r = kesta({ "unpack", m_archive.string(), out.string() });
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out + r.err, "");
    EXPECT_EQ(treeOf(out), treeOf(m_work));

    r = kesta({ "list", m_archive.string() });
    EXPECT_EQ(r.status, 0) << r.err;
    // Columns are name, size, stored size and date, with backslash separators and a folder entry
    // written as "PICT\.". Stored sizes add 8 bytes per block head: 170000 + 3×8 = 170024, and the
    // 6-byte UTF-8 file gives 6 + 8 = 14. The empty file has no block, so it stores 0.
    EXPECT_EQ(r.out,
            "EMPTY.KSV\t0\t0\t45000.5\n"
            "MITDATA.DB\t170000\t170024\t45000.5\n"
            "PICT\\.\t0\t0\t45000.5\n"
            "見積\\明細\\表.KSV\t6\t14\t45000.5\n");
    EXPECT_EQ(r.err, "");

    // The same verb reads the golden fixture: one byte of data plus one 8-byte block head gives 9.
    r = kesta({ "list", (fs::path(KESTA_FIXTURES) / "archive/golden_b_one_file.ksd").string() });
    EXPECT_EQ(r.out, "A.TXT\t1\t9\t45000.5\n");
}

TEST_F(ArchiveVerbs, AnArchiveInsideTheFolderIsNotPackedIntoItself)
{
    const fs::path inside = m_work / "SELF.KSD";
    for (int round = 0; round < 2; ++round) // the second run finds the first archive there
        ASSERT_EQ(kesta({ "pack", m_work.string(), inside.string() }).status, 0);
    const Outcome r = kesta({ "list", inside.string() });
    // Neither the archive itself nor a temporary file may appear among the members.
    EXPECT_EQ(r.out.find("SELF"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("tmp"), std::string::npos) << r.out;
    // Four lines: exactly the four entries made in SetUp.
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 4);
}

TEST_F(ArchiveVerbs, AnArchiveWithoutEntriesUnpacksToAnEmptyFolder)
{
    // A builder with no entries yields a header only.
    writeFile(m_archive, ArchiveBuilder().bytes());
    const fs::path out = m_dir / "OUT";
    // Even with nothing to extract, unpack creates the target folder.
    EXPECT_EQ(kesta({ "unpack", m_archive.string(), out.string() }).status, 0);
    EXPECT_TRUE(fs::is_directory(out));
    EXPECT_TRUE(fs::is_empty(out));
    const Outcome r = kesta({ "list", m_archive.string() });
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out + r.err, "");
}

TEST_F(ArchiveVerbs, MisuseExitsWith2)
{
    // Its content is checked at the end: no misuse case may overwrite the archive.
    writeFile(m_archive, "not read");
    // Makes "full" a folder that is not empty, which unpack refuses as a target.
    writeFile(m_dir / "full" / "x", "x");
    // The cases are missing arguments, a missing source folder, a target folder that is not empty,
    // a target equal to the archive, and an extra argument.
    const std::vector<std::vector<std::string>> cases = {
        { "pack" },
        { "pack", m_work.string() },
        { "pack", (m_dir / "missing").string(), m_archive.string() },
        { "unpack", m_archive.string() },
        { "unpack", m_archive.string(), (m_dir / "full").string() },
        { "unpack", m_archive.string(), m_archive.string() },
        { "list" },
        { "list", m_archive.string(), "extra" },
    };
    for (const auto &args : cases) {
        const Outcome r = kesta(args);
        EXPECT_EQ(r.status, 2) << args.size() << " " << args[0];
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err, "");
    }
    EXPECT_EQ(readFile(m_archive), "not read");
}

TEST_F(ArchiveVerbs, AFailedPackLeavesTheOldArchiveAndNoTemporary)
{
    writeFile(m_archive, "old archive bytes");
    // A colon in a member name makes the pack fail after it has started.
    writeFile(m_work / "a:b", "bad name");
    const Outcome r = kesta({ "pack", m_work.string(), m_archive.string() });
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, kSaveFailed + "Bad file name: a:b\n");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(readFile(m_archive), "old archive bytes");
    // Only the two names from before are present, so the failed pack removed its temporary file.
    EXPECT_EQ(namesIn(m_dir.path()), (std::vector<std::string> { "A.KSD", "work" }));
}

TEST_F(ArchiveVerbs, AFullDiskFailsThePackCleanly)
{
    writeFile(m_archive, "old archive bytes");
    const fs::path errFile = m_dir / "err.txt";
    // The size limit is set in a forked child, so the test process itself can still write files.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // With SIGXFSZ ignored, a write past the limit fails with an error instead of killing the
        // child.
        std::signal(SIGXFSZ, SIG_IGN);
        // 50000 bytes is below the 170000-byte random file, so writing the archive must fail
        // partway through.
        const rlimit limit { 50000, 50000 };
        ::setrlimit(RLIMIT_FSIZE, &limit);
        const Outcome r = kesta({ "pack", m_work.string(), m_archive.string() });
        // The child's memory is lost at exit, so stderr goes through a file; the short message
        // stays under the limit.
        std::FILE *f = std::fopen(errFile.c_str(), "w");
        std::fputs(r.err.c_str(), f);
        std::fclose(f);
        ::_exit(r.status);
    }
    int wstatus = 0;
    ASSERT_EQ(::waitpid(child, &wstatus, 0), child);
    ASSERT_TRUE(WIFEXITED(wstatus));
    EXPECT_EQ(WEXITSTATUS(wstatus), 1);
    const std::string err = readFile(errFile);
    // rfind at position 0 is a starts-with test; the path that could not be written follows the
    // prefix.
    EXPECT_EQ(err.rfind(kSaveFailed + "Can not write ", 0), 0u) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
    EXPECT_EQ(readFile(m_archive), "old archive bytes");
    EXPECT_EQ(namesIn(m_dir.path()), (std::vector<std::string> { "A.KSD", "err.txt", "work" }));
}

TEST_F(ArchiveVerbs, AFailedUnpackRemovesWhatItCreated)
{
    ASSERT_EQ(kesta({ "pack", m_work.string(), m_archive.string() }).status, 0);
    std::string bytes = readFile(m_archive);
    // Unpack extracts members in order, so the earlier members are already on disk when the CRC
    // error stops it.
    bytes[bytes.size() - 1] ^= 0x01; // last member's data: the earlier members extract first
    const fs::path damaged = m_dir / "D.KSD";
    writeFile(damaged, bytes);

    // Neither this folder nor OUT exists beforehand, so clean-up must also remove folders that
    // unpack created.
    const fs::path created = m_dir / "new";
    Outcome r = kesta({ "unpack", damaged.string(), (created / "OUT").string() });
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, kExtractFailed + "Bad CRC: data stored in the archive is corrupted\n");
    EXPECT_FALSE(fs::exists(created));

    // The target already exists here: it must stay in place, but be left empty.
    const fs::path empty = m_dir / "empty";
    fs::create_directories(empty);
    r = kesta({ "unpack", damaged.string(), empty.string() });
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(fs::is_empty(empty));
    EXPECT_EQ(readFile(damaged), bytes);

    // With no archive to open, not even the target folder may be created.
    const fs::path missing = m_dir / "MISSING.KSD";
    r = kesta({ "unpack", missing.string(), (m_dir / "OUT2").string() });
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, kExtractFailed + "Can not open " + missing.string() + "\n");
    EXPECT_FALSE(fs::exists(m_dir / "OUT2"));
    EXPECT_FALSE(fs::exists(missing));
}

TEST_F(ArchiveVerbs, ListRefusesADamagedArchive)
{
    ASSERT_EQ(kesta({ "pack", m_work.string(), m_archive.string() }).status, 0);
    std::string bytes = readFile(m_archive);
    // Cutting off one byte must fail the whole listing, with nothing printed, rather than give a
    // partial list.
    bytes.resize(bytes.size() - 1);
    writeFile(m_archive, bytes);
    Outcome r = kesta({ "list", m_archive.string() });
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, kExtractFailed + "Archive is truncated or damaged\n");

    // A file of only zero bytes fails the signature check, not the truncation check.
    writeFile(m_archive, std::string(300, '\0'));
    r = kesta({ "list", m_archive.string() });
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
            kExtractFailed + "Bad signature: file \"" + m_archive.string()
                    + "\" is not a valid archive\n");
}

} // namespace
} // namespace kesta::app
