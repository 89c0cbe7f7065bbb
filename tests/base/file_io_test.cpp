// Limited whole-file reading and atomic replacement against the real file system.
#include "base/file_io.hpp"

#include "temp_folder.hpp"

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <system_error>

namespace kesta::base {
namespace {

using test::readFile;
using test::TempFolder;
using test::writeFile;
using Entries = std::vector<std::string>;

// Expected messages are built as path, ": ", then this text, matching how the functions under test
// are expected to report errors.
std::string errorText(int error)
{
    return std::generic_category().message(error);
}

TEST(ReadFileLimited, ReadsUpToTheLimit)
{
    TempFolder dir;
    // The content holds a NUL, a CR and an LF, so the reader must be byte-exact rather than line-
    // or C-string-based; the total is 5005 bytes.
    const std::string bytes = std::string("a\0b\r\n", 5) + std::string(5000, 'x');
    writeFile(dir / "f", bytes);

    // A file exactly at the limit is read whole. A limit one byte below its size fails, with the
    // EFBIG text inside the message.
    EXPECT_EQ(readFileLimited(dir / "f", bytes.size()).value(), bytes);
    const auto over = readFileLimited(dir / "f", bytes.size() - 1);
    ASSERT_FALSE(over);
    EXPECT_NE(over.error().message.find(errorText(EFBIG)), std::string::npos);

    writeFile(dir / "empty", "");
    // A limit of zero still reads an empty file.
    EXPECT_EQ(readFileLimited(dir / "empty", 0).value(), "");
}

TEST(ReadFileLimited, ReadsFilesLongerThanTheirSizeSays)
{
    // Kernel files report size 0 and have content: the reader must grow past what stat said.
    const auto status = readFileLimited("/proc/self/status", 1 << 20);
    // With a 1 MiB limit the read succeeds and starts with the "Name:" line. A 10-byte limit is
    // exceeded, so the limit holds even when the size is learned only while reading.
    ASSERT_TRUE(status) << status.error().message;
    EXPECT_EQ(status->rfind("Name:", 0), 0u);
    EXPECT_FALSE(readFileLimited("/proc/self/status", 10));
}

TEST(ReadFileLimited, RefusesWhatIsNoReadableFile)
{
    TempFolder dir;
    // Creates a named pipe with mode 0600 in the folder, which the refused cases must reject
    // without blocking.
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    struct Case
    {
        std::filesystem::path path;
        int error;
    };
    const Case cases[] = {
        {dir / "missing", ENOENT},
        {dir.path(), EISDIR},
        {dir / "fifo", EINVAL}, // must not wait for a writer
    };
    for (const Case &c : cases) {
        const auto r = readFileLimited(c.path, 100);
        ASSERT_FALSE(r) << c.path;
        // The message must be exactly path, ": " and the system text, with nothing added.
        EXPECT_EQ(r.error().message, c.path.string() + ": " + errorText(c.error));
    }
}

TEST(AtomicReplace, CreatesAndReplacesWithoutLeavingATemporary)
{
    TempFolder dir;
    const auto target = dir / "doc.ksd";
    // Covers creating the file, growing it to 100000 bytes and shrinking it to nothing. The folder
    // check at the end shows none of the three left a temporary.
    ASSERT_TRUE(atomicReplace(target, "first"));
    EXPECT_EQ(readFile(target), "first");
    ASSERT_TRUE(atomicReplace(target, std::string(100000, 'n')));
    EXPECT_EQ(readFile(target), std::string(100000, 'n'));
    ASSERT_TRUE(atomicReplace(target, ""));
    EXPECT_EQ(readFile(target), "");
    EXPECT_EQ(dir.entries(), Entries{"doc.ksd"});
}

TEST(AtomicReplace, KeepsThePermissionsOfTheReplacedFile)
{
    TempFolder dir;
    const auto target = dir / "private";
    writeFile(target, "old");
    // Narrowing the mode to 0600 lets the test see whether the replacement keeps it; only the
    // permission bits under 0777 are compared.
    ASSERT_EQ(::chmod(target.c_str(), 0600), 0);
    ASSERT_TRUE(atomicReplace(target, "new"));
    struct stat st;
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(AtomicReplace, FailureReportsTheSystemErrorAndLeavesNoTemporary)
{
    TempFolder dir;
    std::filesystem::create_directory(dir / "folder");
    writeFile(dir / "folder" / "inside", "kept");

    // Replacing a directory fails with EISDIR, keeps the file inside it and leaves no temporary
    // beside it.
    const Status onFolder = atomicReplace(dir / "folder", "bytes");
    ASSERT_FALSE(onFolder);
    EXPECT_EQ(onFolder.error().message, (dir / "folder").string() + ": " + errorText(EISDIR));
    EXPECT_EQ(readFile(dir / "folder" / "inside"), "kept");
    EXPECT_EQ(dir.entries(), Entries{"folder"});

    // A missing parent folder gives ENOENT, reported for the full target path.
    const Status noFolder = atomicReplace(dir / "missing" / "doc", "bytes");
    ASSERT_FALSE(noFolder);
    EXPECT_EQ(noFolder.error().message,
              (dir / "missing" / "doc").string() + ": " + errorText(ENOENT));
}

// A full disk, made with RLIMIT_FSIZE in a child process (permission bits do not stop root).
TEST(AtomicReplace, WriteFailureKeepsTheOldFile)
{
    TempFolder dir;
    const auto target = dir / "doc";
    writeFile(target, "old content");

    // The child sends its Status text through a pipe, because its own test assertions would not
    // reach the parent process.
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(pipeFds[0]);
        ::signal(SIGXFSZ, SIG_IGN);
        // 100 bytes soft and hard, well under the 4096 bytes the child writes, so writing the new
        // content must fail while the old 11-byte file stays.
        const rlimit limit{100, 100};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        const Status s = atomicReplace(target, std::string(4096, 'n'));
        const std::string report = (s ? "ok" : s.error().message);
        // The exit code is 0 only if the whole report went through the pipe, so a short write
        // shows up as a failed child.
        const ssize_t n = ::write(pipeFds[1], report.data(), report.size());
        ::_exit(n == static_cast<ssize_t>(report.size()) ? 0 : 1);
    }
    ::close(pipeFds[1]);
    std::string report;
    char buffer[256];
    // Reads until end of file. That comes only after the child exits, because the parent has
    // already closed its own write end.
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        report.append(buffer, static_cast<std::size_t>(n));
    ::close(pipeFds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The report is printed when the child did not exit normally with status 0.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << report;

    EXPECT_EQ(report, target.string() + ": " + errorText(EFBIG));
    EXPECT_EQ(readFile(target), "old content");
    EXPECT_EQ(dir.entries(), Entries{"doc"});
}

TEST(AtomicFile, StreamsPiecesAndDiscardsWhenNotCommitted)
{
    TempFolder dir;
    const auto target = dir / "doc";
    writeFile(target, "old");
    {
        AtomicFile file(target);
        ASSERT_TRUE(file.open());
        ASSERT_TRUE(file.write("new "));
        EXPECT_EQ(dir.entries().size(), 2u) << "the temporary is a sibling";
        // Leaving the scope without commit() drops the temporary.
    }
    EXPECT_EQ(readFile(target), "old");
    EXPECT_EQ(dir.entries(), Entries{"doc"});

    // Two writes before commit() show that pieces are joined in order into the target.
    AtomicFile file(target);
    ASSERT_TRUE(file.open());
    ASSERT_TRUE(file.write("new "));
    ASSERT_TRUE(file.write("content"));
    ASSERT_TRUE(file.commit());
    EXPECT_EQ(readFile(target), "new content");
    EXPECT_EQ(dir.entries(), Entries{"doc"});
}

} // namespace
} // namespace kesta::base
