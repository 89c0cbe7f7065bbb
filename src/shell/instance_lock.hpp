// One running KestaDsk per program folder: an flock'ed lock file held for the whole run. The
// kernel drops the lock when the process ends in any way, so a crash never leaves a stale
// lock. The data converter of the product family holds MutexKestaConvert.lock the same way.
#pragma once

#include <filesystem>
#include <optional>

namespace kesta::shell {

inline constexpr const char *kInstanceLockName = "MutexKesta3Object.lock";
inline constexpr const char *kConverterLockName = "MutexKestaConvert.lock";

class InstanceLock
{
public:
    // Takes programFolder/MutexKesta3Object.lock, creating the folder when missing. When the
    // program folder is not writable the lock file lives in $XDG_RUNTIME_DIR (or /tmp), named
    // after a hash of the program folder.
    // nullopt when another holder has it (another process, or another InstanceLock of this
    // process: flock locks belong to the open file, not to the process).
    static std::optional<InstanceLock> acquire(const std::filesystem::path &programFolder);

    InstanceLock(InstanceLock &&other) noexcept;
    InstanceLock &operator=(InstanceLock &&other) noexcept;
    InstanceLock(const InstanceLock &) = delete;
    InstanceLock &operator=(const InstanceLock &) = delete;
    ~InstanceLock();

    const std::filesystem::path &path() const { return m_path; }

private:
    InstanceLock(int fd, std::filesystem::path path) : m_fd(fd), m_path(std::move(path)) { }

    int m_fd = -1;
    std::filesystem::path m_path;
};

// True when another process holds the converter's lock file of this program folder (in the
// folder itself or in the fallback place InstanceLock would use).
bool converterRunning(const std::filesystem::path &programFolder);

// The fallback lock file for a program folder that is not writable.
std::filesystem::path fallbackLockPath(
        const std::filesystem::path &programFolder, const char *lockName);

} // namespace kesta::shell
