// Conversion and checking of member names.
#include "archive/member_name.hpp"

#include "archive/archive_format.hpp"
#include "base/cp932.hpp"

#include <cstdint>
#include <cstdio>

namespace kesta::archive {
namespace {

// Writes one byte as a backslash, "x" and two uppercase hex digits, so 0x1B becomes "\x1B". The
// buffer of 8 holds those four characters and the terminator.
void appendEscaped(std::string &out, unsigned char c)
{
    char buf[8];
    std::snprintf(buf, sizeof buf, "\\x%02X", c);
    out += buf;
}

// Length of the valid UTF-8 sequence at pos, or 0.
std::size_t utf8SequenceLength(std::string_view s, std::size_t pos)
{
    const auto c = static_cast<unsigned char>(s[pos]);
    std::size_t n = 0;
    std::uint32_t cp = 0;
    // Lead bytes C0 and C1 are refused because they could only start overlong two-byte forms. Lead
    // bytes F5 and above are refused because they would start code points beyond U+10FFFF.
    if (c < 0x80)
        return 1;
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
        cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        cp = c & 0x07;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the string gives 0 instead of reading past it.
    if (pos + n > s.size())
        return 0;
    for (std::size_t k = 1; k < n; ++k) {
        const auto t = static_cast<unsigned char>(s[pos + k]);
        if ((t & 0xC0) != 0x80)
            return 0;
        cp = cp << 6 | (t & 0x3F);
    }
    // The two-byte overlong case is already excluded by the lead-byte ranges. For example, E0 80
    // 80 decodes to cp 0 with n 3, so it is overlong. ED A0 80 decodes to 0xD800, a surrogate.
    // Both give 0.
    const bool overlong = (n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000);
    if (overlong || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return n;
}

// Why a component cannot be a name on disk; checked on UTF-8 text, where these ASCII bytes
// never occur inside a multi-byte character.
bool componentAllowed(std::string_view c)
{
    if (c.empty() || c == "." || c == "..")
        return false;
    // The explicit length 4 keeps the NUL byte in the set; a plain literal would end at "\0".
    return c.find_first_of(std::string_view("\\:/\0", 4)) == std::string_view::npos;
}

} // namespace

std::string displayUtf8(std::string_view s)
{
    std::string out;
    for (std::size_t pos = 0; pos < s.size();) {
        const std::size_t n = utf8SequenceLength(s, pos);
        const auto c = static_cast<unsigned char>(s[pos]);
        // A bad lead byte is escaped alone and scanning resumes at the next byte, so one bad byte
        // never hides the valid characters after it.
        if (n == 0 || c < 0x20 || c == 0x7F) {
            appendEscaped(out, c);
            ++pos;
        } else {
            out.append(s.substr(pos, n));
            pos += n;
        }
    }
    return out;
}

std::string displayName(std::string_view cp932)
{
    std::string out;
    for (std::size_t pos = 0; pos < cp932.size();) {
        const std::size_t n = base::charLength(cp932, pos);
        const auto utf8 = base::cp932ToUtf8(cp932.substr(pos, n));
        const auto c = static_cast<unsigned char>(cp932[pos]);
        // Only single-byte characters are tested for control values. When a character does not
        // convert, each of its n bytes is escaped.
        if (!utf8 || (n == 1 && (c < 0x20 || c == 0x7F))) {
            for (std::size_t k = 0; k < n; ++k)
                appendEscaped(out, static_cast<unsigned char>(cp932[pos + k]));
        } else {
            out += *utf8;
        }
        pos += n;
    }
    return out;
}

ArchiveResult<std::vector<std::string>> decodeMemberName(std::string_view cp932, bool emptyFolder)
{
    // The message shows the stored name through displayName, so even a name that does not convert
    // can still be shown.
    const auto bad = [&] { return archiveError(texts::badFileName(displayName(cp932))); };
    if (cp932.empty())
        return bad();
    const auto utf8 = base::cp932ToUtf8(cp932);
    if (!utf8 || utf8->find(':') != std::string::npos)
        return bad();

    std::vector<std::string> components;
    std::size_t start = 0;
    for (;;) {
        // A length of npos takes the rest of the string. For example, "a\b\." gives {"a","b","."}.
        // Doubled, leading or trailing backslashes give empty components, which componentAllowed
        // refuses.
        const std::size_t end = utf8->find('\\', start);
        components.push_back(utf8->substr(start, end == std::string::npos ? end : end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    // Only a last "." of an empty-folder entry is dropped; a "." anywhere else fails the check
    // below. A stored "." alone gives an empty vector, which passes because the loop below then
    // runs zero times.
    if (emptyFolder && components.back() == ".")
        components.pop_back();
    for (const std::string &c : components) {
        if (!componentAllowed(c))
            return bad();
    }
    return components;
}

ArchiveResult<std::string> encodeMemberName(
        const std::vector<std::string> &components, bool emptyFolder)
{
    std::string shown;
    for (const std::string &c : components)
        shown += (shown.empty() ? "" : "/") + c;
    const auto bad = [&] { return archiveError(texts::badFileName(displayUtf8(shown))); };

    std::string name;
    for (const std::string &c : components) {
        if (!componentAllowed(c))
            return bad();
        const auto cp932 = base::utf8ToCp932(c);
        if (!cp932)
            return bad();
        // The round trip rejects components that CP932 would hold only as different text.
        const auto back = base::cp932ToUtf8(*cp932);
        if (!back || *back != c)
            return bad();
        if (!name.empty())
            name += '\\';
        name += *cp932;
    }
    // {"a","b"} gives "a\b\."; no components give ".".
    if (emptyFolder)
        name += name.empty() ? "." : "\\.";
    // The name is empty only with no components and no empty-folder flag. The limit counts CP932
    // bytes, including any appended "\.".
    if (name.empty() || name.size() > std::size_t(kMaxNameLength))
        return bad();
    return name;
}

} // namespace kesta::archive
