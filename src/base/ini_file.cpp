// Settings file in UTF-8 kept as its lines, so that a rewrite changes only the lines set.
#include "base/ini_file.hpp"

#include "base/file_io.hpp"
#include "base/paths.hpp"

#include <cstddef>

namespace kesta::base {

namespace {

// Spaces and tabs around names and values do not count; neither does a CR left over from a
// CR CR LF line end, so that text() read back means the same as the lines it came from.
std::string_view trimmed(std::string_view s)
{
    constexpr std::string_view kBlank = " \t\r";
    const auto first = s.find_first_not_of(kBlank);
    if (first == std::string_view::npos)
        return {};
    const auto last = s.find_last_not_of(kBlank);
    return s.substr(first, last - first + 1);
}

// What a line means. Anything that is not a section header or key=value (comments, blank
// lines, garbage) means nothing and is only kept.
struct Line
{
    enum class Kind { Other, Section, Entry } kind = Kind::Other;
    std::string_view name; // section name or key, trimmed
    std::string_view value; // trimmed
};

Line parseLine(std::string_view text)
{
    Line line;
    const std::string_view t = trimmed(text);
    if (t.empty() || t[0] == ';' || t[0] == '#')
        return line;
    if (t[0] == '[') {
        const auto close = t.find(']');
        if (close != std::string_view::npos) {
            line.kind = Line::Kind::Section;
            line.name = trimmed(t.substr(1, close - 1));
        }
        return line;
    }
    const auto eq = t.find('=');
    if (eq == std::string_view::npos)
        return line;
    line.name = trimmed(t.substr(0, eq));
    if (line.name.empty())
        return line;
    line.kind = Line::Kind::Entry;
    line.value = trimmed(t.substr(eq + 1));
    return line;
}

// Line breaks would split one entry into two lines; they become spaces.
std::string oneLine(std::string_view s)
{
    std::string out(s);
    for (char &c : out) {
        if (c == '\n' || c == '\r')
            c = ' ';
    }
    return out;
}

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

} // namespace

IniFile IniFile::fromText(std::string_view text)
{
    IniFile ini;
    ini.m_loaded = true;
    if (text.substr(0, 3) == kByteOrderMark) {
        ini.m_byteOrderMark = true;
        text.remove_prefix(3);
    }
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        ini.m_lines.emplace_back(line);
    }
    return ini;
}

IniFile IniFile::load(const std::filesystem::path &path)
{
    const auto bytes = readFileLimited(path, kMaxBytes);
    if (!bytes)
        return IniFile();
    return fromText(*bytes);
}

Status IniFile::save(const std::filesystem::path &path) const
{
    return atomicReplace(path, text());
}

std::optional<std::string> IniFile::value(std::string_view section, std::string_view key) const
{
    section = trimmed(section);
    key = trimmed(key);
    // Entries before the first section header belong to the section "".
    bool inSection = section.empty();
    for (const std::string &text : m_lines) {
        const Line line = parseLine(text);
        if (line.kind == Line::Kind::Section)
            inSection = equalsAsciiCaseBlind(line.name, section);
        else if (inSection && line.kind == Line::Kind::Entry
                && equalsAsciiCaseBlind(line.name, key))
            return std::string(line.value);
    }
    return std::nullopt;
}

void IniFile::setValue(std::string_view section, std::string_view key, std::string_view value)
{
    section = trimmed(section);
    const std::string cleanKey = oneLine(trimmed(key));
    const std::string cleanValue = oneLine(trimmed(value));
    if (cleanKey.empty())
        return; // "=value" would be a line without meaning
    bool inSection = section.empty();
    // Where a new entry goes: after the last entry of the first block of the section, or
    // right after its header.
    std::optional<std::size_t> insertAt;
    if (inSection)
        insertAt = 0;
    bool inFirstBlock = inSection;
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        const Line line = parseLine(m_lines[i]);
        if (line.kind == Line::Kind::Section) {
            const bool matches = equalsAsciiCaseBlind(line.name, section);
            inFirstBlock = matches && !insertAt;
            if (inFirstBlock)
                insertAt = i + 1;
            inSection = matches;
        } else if (inSection && line.kind == Line::Kind::Entry) {
            if (equalsAsciiCaseBlind(line.name, cleanKey)) {
                m_lines[i] = std::string(line.name) + "=" + cleanValue;
                return;
            }
            if (inFirstBlock)
                insertAt = i + 1;
        }
    }
    const std::string entry = cleanKey + "=" + cleanValue;
    if (insertAt) {
        m_lines.insert(m_lines.begin() + static_cast<std::ptrdiff_t>(*insertAt), entry);
        return;
    }
    if (!m_lines.empty() && !trimmed(m_lines.back()).empty())
        m_lines.emplace_back();
    m_lines.push_back("[" + oneLine(section) + "]");
    m_lines.push_back(entry);
}

void IniFile::removeKey(std::string_view section, std::string_view key)
{
    section = trimmed(section);
    key = trimmed(key);
    // Every occurrence goes: removing only the first would bring a shadowed duplicate to light.
    bool inSection = section.empty();
    std::vector<std::string> kept;
    kept.reserve(m_lines.size());
    for (std::string &text : m_lines) {
        const Line line = parseLine(text);
        if (line.kind == Line::Kind::Section)
            inSection = equalsAsciiCaseBlind(line.name, section);
        else if (inSection && line.kind == Line::Kind::Entry
                && equalsAsciiCaseBlind(line.name, key))
            continue;
        kept.push_back(std::move(text));
    }
    m_lines = std::move(kept);
}

std::string IniFile::text() const
{
    std::string out;
    if (m_byteOrderMark)
        out += kByteOrderMark;
    for (const std::string &line : m_lines) {
        out += line;
        out += '\n';
    }
    return out;
}

} // namespace kesta::base
