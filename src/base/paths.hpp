// Path helpers: the running executable, case-blind extensions, "direct child of".
#pragma once

#include <filesystem>
#include <string_view>

namespace kesta::base {

// The running executable's absolute path (/proc/self/exe); empty when it cannot be read.
std::filesystem::path executablePath();

// True when a and b are equal but for the case of ASCII letters (file, section and key names;
// document text compares through compareCaseBlind instead).
bool equalsAsciiCaseBlind(std::string_view a, std::string_view b);

// True when the file name ends in ext (given with its dot, ".FDR"), ASCII case ignored.
bool hasExtension(const std::filesystem::path &path, std::string_view ext);

// True when `child` lies directly in `folder`, compared lexically on normalised absolute paths.
bool isDirectChildOf(const std::filesystem::path &child, const std::filesystem::path &folder);

} // namespace kesta::base
