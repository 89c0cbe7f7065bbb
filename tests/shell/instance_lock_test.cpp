// Single-instance and converter locks: held per open file, released by the kernel when the
// holder dies, and placed outside a program folder that cannot take them.
#include "shell/instance_lock.hpp"

#include "shell/temp_folder.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

namespace kesta::shell {
namespace {
namespace fs = std::filesystem;
using test::TempFolder;

// A child process that takes a lock and then waits to be killed. The parent learns that the
// lock is taken through a pipe, never by waiting a while.
class LockHolder
{
public:
    // lockFile empty: the child takes an InstanceLock of programFolder.
    LockHolder(const fs::path &programFolder, const fs::path &lockFile)
    {
        // The pipe carries one byte from child to parent, '1' when the lock was taken and '0'
        // otherwise. If the pipe cannot be made, m_pid stays -1 and m_locked stays false, so
        // kill() does nothing.
        int fds[2];
        if (::pipe(fds) != 0)
            return;
        // After fork both processes hold both pipe ends, and each closes the end it does not use.
        // If the child dies before writing, or fork failed, the parent's read then sees
        // end-of-file instead of blocking.
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(fds[0]);
            char ok = '0';
            // The lock object lives in this frame, and the descriptor opened below is never
            // closed. Both stay held until the child is killed, and then the kernel drops them.
            std::optional<InstanceLock> lock;
            if (lockFile.empty()) {
                lock = InstanceLock::acquire(programFolder);
                ok = lock ? '1' : '0';
            } else {
                const int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT, 0644);
                ok = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? '1' : '0';
            }
            (void)!::write(fds[1], &ok, 1);
            // The child never returns into the test runner; it sleeps until the SIGKILL sent by
            // kill().
            for (;;)
                ::pause();
        }
        ::close(fds[1]);
        char ok = '0';
        // A short read, which means no child or a child that died early, counts as not locked.
        m_locked = ::read(fds[0], &ok, 1) == 1 && ok == '1';
        ::close(fds[0]);
    }
    LockHolder(const LockHolder &) = delete;
    LockHolder &operator=(const LockHolder &) = delete;
    // Destruction kills and reaps the child, so a failed assertion still leaves no process holding
    // the lock.
    ~LockHolder() { kill(); }

    bool locked() const { return m_locked; }
    void kill()
    {
        // m_pid is -1 after a first kill or a failed fork, so repeated calls do nothing.
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            // Waiting for the child makes sure its locks are gone before kill() returns; the
            // acquire right after depends on that.
            int status;
            ::waitpid(m_pid, &status, 0);
            m_pid = -1;
        }
    }

private:
    pid_t m_pid = -1;
    bool m_locked = false;
};

TEST(InstanceLock, SecondLockInOneProcessFailsUntilTheFirstIsGone)
{
    TempFolder root;
    std::optional<InstanceLock> first = InstanceLock::acquire(root.path());
    ASSERT_TRUE(first);
    EXPECT_EQ(first->path(), root / kInstanceLockName);
    // A second acquire in the same process fails, so the lock is held per open file, not per
    // process.
    EXPECT_FALSE(InstanceLock::acquire(root.path()));

    InstanceLock moved = std::move(*first);
    first.reset(); // the moved-from lock releases nothing
    // `moved` still owns the lock, so acquiring is still refused.
    EXPECT_FALSE(InstanceLock::acquire(root.path()));
    {
        // `gone` takes ownership and releases the lock when this scope ends.
        InstanceLock gone = std::move(moved);
    }
    // The returned optional is a temporary, so this lock is released again at the end of the
    // statement.
    EXPECT_TRUE(InstanceLock::acquire(root.path()));
}

TEST(InstanceLock, LockOfAKilledProcessIsFree)
{
    TempFolder root;
    LockHolder holder(root.path(), {});
    ASSERT_TRUE(holder.locked());
    EXPECT_FALSE(InstanceLock::acquire(root.path()));
    holder.kill();
    EXPECT_TRUE(InstanceLock::acquire(root.path()));
}

TEST(InstanceLock, LocksOfDifferentProgramFoldersAreIndependent)
{
    TempFolder a;
    TempFolder b;
    const auto lockA = InstanceLock::acquire(a.path());
    const auto lockB = InstanceLock::acquire(b.path());
    EXPECT_TRUE(lockA);
    EXPECT_TRUE(lockB);
}

TEST(InstanceLock, UnwritableProgramFolderLocksInTheRuntimeFolder)
{
    TempFolder runtime;
    TempFolder root;
    test::writeFile(root / "file", "in the way");
    // The program folder lies under a regular file, so it can never be created and acquire must
    // fall back.
    const fs::path programFolder = root / "file" / "kesta"; // can never be created
    const char *saved = std::getenv("XDG_RUNTIME_DIR");
    const std::string savedValue = saved ? saved : "";
    ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);

    // Everything that reads XDG_RUNTIME_DIR runs before the variable is restored. No ASSERT can
    // return early while the environment is changed for later tests.
    const auto lock = InstanceLock::acquire(programFolder);
    const bool second = InstanceLock::acquire(programFolder).has_value();
    const fs::path fallback = fallbackLockPath(programFolder, kInstanceLockName);
    const fs::path otherFallback = fallbackLockPath(root / "other", kInstanceLockName);

    if (saved)
        ::setenv("XDG_RUNTIME_DIR", savedValue.c_str(), 1);
    else
        ::unsetenv("XDG_RUNTIME_DIR");
    ASSERT_TRUE(lock);
    EXPECT_EQ(lock->path(), fallback);
    EXPECT_EQ(fallback.parent_path(), runtime.path());
    // The fallback name depends on the program folder, so two program folders share the runtime
    // folder without sharing a lock.
    EXPECT_NE(fallback, otherFallback);
    EXPECT_FALSE(second);
}

TEST(ConverterLock, RunningOnlyWhileAnotherProcessHoldsIt)
{
    TempFolder root;
    EXPECT_FALSE(converterRunning(root.path()));
    // The child takes an exclusive flock on the converter lock file itself, as a separate process
    // would.
    LockHolder converter(root.path(), root / kConverterLockName);
    ASSERT_TRUE(converter.locked());
    EXPECT_TRUE(converterRunning(root.path()));
    // Probing does not keep the lock, so a second probe still sees the holder.
    EXPECT_TRUE(converterRunning(root.path())); // probing takes nothing away
    converter.kill();
    // Once the child is killed the kernel frees the flock, and the probe reports no converter.
    EXPECT_FALSE(converterRunning(root.path()));
}

} // namespace
} // namespace kesta::shell
