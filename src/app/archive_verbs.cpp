// kesta pack, unpack and list.
#include "app/archive_verbs.hpp"

#include "archive/extractor.hpp"
#include "archive/member_name.hpp"
#include "archive/pack_folder.hpp"
#include "base/clock.hpp"

#include <charconv>
#include <filesystem>
#include <string_view>
#include <thread>

namespace kesta::app {
namespace {

namespace fs = std::filesystem;

// Exit statuses of these verbs: 1 when the archive or the disk refuses the work, 2 when the
// arguments are wrong.
constexpr int kExitRefused = 1;
constexpr int kExitMisuse = 2;

// The product's messages for a failed save and a failed open of a document.
constexpr std::string_view kSaveFailed = "ファイルを保存できません。ディスクを確認してください。";
constexpr std::string_view kExtractFailed =
        "ファイルを展開できません。ディスクを確認してください。";

// Writes one line, the caller's product message then the English archive text, and returns 1 so
// that call sites can end with return fail(...).
int fail(std::ostream &err, std::string_view message, const archive::ArchiveError &error)
{
    err << message << ": " << error.message << '\n';
    return kExitRefused;
}

int misuse(std::ostream &err, std::string_view text)
{
    err << text << '\n';
    return kExitMisuse;
}

// Shortest text that reads back to the same value ("45000.5").
std::string shortestText(long double value)
{
    char buf[64];
    // Without a format, to_chars gives the shortest text that parses back to the same value, and
    // only the bytes up to result.ptr are kept; 45000.0 prints as 45000.
    const auto result = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, result.ptr);
}

// The first missing folder on the way down to `path` (empty when it exists).
fs::path firstMissing(const fs::path &path)
{
    std::error_code ec;
    fs::path missing;
    // Walks from the absolute path up through its parents, remembering each one that is not there,
    // and stops at the first that is; symlink_status makes a dangling link count as present. With
    // /a existing and /a/b/c asked, it returns /a/b; the root check ends the walk.
    for (fs::path p = fs::absolute(path, ec); !p.empty(); p = p.parent_path()) {
        if (fs::exists(fs::symlink_status(p, ec)))
            break;
        missing = p;
        if (p == p.parent_path())
            break;
    }
    return missing;
}

} // namespace

int runPack(const std::vector<std::string> &args, std::ostream &, std::ostream &err)
{
    if (args.size() != 2 || args[0].empty() || args[1].empty())
        return misuse(err, "usage: kesta pack DIR ARCHIVE");
    std::error_code ec;
    if (!fs::is_directory(args[0], ec))
        return misuse(err, "kesta pack: not a folder: " + args[0]);
    const base::SystemClock clock;
    archive::ArchiverOptions options;
    // Two compression threads when the machine reports at least two, one otherwise, including when
    // hardware_concurrency reports 0.
    options.compressionThreads = std::thread::hardware_concurrency() >= 2 ? 2 : 1;
    const archive::ArchiveStatus status = archive::packFolder(args[0], args[1], clock, options);
    if (!status)
        return fail(err, kSaveFailed, status.error());
    return 0;
}

int runUnpack(const std::vector<std::string> &args, std::ostream &, std::ostream &err)
{
    if (args.size() != 2 || args[0].empty() || args[1].empty())
        return misuse(err, "usage: kesta unpack ARCHIVE DIR");
    const fs::path dir = args[1];
    std::error_code ec;
    const auto dirStatus = fs::status(dir, ec);
    // An existing DIR is refused unless it is a folder with nothing in it; an error while checking
    // emptiness refuses too.
    if (fs::exists(dirStatus) && (!fs::is_directory(dirStatus) || !fs::is_empty(dir, ec) || ec))
        return misuse(err, "kesta unpack: the folder must be new or empty: " + args[1]);

    archive::Extractor extractor;
    // The archive is opened before anything on disk changes, so a bad archive leaves DIR
    // untouched.
    if (archive::ArchiveStatus s = extractor.open(args[0]); !s)
        return fail(err, kExtractFailed, s.error());
    // Everything below DIR is this run's: it was missing or empty.
    const fs::path created = firstMissing(dir);
    // When folders were created, the topmost one is removed with everything below it; otherwise
    // DIR was already there and empty, so only its contents go and DIR stays. Removal errors are
    // ignored.
    const auto undo = [&] {
        if (!created.empty()) {
            fs::remove_all(created, ec);
        } else {
            for (const auto &entry : fs::directory_iterator(dir, ec))
                fs::remove_all(entry.path(), ec);
        }
    };
    // create_directories also returns false when DIR already exists, so only a set error code
    // counts as failure.
    if (!fs::create_directories(dir, ec) && ec) {
        undo();
        return fail(
                err, kExtractFailed, archive::archiveError(archive::texts::canNotCreate(args[1])));
    }
    const archive::ArchiveStatus status = extractor.extractFiles(dir);
    if (status)
        return 0;
    undo();
    return fail(err, kExtractFailed, status.error());
}

int runList(const std::vector<std::string> &args, std::ostream &out, std::ostream &err)
{
    if (args.size() != 1 || args[0].empty())
        return misuse(err, "usage: kesta list ARCHIVE");
    archive::Extractor extractor;
    if (archive::ArchiveStatus s = extractor.open(args[0]); !s)
        return fail(err, kExtractFailed, s.error());
    const auto entries = extractor.entries();
    if (!entries)
        return fail(err, kExtractFailed, entries.error());
    for (const archive::FileEntry &e : entries.value())
        out << archive::displayName(e.name) << '\t' << e.size << '\t' << e.stored << '\t'
            << shortestText(e.date) << '\n';
    return 0;
}

} // namespace kesta::app
