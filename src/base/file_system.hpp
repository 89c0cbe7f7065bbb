// The operating system's file calls as an interface, so that every writer can be run with a
// failure injected at its 1st, 2nd, 3rd... call. PosixFileSystem is the real one;
// FaultyFileSystem passes calls through to another file system and fails the Nth.
// Every call returns 0 on success or the errno value of the failure.
#pragma once

#include <cerrno>
#include <cstddef>
#include <filesystem>
#include <string_view>

namespace kesta::base {

class FileSystem
{
public:
    virtual ~FileSystem() = default;
    // Creates a file that must not exist yet (O_EXCL), opened for writing; mode before umask.
    virtual int createNew(const std::filesystem::path &path, unsigned mode, int &fd) = 0;
    // Writes some of the bytes (at least one on success); `written` says how many.
    virtual int write(int fd, std::string_view bytes, std::size_t &written) = 0;
    virtual int sync(int fd) = 0;
    virtual int close(int fd) = 0;
    virtual int rename(const std::filesystem::path &from, const std::filesystem::path &to) = 0;
    virtual int remove(const std::filesystem::path &path) = 0;
    // Makes a rename inside the folder durable.
    virtual int syncFolder(const std::filesystem::path &folder) = 0;
};

class PosixFileSystem : public FileSystem
{
public:
    int createNew(const std::filesystem::path &path, unsigned mode, int &fd) override;
    int write(int fd, std::string_view bytes, std::size_t &written) override;
    int sync(int fd) override;
    int close(int fd) override;
    int rename(const std::filesystem::path &from, const std::filesystem::path &to) override;
    int remove(const std::filesystem::path &path) override;
    int syncFolder(const std::filesystem::path &folder) override;
};

// The real file system for callers that do not inject one (PosixFileSystem keeps no state).
FileSystem &systemFileSystem();

// Test double: counts calls and fails the Nth one (1-based) with `error`; calls after it
// succeed again, like a transient fault. A failed write first writes half of its bytes, as a
// disk that fills up part-way does; a failed close still closes the descriptor.
class FaultyFileSystem : public FileSystem
{
public:
    explicit FaultyFileSystem(FileSystem &real = systemFileSystem()) : m_real(real) { }

    // Arms the fault for call n (0: never) and resets the call counter.
    void failCall(int n, int error = EIO);
    int calls() const { return m_calls; }
    bool injected() const { return m_injected; }

    int createNew(const std::filesystem::path &path, unsigned mode, int &fd) override;
    int write(int fd, std::string_view bytes, std::size_t &written) override;
    int sync(int fd) override;
    int close(int fd) override;
    int rename(const std::filesystem::path &from, const std::filesystem::path &to) override;
    int remove(const std::filesystem::path &path) override;
    int syncFolder(const std::filesystem::path &folder) override;

private:
    // Counts the call; true when this is the one to fail.
    bool fails();

    FileSystem &m_real;
    int m_failAt = 0;
    int m_error = EIO;
    int m_calls = 0;
    bool m_injected = false;
};

} // namespace kesta::base
