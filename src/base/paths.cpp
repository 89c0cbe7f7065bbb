// Path helpers: the running executable, case-blind extensions, "direct child of".
#include "base/paths.hpp"

#include <string>
#include <system_error>

namespace kesta::base {

namespace {

char asciiUpper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// The absolute, normalised path without a trailing separator.
std::filesystem::path normalised(const std::filesystem::path &path)
{
    std::error_code ec;
    std::filesystem::path p = std::filesystem::absolute(path, ec);
    if (ec)
        return {};
    p = p.lexically_normal();
    if (!p.has_filename() && p.has_relative_path())
        p = p.parent_path();
    return p;
}

} // namespace

bool equalsAsciiCaseBlind(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (asciiUpper(a[i]) != asciiUpper(b[i]))
            return false;
    }
    return true;
}

std::filesystem::path executablePath()
{
    std::error_code ec;
    std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : path;
}

bool hasExtension(const std::filesystem::path &path, std::string_view ext)
{
    std::filesystem::path name = path.filename();
    if (name.empty() && path.has_relative_path())
        name = path.parent_path().filename(); // "…/A.FDR/" names the folder A.FDR
    const std::string s = name.string();
    // The extension needs a name in front of it: ".FDR" alone is a hidden file without one.
    if (ext.empty() || s.size() <= ext.size())
        return false;
    return equalsAsciiCaseBlind(std::string_view(s).substr(s.size() - ext.size()), ext);
}

bool isDirectChildOf(const std::filesystem::path &child, const std::filesystem::path &folder)
{
    const std::filesystem::path c = normalised(child);
    const std::filesystem::path f = normalised(folder);
    if (c.empty() || f.empty() || !c.has_relative_path())
        return false; // a root is nobody's child
    const std::filesystem::path name = c.filename();
    if (name == "." || name == "..")
        return false;
    return c.parent_path() == f;
}

} // namespace kesta::base
