// Sectioned key=value settings file in UTF-8. Section and key names compare ASCII-case-blind,
// spaces around keys and values are trimmed, the first of duplicate keys wins, and comments and
// lines that mean nothing are kept on rewrite. Reads CRLF or LF, writes LF.
#pragma once

#include "base/result.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kesta::base {

class IniFile
{
public:
    static constexpr std::size_t kMaxBytes = 1024 * 1024;

    IniFile() = default;
    static IniFile fromText(std::string_view text);
    // A missing, unreadable or oversized file gives an empty IniFile with loaded() false.
    static IniFile load(const std::filesystem::path &path);

    bool loaded() const { return m_loaded; }
    // The trimmed value of the first occurrence; section "" holds the entries above the first
    // section header.
    std::optional<std::string> value(std::string_view section, std::string_view key) const;
    // Replaces the first occurrence of the key, or appends it (and the section when missing).
    // An empty key is ignored; line breaks in key or value become spaces.
    void setValue(std::string_view section, std::string_view key, std::string_view value);
    // Removes every occurrence of the key in the section.
    void removeKey(std::string_view section, std::string_view key);
    // The whole file, every kept line included, LF line ends.
    std::string text() const;
    // Writes text() to the file with atomicReplace.
    Status save(const std::filesystem::path &path) const;

private:
    std::vector<std::string> m_lines; // without line ends
    bool m_byteOrderMark = false; // a UTF-8 BOM in front is kept on rewrite
    bool m_loaded = false;
};

} // namespace kesta::base
