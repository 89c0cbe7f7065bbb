// Streaming atomic replacement of an archive file.
#include "archive/pack_folder.hpp"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace kesta::archive {
namespace {

// Creates a new, unused sibling of target and returns its path (empty when none could be made).
std::filesystem::path createSibling(const std::filesystem::path &target)
{
    const std::filesystem::path folder = target.parent_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = ".";
        name.append(target.filename().string())
                .append(".tmp")
                .append(std::to_string(::getpid()))
                .append("-")
                .append(std::to_string(attempt));
        const std::filesystem::path candidate = folder / name;
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            return candidate;
        }
        if (errno != EEXIST)
            break;
    }
    return {};
}

bool syncFolder(const std::filesystem::path &folder)
{
    // An empty parent path means the current folder. The fsync of the folder is what makes the
    // rename itself durable.
    const int fd =
            ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

} // namespace

ArchiveStatus packFolder(const std::filesystem::path &folder, const std::filesystem::path &archive,
        const base::Clock &clock, ArchiverOptions options)
{
    if (archive.empty())
        return archiveError(texts::needsFileName());
    std::error_code ec;
    if (archive.has_parent_path())
        std::filesystem::create_directories(archive.parent_path(), ec);
    const std::filesystem::path temp = createSibling(archive);
    if (temp.empty())
        return archiveError(texts::canNotCreate(archive.string()));

    // The target is added to skip so that a target inside the packed folder is not packed into
    // itself.
    options.skip.push_back(archive);
    Archiver archiver(clock, std::move(options));
    ArchiveStatus status = archiver.create(temp);
    if (status)
        status = archiver.addFiles(folder);
    if (status)
        status = archiver.sync();
    // close runs even after a failure, but its error is kept only when nothing earlier failed, so
    // the first error is the one returned.
    if (ArchiveStatus closed = archiver.close(); status && !closed)
        status = closed;
    if (status && ::rename(temp.c_str(), archive.c_str()) != 0)
        status = archiveError(texts::canNotWrite(archive.string()));
    // On any failure the temporary is removed and the target keeps its old bytes.
    if (!status) {
        ::unlink(temp.c_str());
        return status;
    }
    // By this point the rename has already replaced the target, so this error reports a failed
    // folder sync, not an old file.
    if (!syncFolder(archive.parent_path()))
        return archiveError(texts::canNotWrite(archive.string()));
    return {};
}

} // namespace kesta::archive
