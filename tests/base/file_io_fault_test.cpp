// Atomic replacement under injected faults, in SQLite's manner: fail the 1st, 2nd, 3rd...
// file-system call until a run completes without a fault; after every trial the target must be
// whole (old or new bytes) and no temporary may be left.
#include "base/file_io.hpp"

#include "base/file_system.hpp"
#include "temp_folder.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <optional>
#include <system_error>

namespace kesta::base {
namespace {

using test::readFile;
using test::TempFolder;
using test::writeFile;

using Writer = std::function<Status(const std::filesystem::path &, const std::string &,
                                    FileSystem &)>;

// Adapts atomicReplace to the Writer signature so the fault loop drives both writing paths the
// same way.
Status replaceAtOnce(const std::filesystem::path &target, const std::string &bytes,
                     FileSystem &fs)
{
    return atomicReplace(target, bytes, fs);
}

// Three writes, so a fault in the middle of a stream is tried as well.
Status replaceInPieces(const std::filesystem::path &target, const std::string &bytes,
                       FileSystem &fs)
{
    AtomicFile file(target, fs);
    // A failed open returns at once. The AtomicFile then goes out of scope without commit(), which
    // the loop below requires to leave no temporary.
    if (Status s = file.open(); !s)
        return s;
    // For 300000 bytes each piece is 100000. The last substr takes everything from 2 * third
    // onward, so no byte is lost when the size is not a multiple of three.
    const std::size_t third = bytes.size() / 3;
    for (std::string_view piece : {std::string_view(bytes).substr(0, third),
                                   std::string_view(bytes).substr(third, third),
                                   std::string_view(bytes).substr(2 * third)}) {
        if (Status s = file.write(piece); !s)
            return s;
    }
    return file.commit();
}

struct Scenario
{
    const char *name;
    Writer writer;
    std::optional<std::string> oldBytes; // nullopt: the target does not exist yet
};

TEST(AtomicReplaceFaults, TargetIsAlwaysWholeAndNoTemporaryIsLeft)
{
    const std::string newBytes(300000, 'N');
    const Scenario scenarios[] = {
        {"replace", replaceAtOnce, std::string("old bytes")},
        {"create", replaceAtOnce, std::nullopt},
        {"stream replace", replaceInPieces, std::string("old bytes")},
        {"stream create", replaceInPieces, std::nullopt},
    };
    for (const Scenario &scenario : scenarios) {
        SCOPED_TRACE(scenario.name);
        bool completed = false;
        // n picks which file-system call fails. The loop ends at the first n whose run finishes
        // without an injection, since by then every earlier call has been failed once. The bound
        // of 99 stops a writer that never finishes.
        for (int n = 1; n < 100 && !completed; ++n) {
            SCOPED_TRACE("failing call " + std::to_string(n));
            // A fresh folder per trial, so a file left by an earlier trial cannot hide or fake a
            // temporary in this one.
            TempFolder dir;
            const auto target = dir / "doc.ksd";
            if (scenario.oldBytes)
                writeFile(target, *scenario.oldBytes);

            FaultyFileSystem fs;
            fs.failCall(n);
            const Status status = scenario.writer(target, newBytes, fs);
            // If the writer made fewer than n calls, nothing was injected, and this run is the
            // complete, fault-free one.
            completed = !fs.injected();

            // Only the target may remain in the folder; any other entry is a left-over temporary.
            const std::vector<std::string> expectedEntries{"doc.ksd"};
            if (std::filesystem::exists(target)) {
                EXPECT_EQ(dir.entries(), expectedEntries);
                const std::string now = readFile(target);
                // Whole means byte-for-byte equal to the old or the new content; a partly written
                // or mixed file fails here.
                EXPECT_TRUE(now == newBytes || (scenario.oldBytes && now == *scenario.oldBytes))
                        << "torn target of " << now.size() << " bytes";
                // A reported success must leave the new bytes in place, not the old ones.
                if (status) {
                    EXPECT_EQ(now, newBytes);
                }
            } else {
                // With no target on disk, the scenario must be a create, the folder must be empty
                // and the writer must have reported failure.
                EXPECT_FALSE(scenario.oldBytes) << "the old file vanished";
                EXPECT_TRUE(dir.entries().empty()) << dir.entries().front();
                EXPECT_FALSE(status);
            }
            if (completed) {
                EXPECT_TRUE(status) << status.error().message;
            } else {
                // An injected fault that the writer swallows would pass as success. The message
                // expected for a fault injected without an error number is the target path, ": "
                // and the EIO text.
                ASSERT_FALSE(status) << "an injected fault went unreported";
                EXPECT_EQ(status.error().message,
                          target.string() + ": " + std::generic_category().message(EIO));
            }
        }
        EXPECT_TRUE(completed) << "no run without a fault";
    }
}

TEST(AtomicReplaceFaults, FailedRunIsReportedAgainByLaterCalls)
{
    TempFolder dir;
    FaultyFileSystem fs;
    // The second call is the first write, and ENOSPC is the error injected there.
    fs.failCall(2, ENOSPC); // the first write
    AtomicFile file(dir / "doc", fs);
    ASSERT_TRUE(file.open());
    const Status first = file.write("abc");
    ASSERT_FALSE(first);
    // Counted after the failure: later write() and commit() must repeat the stored first error
    // without making another file-system call.
    const int callsAfterFailure = fs.calls();
    EXPECT_EQ(file.write("def").error().message, first.error().message);
    EXPECT_EQ(file.commit().error().message, first.error().message);
    EXPECT_EQ(fs.calls(), callsAfterFailure) << "no file call after the failure";
    // The failed AtomicFile leaves neither a temporary nor a target behind.
    EXPECT_TRUE(dir.entries().empty());
}

} // namespace
} // namespace kesta::base
