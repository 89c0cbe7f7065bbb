// Work folders below EXTRACT. Removal works on file descriptors (openat/unlinkat with
// O_NOFOLLOW) so that a folder swapped for a link between the check and the deletion is never
// followed, and no step needs a working directory.
#include "shell/workspace.hpp"

#include "base/paths.hpp"
#include "shell/program_folder.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>
#include <system_error>
#include <vector>

namespace kesta::shell {
namespace fs = std::filesystem;
namespace {

constexpr const char *kWorkFolderExtension = ".FDR";
constexpr const char *kHierarchyInfoName = "KESTAINFO.KSZ";
constexpr int kMaxRecoverSuffix = 1000;

// Closes a descriptor at the end of a scope.
class FdGuard
{
public:
    explicit FdGuard(int fd) : m_fd(fd) { }
    FdGuard(const FdGuard &) = delete;
    FdGuard &operator=(const FdGuard &) = delete;
    ~FdGuard()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    int get() const { return m_fd; }

private:
    int m_fd;
};

// The names in an open folder, "." and ".." left out. The descriptor stays open.
std::vector<std::string> listNames(int dirFd)
{
    std::vector<std::string> names;
    const int copy = ::fcntl(dirFd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0)
        return names;
    DIR *dir = ::fdopendir(copy);
    if (!dir) {
        ::close(copy);
        return names;
    }
    while (const dirent *entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..")
            names.emplace_back(name);
    }
    ::closedir(dir);
    return names;
}

bool isFolderAt(int dirFd, const std::string &name)
{
    struct stat st;
    return ::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
}

bool isRegularFileAt(int dirFd, const std::string &name)
{
    struct stat st;
    return ::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
}

// Deletes every entry of an open folder that is not a folder; links are deleted themselves.
bool deleteFilesAt(int dirFd)
{
    bool allDeleted = true;
    for (const std::string &name : listNames(dirFd)) {
        if (isFolderAt(dirFd, name))
            continue;
        if (::unlinkat(dirFd, name.c_str(), 0) != 0 && errno != ENOENT)
            allDeleted = false;
    }
    return allDeleted;
}

int openFolderNoFollow(int atFd, const char *path)
{
    return ::openat(atFd, path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// The path without a trailing separator, so that filename() is the last component.
fs::path trimmed(const fs::path &path)
{
    fs::path result = path.lexically_normal();
    if (!result.has_filename() && result.has_relative_path())
        result = result.parent_path();
    return result;
}

bool holdsHierarchyInfo(int extractFd, const std::string &name)
{
    FdGuard folder(
            ::openat(extractFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (folder.get() < 0)
        return false;
    for (const std::string &entry : listNames(folder.get())) {
        if (base::equalsAsciiCaseBlind(entry, kHierarchyInfoName) && isRegularFileAt(folder.get(), entry))
            return true;
    }
    return false;
}

std::string timeStamp(const base::DateTime &at)
{
    char text[32];
    std::snprintf(text, sizeof text, "%04d%02d%02d-%02d%02d%02d", at.year, at.month, at.day,
            at.hour, at.minute, at.second);
    return text;
}

// Renames without ever replacing an existing entry; EEXIST when the target exists.
int renameNoReplace(int fromDir, const std::string &from, int toDir, const std::string &to)
{
    if (::renameat2(fromDir, from.c_str(), toDir, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // A file system without RENAME_NOREPLACE: check, then rename (a narrow race at worst).
    struct stat st;
    if (::fstatat(toDir, to.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
        return EEXIST;
    return ::renameat(fromDir, from.c_str(), toDir, to.c_str()) == 0 ? 0 : errno;
}

// Moves EXTRACT/<name> to RECOVER/<stamp>-<name>, or <stamp>-<stem>-<k><ext> on a clash.
void moveToRecover(int extractFd, int recoverFd, const std::string &name, const std::string &stamp)
{
    const std::size_t extLength = std::string_view(kWorkFolderExtension).size();
    const std::string stem = name.substr(0, name.size() - extLength);
    const std::string ext = name.substr(name.size() - extLength);
    for (int k = 1; k <= kMaxRecoverSuffix; ++k) {
        const std::string target =
                stamp + "-" + stem + (k == 1 ? "" : "-" + std::to_string(k)) + ext;
        const int error = renameNoReplace(extractFd, name, recoverFd, target);
        if (error != EEXIST && error != ENOTEMPTY)
            return; // moved, or cannot be moved: the folder stays where it is
    }
}

// yyyyMMdd-HHmmss-*.FDR, the names RECOVER is pruned by.
bool isRecoveredName(const std::string &name)
{
    if (name.size() < 16 + 4 || !base::hasExtension(name, kWorkFolderExtension))
        return false;
    for (std::size_t i = 0; i < 15; ++i) {
        const char c = name[i];
        const bool wantDash = i == 8;
        if (wantDash ? c != '-' : (c < '0' || c > '9'))
            return false;
    }
    return name[15] == '-';
}

void pruneRecover(const fs::path &recoverFolder, int recoverFd, int keep)
{
    std::vector<std::string> names;
    for (const std::string &name : listNames(recoverFd)) {
        if (isRecoveredName(name) && isFolderAt(recoverFd, name))
            names.push_back(name);
    }
    if (names.size() <= static_cast<std::size_t>(keep))
        return;
    std::sort(names.begin(), names.end());
    names.resize(names.size() - static_cast<std::size_t>(keep));
    for (const std::string &name : names) {
        std::error_code ec;
        // remove_all deletes links themselves and never descends through them.
        fs::remove_all(recoverFolder / name, ec);
    }
}

} // namespace

Workspace::Workspace(fs::path programFolder) : m_programFolder(std::move(programFolder)) { }

fs::path Workspace::extractFolder() const
{
    return m_programFolder / kExtractFolder;
}

fs::path Workspace::recoverFolder() const
{
    return m_programFolder / kRecoverFolder;
}

fs::path Workspace::makeWorkFolderPath(std::string_view stem)
{
    const fs::path extract = extractFolder();
    for (;;) {
        ++m_workFolderCounter;
        fs::path candidate = extract
                / (std::string(stem) + std::to_string(m_workFolderCounter) + kWorkFolderExtension);
        std::error_code ec;
        const fs::file_status status = fs::symlink_status(candidate, ec);
        if (status.type() == fs::file_type::not_found)
            return candidate;
        if (ec && status.type() == fs::file_type::none)
            return candidate; // cannot tell; creating the folder will report the problem
    }
}

bool Workspace::removeWorkFolder(const fs::path &folder)
{
    const fs::path path = trimmed(folder);
    const fs::path extract = extractFolder();
    if (!base::isDirectChildOf(path, extract) || !base::hasExtension(path, kWorkFolderExtension))
        return false;
    FdGuard extractFd(::open(extract.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (extractFd.get() < 0)
        return false;
    const std::string name = path.filename().string();
    {
        FdGuard workFd(openFolderNoFollow(extractFd.get(), name.c_str()));
        if (workFd.get() < 0)
            return false; // missing, a link or not a folder
        deleteFilesAt(workFd.get());
    }
    // Fails while sub-folders remain, which is what leaves such a folder in place.
    return ::unlinkat(extractFd.get(), name.c_str(), AT_REMOVEDIR) == 0;
}

void Workspace::cleanWorkFolders(const base::Clock &clock)
{
    const fs::path extract = extractFolder();
    FdGuard extractFd(::open(extract.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (extractFd.get() < 0)
        return;
    std::vector<std::string> recoverable;
    std::vector<std::string> leftovers;
    for (const std::string &name : listNames(extractFd.get())) {
        if (!base::hasExtension(name, kWorkFolderExtension) || !isFolderAt(extractFd.get(), name))
            continue;
        if (holdsHierarchyInfo(extractFd.get(), name))
            recoverable.push_back(name);
        else
            leftovers.push_back(name);
    }
    for (const std::string &name : leftovers)
        removeWorkFolder(extract / name);
    if (recoverable.empty())
        return;

    const fs::path recover = recoverFolder();
    std::error_code ec;
    fs::create_directories(recover, ec);
    FdGuard recoverFd(::open(recover.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (recoverFd.get() < 0)
        return;
    const std::string stamp = timeStamp(clock.now());
    std::sort(recoverable.begin(), recoverable.end());
    for (const std::string &name : recoverable)
        moveToRecover(extractFd.get(), recoverFd.get(), name, stamp);
    pruneRecover(recover, recoverFd.get(), kRecoverKeep);
}

bool deleteFolderFiles(const fs::path &folder)
{
    FdGuard fd(openFolderNoFollow(AT_FDCWD, trimmed(folder).c_str()));
    if (fd.get() < 0)
        return false;
    return deleteFilesAt(fd.get());
}

bool fileIsAccessible(const fs::path &path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd >= 0) {
        ::close(fd);
        return true;
    }
    return errno == ENOENT;
}

} // namespace kesta::shell
