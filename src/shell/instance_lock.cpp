// Single-instance lock files. flock locks belong to the open file description: they vanish
// with the last descriptor, however the process ends, and a second open+flock of the same file
// conflicts even inside one process. O_CLOEXEC keeps the lock out of programs we start.
#include "shell/instance_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>

namespace kesta::shell {
namespace fs = std::filesystem;
namespace {

constexpr int kOpenFlags = O_CLOEXEC | O_NOFOLLOW | O_NOCTTY;

// FNV-1a, 64 bits: stable across builds and runs, unlike std::hash.
std::uint64_t fnv1a(std::string_view text)
{
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (const char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

// Opens (creating when possible) a lock file; -1 when it can be neither created nor opened.
int openLockFile(const fs::path &path)
{
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDWR | O_CREAT | kOpenFlags, 0644);
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0)
        return fd;
    // A lock file left by another user may be read-only for us; flock works on it all the same.
    do {
        fd = ::open(path.c_str(), O_RDONLY | kOpenFlags);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

enum class LockOutcome { Locked, Held, Unavailable };

LockOutcome tryLock(int fd, int operation)
{
    int rc;
    do {
        rc = ::flock(fd, operation | LOCK_NB);
    } while (rc < 0 && errno == EINTR);
    if (rc == 0)
        return LockOutcome::Locked;
    return errno == EWOULDBLOCK ? LockOutcome::Held : LockOutcome::Unavailable;
}

// True when someone holds an exclusive lock on an existing lock file.
bool heldByOther(const fs::path &path)
{
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDONLY | kOpenFlags);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return false;
    // A shared probe: two starting copies probing at once do not see each other.
    const bool held = tryLock(fd, LOCK_SH) == LockOutcome::Held;
    ::close(fd);
    return held;
}

} // namespace

fs::path fallbackLockPath(const fs::path &programFolder, const char *lockName)
{
    const char *runtime = std::getenv("XDG_RUNTIME_DIR");
    const fs::path base =
            runtime && fs::path(runtime).is_absolute() ? fs::path(runtime) : fs::path("/tmp");
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016llx",
            static_cast<unsigned long long>(fnv1a(programFolder.string())));
    return base / ("kesta-" + std::string(hash) + "-" + lockName);
}

std::optional<InstanceLock> InstanceLock::acquire(const fs::path &programFolder)
{
    // A first start creates the folder here, so that a copy started next finds the lock in
    // the same place instead of in the fallback.
    std::error_code ec;
    fs::create_directories(programFolder, ec);
    for (const fs::path &path : { programFolder / kInstanceLockName,
                 fallbackLockPath(programFolder, kInstanceLockName) }) {
        const int fd = openLockFile(path);
        if (fd < 0)
            continue; // the program folder is not writable: try the fallback place
        switch (tryLock(fd, LOCK_EX)) {
        case LockOutcome::Locked:
            return InstanceLock(fd, path);
        case LockOutcome::Held:
            ::close(fd);
            return std::nullopt;
        case LockOutcome::Unavailable:
            ::close(fd);
            break;
        }
    }
    return std::nullopt;
}

InstanceLock::InstanceLock(InstanceLock &&other) noexcept
    : m_fd(other.m_fd), m_path(std::move(other.m_path))
{
    other.m_fd = -1;
}

InstanceLock &InstanceLock::operator=(InstanceLock &&other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = other.m_fd;
        m_path = std::move(other.m_path);
        other.m_fd = -1;
    }
    return *this;
}

InstanceLock::~InstanceLock()
{
    // Closing drops the lock; the file stays, so that no one can race on re-creating it.
    if (m_fd >= 0)
        ::close(m_fd);
}

bool converterRunning(const fs::path &programFolder)
{
    return heldByOther(programFolder / kConverterLockName)
            || heldByOther(fallbackLockPath(programFolder, kConverterLockName));
}

} // namespace kesta::shell
