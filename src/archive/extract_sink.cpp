// Disk and memory destinations of extraction.
#include "archive/extract_sink.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kesta::archive {
namespace {

// Joins the first count components with "/": {"a","b","c"} with count 2 gives "a/b", and count 0
// gives an empty string.
std::string joined(const PathComponents &components, std::size_t count)
{
    std::string out;
    for (std::size_t i = 0; i < count; ++i)
        out += (i ? "/" : "") + components[i];
    return out;
}

} // namespace

DiskSink::DiskSink(std::filesystem::path root) : m_root(std::move(root)) { }

DiskSink::~DiskSink()
{
    abandonFile();
    if (m_rootFd >= 0)
        ::close(m_rootFd);
}

// Used only for messages; the files themselves are reached through descriptors, not through this
// path.
std::string DiskSink::shown(const PathComponents &components, std::size_t count) const
{
    std::filesystem::path p = m_root;
    for (std::size_t i = 0; i < count; ++i)
        p /= components[i];
    return p.string();
}

int DiskSink::openFolder(const PathComponents &components, std::size_t count)
{
    // The root is created and opened once; a failed create_directories is not reported itself but
    // shows up when the open fails.
    if (m_rootFd < 0) {
        std::error_code ec;
        std::filesystem::create_directories(m_root, ec);
        m_rootFd = ::open(m_root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (m_rootFd < 0)
            return -1;
    }
    // The walk starts from a duplicate so m_rootFd stays open; each step's descriptor is closed
    // after the next is tried, and count 0 returns a duplicate of the root that the caller must
    // close.
    int fd = ::dup(m_rootFd);
    for (std::size_t i = 0; i < count && fd >= 0; ++i) {
        const char *name = components[i].c_str();
        int next = ::openat(fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0 && errno == ENOENT) {
            // EEXIST covers a folder made between the two calls; the second openat still refuses
            // the name if it is not a folder or is a link.
            if (::mkdirat(fd, name, 0777) == 0 || errno == EEXIST)
                next = ::openat(fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        }
        ::close(fd);
        fd = next;
    }
    return fd;
}

ArchiveStatus DiskSink::createFolder(const PathComponents &folder)
{
    const int fd = openFolder(folder, folder.size());
    if (fd < 0)
        return archiveError(texts::canNotCreate(shown(folder, folder.size())));
    ::close(fd);
    return {};
}

ArchiveStatus DiskSink::beginFile(const PathComponents &file)
{
    abandonFile();
    m_fileShown = shown(file, file.size());
    // An empty list is refused before file.back() and size() - 1 are used.
    if (file.empty())
        return archiveError(texts::canNotCreate(m_fileShown));
    const int dirFd = openFolder(file, file.size() - 1);
    if (dirFd < 0)
        return archiveError(texts::canNotCreate(m_fileShown));
    // O_EXCL refuses any existing file, and together with O_NOFOLLOW a symbolic link of that name
    // too.
    m_fileFd = ::openat(
            dirFd, file.back().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    ::close(dirFd);
    if (m_fileFd < 0)
        return archiveError(texts::canNotCreate(m_fileShown));
    return {};
}

ArchiveStatus DiskSink::write(const std::uint8_t *data, std::size_t size)
{
    while (size > 0) {
        // Short writes continue from where they stopped; a write of zero bytes counts as failure
        // so the loop cannot spin.
        const ssize_t n = ::write(m_fileFd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return archiveError(texts::canNotWrite(m_fileShown));
        data += n;
        size -= std::size_t(n);
    }
    return {};
}

ArchiveStatus DiskSink::endFile(std::optional<std::time_t> time, bool readOnly)
{
    bool ok = true;
    if (time) {
        const timespec times[2] = { { *time, 0 }, { *time, 0 } };
        ok = ::futimens(m_fileFd, times) == 0;
    }
    if (ok && readOnly) {
        struct stat st = {};
        // Only the write bits are cleared, so mode 0644 becomes 0444; the 07777 mask drops the
        // file type bits of st_mode.
        ok = ::fstat(m_fileFd, &st) == 0
                && ::fchmod(m_fileFd, st.st_mode & 07777 & ~mode_t(0222)) == 0;
    }
    // The file is closed even when the time or mode step failed, and a failing close fails the
    // call too.
    ok = ::close(m_fileFd) == 0 && ok;
    m_fileFd = -1;
    if (!ok)
        return archiveError(texts::canNotWrite(m_fileShown));
    return {};
}

void DiskSink::abandonFile()
{
    if (m_fileFd >= 0)
        ::close(m_fileFd);
    m_fileFd = -1;
}

ArchiveStatus MemorySink::createFolder(const PathComponents &folder)
{
    // Each prefix is recorded: {"a","b"} adds "a" and "a/b"; a prefix that is already a file is
    // refused.
    for (std::size_t n = 1; n <= folder.size(); ++n) {
        const std::string key = joined(folder, n);
        if (m_files.count(key))
            return archiveError(texts::canNotCreate(key));
        m_folders.insert(key);
    }
    return {};
}

ArchiveStatus MemorySink::beginFile(const PathComponents &file)
{
    m_current = nullptr;
    m_currentKey = joined(file, file.size());
    if (file.empty() || m_files.count(m_currentKey) || m_folders.count(m_currentKey))
        return archiveError(texts::canNotCreate(m_currentKey));
    // The parent chain goes through createFolder, so a parent that is a file is refused as well.
    const PathComponents folder(file.begin(), file.end() - 1);
    if (ArchiveStatus s = createFolder(folder); !s)
        return s;
    // operator[] inserts an empty File; the pointer stays valid because std::map nodes do not move
    // when others are inserted.
    m_current = &m_files[m_currentKey];
    return {};
}

ArchiveStatus MemorySink::write(const std::uint8_t *data, std::size_t size)
{
    // Written as a subtraction so it cannot overflow: with limit 100 and 90 used, 10 bytes are
    // taken and 11 refused.
    if (!m_current || size > m_byteLimit - m_bytes)
        return archiveError(texts::canNotWrite(m_currentKey));
    m_current->bytes.append(reinterpret_cast<const char *>(data), size);
    m_bytes += size;
    return {};
}

ArchiveStatus MemorySink::endFile(std::optional<std::time_t> time, bool readOnly)
{
    if (!m_current)
        return archiveError(texts::canNotWrite(m_currentKey));
    m_current->time = time;
    m_current->readOnly = readOnly;
    m_current = nullptr;
    return {};
}

} // namespace kesta::archive
