// Whole-file reading with a size limit, and atomic file replacement through a sibling
// temporary. Invariant: a target is either its old bytes or all the new ones.
#include "base/file_io.hpp"

#include "base/file_system.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstdint>
#include <random>
#include <system_error>
#include <utility>

namespace kesta::base {

namespace {

Error systemError(const std::filesystem::path &path, int error)
{
    return Error{path.string() + ": " + std::generic_category().message(error)};
}

// "." + the target's name + a random suffix: hidden, in the same folder (so rename stays on
// one file system) and recognisable after a crash. Very long names leave the name out so the
// temporary still fits NAME_MAX.
std::filesystem::path temporarySibling(const std::filesystem::path &target, std::random_device &rd)
{
    static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string name = target.filename().string();
    if (name.size() > 200)
        name = "kesta";
    name = "." + name + ".";
    std::uniform_int_distribution<int> pick(0, sizeof kChars - 2);
    for (int i = 0; i < 8; ++i)
        name += kChars[pick(rd)];
    name += ".tmp";
    return target.parent_path() / name;
}

ssize_t readSome(int fd, char *buffer, std::size_t size)
{
    ssize_t n;
    do {
        n = ::read(fd, buffer, size);
    } while (n < 0 && errno == EINTR);
    return n;
}

} // namespace

Result<std::string> readFileLimited(const std::filesystem::path &path, std::size_t maxBytes)
{
    // O_NONBLOCK so that a FIFO given as a path is refused instead of waiting for a writer.
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return systemError(path, errno);

    struct Closer
    {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};

    struct stat st;
    if (::fstat(fd, &st) < 0)
        return systemError(path, errno);
    if (S_ISDIR(st.st_mode))
        return systemError(path, EISDIR);
    if (!S_ISREG(st.st_mode))
        return systemError(path, EINVAL);
    if (st.st_size < 0 || static_cast<std::uintmax_t>(st.st_size) > maxBytes)
        return systemError(path, EFBIG);

    // The file may grow while it is read, so the limit holds for the bytes actually read.
    std::string bytes(static_cast<std::size_t>(st.st_size), '\0');
    std::size_t got = 0;
    for (;;) {
        if (got == bytes.size()) {
            // One byte more says whether the file goes on, so a file read whole is not copied
            // into a larger buffer only to find its end.
            char probe;
            const ssize_t extra = readSome(fd, &probe, 1);
            if (extra < 0)
                return systemError(path, errno);
            if (extra == 0)
                break;
            if (got == maxBytes)
                return systemError(path, EFBIG);
            bytes.resize(std::min(maxBytes, got + 65536));
            bytes[got++] = probe;
            continue;
        }
        const ssize_t n = readSome(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0)
            return systemError(path, errno);
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    return bytes;
}

AtomicFile::AtomicFile(std::filesystem::path target)
    : AtomicFile(std::move(target), systemFileSystem())
{
}

AtomicFile::AtomicFile(std::filesystem::path target, FileSystem &fs)
    : m_target(std::move(target)), m_fs(fs)
{
}

AtomicFile::~AtomicFile()
{
    discard();
}

Status AtomicFile::fail(int error)
{
    discard();
    m_failure = systemError(m_target, error);
    return m_failure;
}

void AtomicFile::discard()
{
    if (m_state != State::Writing)
        return;
    if (m_fd >= 0)
        m_fs.close(m_fd);
    m_fd = -1;
    m_fs.remove(m_temporary);
    m_state = State::Done;
}

Status AtomicFile::open()
{
    if (!m_failure)
        return m_failure;
    assert(m_state == State::Idle);

    // The replacement keeps the permissions of the file it replaces.
    unsigned mode = 0666;
    std::error_code ec;
    const auto status = std::filesystem::status(m_target, ec);
    if (!ec && std::filesystem::is_regular_file(status))
        mode = static_cast<unsigned>(status.permissions() & std::filesystem::perms::mask);

    std::random_device rd;
    int error = EEXIST;
    for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
        m_temporary = temporarySibling(m_target, rd);
        error = m_fs.createNew(m_temporary, mode, m_fd);
    }
    if (error != 0) {
        m_fd = -1;
        m_state = State::Done;
        m_failure = systemError(m_target, error);
        return m_failure;
    }
    m_state = State::Writing;
    return {};
}

Status AtomicFile::write(std::string_view bytes)
{
    if (!m_failure)
        return m_failure;
    assert(m_state == State::Writing);
    while (!bytes.empty()) {
        std::size_t written = 0;
        if (const int error = m_fs.write(m_fd, bytes, written))
            return fail(error);
        bytes.remove_prefix(written);
    }
    return {};
}

Status AtomicFile::commit()
{
    if (!m_failure)
        return m_failure;
    assert(m_state == State::Writing);
    if (const int error = m_fs.sync(m_fd))
        return fail(error);
    const int closeError = m_fs.close(m_fd);
    m_fd = -1;
    if (closeError)
        return fail(closeError);
    if (const int error = m_fs.rename(m_temporary, m_target))
        return fail(error);
    m_state = State::Done;
    // The new bytes are in place; a failed folder sync only leaves the rename undurable.
    if (const int error = m_fs.syncFolder(m_target.parent_path())) {
        m_failure = systemError(m_target, error);
        return m_failure;
    }
    return {};
}

Status atomicReplace(const std::filesystem::path &path, std::string_view bytes)
{
    return atomicReplace(path, bytes, systemFileSystem());
}

Status atomicReplace(const std::filesystem::path &path, std::string_view bytes, FileSystem &fs)
{
    AtomicFile file(path, fs);
    if (Status s = file.open(); !s)
        return s;
    if (Status s = file.write(bytes); !s)
        return s;
    return file.commit();
}

} // namespace kesta::base
