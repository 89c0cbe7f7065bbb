// POSIX file calls behind the FileSystem interface, and the fault-injecting test double.
#include "base/file_system.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

namespace kesta::base {

// O_EXCL makes an existing name fail with EEXIST, which AtomicFile::open takes as its cue to try
// another random name; an interrupted open is retried.
int PosixFileSystem::createNew(const std::filesystem::path &path, unsigned mode, int &fd)
{
    do {
        fd = ::open(
                path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode));
    } while (fd < 0 && errno == EINTR);
    return fd < 0 ? errno : 0;
}

int PosixFileSystem::write(int fd, std::string_view bytes, std::size_t &written)
{
    written = 0;
    ssize_t n;
    do {
        n = ::write(fd, bytes.data(), bytes.size());
    } while (n < 0 && errno == EINTR);
    if (n < 0)
        return errno;
    // A zero count with bytes left would leave AtomicFile::write looping forever on the same
    // bytes, so it becomes an error.
    if (n == 0 && !bytes.empty())
        return EIO; // a regular file never accepts nothing without saying why
    written = static_cast<std::size_t>(n);
    return 0;
}

int PosixFileSystem::sync(int fd)
{
    return ::fsync(fd) < 0 ? errno : 0;
}

int PosixFileSystem::close(int fd)
{
    // Linux releases the descriptor even when close fails, so it is never retried.
    return ::close(fd) < 0 && errno != EINTR ? errno : 0;
}

int PosixFileSystem::rename(const std::filesystem::path &from, const std::filesystem::path &to)
{
    // std::rename on POSIX replaces an existing target in one step, which gives the old-or-new
    // guarantee.
    return std::rename(from.c_str(), to.c_str()) < 0 ? errno : 0;
}

int PosixFileSystem::remove(const std::filesystem::path &path)
{
    return ::unlink(path.c_str()) < 0 ? errno : 0;
}

int PosixFileSystem::syncFolder(const std::filesystem::path &folder)
{
    // A target given without a folder has an empty parent path, which means the current directory.
    const int fd = ::open(folder.empty() ? "." : folder.c_str(),
                          O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    int error = ::fsync(fd) < 0 ? errno : 0;
    ::close(fd);
    // Some file systems cannot sync a folder at all; the rename itself has been done.
    if (error == EINVAL || error == ENOTSUP)
        error = 0;
    return error;
}

FileSystem &systemFileSystem()
{
    // Built once on first use; C++ makes that first construction thread-safe.
    static PosixFileSystem fs;
    return fs;
}

// Counting restarts here, so n counts from the next call made after arming.
void FaultyFileSystem::failCall(int n, int error)
{
    m_failAt = n;
    m_error = error;
    m_calls = 0;
    m_injected = false;
}

bool FaultyFileSystem::fails()
{
    ++m_calls;
    // m_calls is at least 1 after the increment, so m_failAt 0 never matches.
    if (m_calls != m_failAt)
        return false;
    m_injected = true;
    return true;
}

int FaultyFileSystem::createNew(const std::filesystem::path &path, unsigned mode, int &fd)
{
    if (fails()) {
        fd = -1;
        return m_error;
    }
    return m_real.createNew(path, mode, fd);
}

int FaultyFileSystem::write(int fd, std::string_view bytes, std::size_t &written)
{
    if (fails()) {
        // Half the bytes reach the temporary while written reports 0, so the caller sees a plain
        // failure over a partly written file.
        std::size_t ignored = 0;
        if (bytes.size() > 1)
            m_real.write(fd, bytes.substr(0, bytes.size() / 2), ignored);
        written = 0;
        return m_error;
    }
    return m_real.write(fd, bytes, written);
}

int FaultyFileSystem::sync(int fd)
{
    return fails() ? m_error : m_real.sync(fd);
}

int FaultyFileSystem::close(int fd)
{
    if (fails()) {
        // The real descriptor is still released so the injected failure leaks nothing.
        m_real.close(fd);
        return m_error;
    }
    return m_real.close(fd);
}

int FaultyFileSystem::rename(const std::filesystem::path &from, const std::filesystem::path &to)
{
    return fails() ? m_error : m_real.rename(from, to);
}

int FaultyFileSystem::remove(const std::filesystem::path &path)
{
    return fails() ? m_error : m_real.remove(path);
}

int FaultyFileSystem::syncFolder(const std::filesystem::path &folder)
{
    return fails() ? m_error : m_real.syncFolder(folder);
}

} // namespace kesta::base
