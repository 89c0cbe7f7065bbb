// Name-list files: parsing, formatting and the cleaning of entries of the name-list dialog.
#include "shell/name_list.hpp"

#include "base/cp932.hpp"

#include <cstdio>
#include <set>

namespace kesta::shell {

std::optional<std::string> nameListFileName(int kind)
{
    int number;
    if (kind == 0)
        number = 0;
    else if (kind == 2)
        number = 1;
    else if (kind >= 12 && kind <= 19)
        number = kind - 10;
    else
        return std::nullopt;
    // The 16-byte buffer holds the 10 characters of "NAME09.TXT" plus the terminator; number is at
    // most 9 here, so %02d always gives two digits, e.g. kind 15 gives "NAME05.TXT".
    char name[16];
    std::snprintf(name, sizeof name, "NAME%02d.TXT", number);
    return std::string(name);
}

std::vector<std::string> parseNameList(std::string_view bytes)
{
    std::vector<std::string> names;
    std::size_t pos = 0;
    // The kMaxNames test runs before each line, and a final line end moves pos to exactly
    // bytes.size(), so "A\r\nB\r\n" (6 bytes) yields two names and no empty third one.
    while (pos < bytes.size() && names.size() < kMaxNames) {
        std::size_t end = bytes.find('\n', pos);
        if (end == std::string_view::npos)
            end = bytes.size();
        std::string_view line = bytes.substr(pos, end - pos);
        // When no LF remains, end is bytes.size() and pos goes one past it, which also ends the
        // loop.
        pos = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        // The CP932 conversion serves only as a validity test; the name stored is the unconverted
        // line.
        if (line.size() > kMaxNameBytes || !base::cp932ToUtf8(line))
            continue;
        names.emplace_back(line);
    }
    return names;
}

std::string formatNameList(const std::vector<std::string> &names)
{
    std::string bytes;
    for (const std::string &name : names) {
        bytes += name;
        bytes += "\r\n";
    }
    return bytes;
}

std::optional<std::string> cleanNameEntry(std::string_view text)
{
    // Byte-wise is safe in CP932: a trail byte is never below 0x40.
    std::string cleaned;
    cleaned.reserve(text.size());
    for (const char c : text) {
        if (c == '\r')
            continue;
        // CR is dropped rather than turned into a space, so a CRLF pair becomes a single space:
        // "a\r\nb" becomes "a b".
        cleaned += c == '\t' || c == '\n' ? ' ' : c;
    }
    // The test runs after cleaning, so "\r." is refused too, while " ." and ".." pass.
    if (cleaned == ".")
        return std::nullopt;
    return cleaned;
}

std::vector<std::string> collectNames(const std::vector<std::string> &texts)
{
    struct CaseBlindLess
    {
        bool operator()(std::string_view a, std::string_view b) const
        {
            return base::compareCaseBlind(a, b) < 0;
        }
    };
    std::vector<std::string> names;
    // The views point into texts, which this function neither changes nor outlives.
    std::set<std::string_view, CaseBlindLess> seen; // views into texts
    for (const std::string &text : texts) {
        // Empty texts never reach the set; insert fails for a text equal under compareCaseBlind to
        // one already seen, so of "Abc", "abc" only "Abc" is kept.
        if (!text.empty() && seen.insert(text).second)
            names.push_back(text);
    }
    return names;
}

} // namespace kesta::shell
