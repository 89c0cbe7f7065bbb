// Association of ".ksd" documents with KestaDsk for the desktop: a freedesktop desktop entry
// and a shared-mime-info type in the user's data folder. None of this is the user's problem:
// every failure is swallowed.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace kesta::shell {

inline constexpr const char *kDesktopFileName = "kestadsk.desktop";
inline constexpr const char *kMimeFileName = "kesta-ksd.xml";
inline constexpr const char *kMimeType = "application/x-kesta-ksd";

// Starts a program (argv[0] looked up in PATH) with stdin, stdout and stderr on /dev/null,
// without waiting for it and without leaving a zombie. Failures are ignored.
void launchDetached(const std::vector<std::string> &argv);

// The Exec value that starts executablePath on a file: the path in double quotes with the
// desktop-entry escapes, then a bare %f.
std::string desktopExecValue(const std::filesystem::path &executablePath);

// When xdgDataHome/applications/kestadsk.desktop or xdgDataHome/mime/packages/kesta-ksd.xml is
// missing, or the desktop entry's Exec does not name this executable, writes both files and
// launches update-mime-database and update-desktop-database on their folders through
// `launch`. Otherwise does nothing.
void registerFileType(const std::filesystem::path &executablePath,
        const std::filesystem::path &xdgDataHome,
        const std::function<void(const std::vector<std::string> &)> &launch = launchDetached);

} // namespace kesta::shell
