// CP932 character handling and iconv conversion to and from UTF-8.
#include "base/cp932.hpp"

#include <iconv.h>

#include <cerrno>
#include <utility>

namespace kesta::base {

namespace {

// One character with its letters folded to upper case: ASCII a-z and full-width ａ-ｚ
// (0x8281-0x829A) become A-Z and Ａ-Ｚ (0x8260-0x8279). Only whole characters are folded,
// so a trail byte in 0x61-0x7A stays as it is.
struct FoldedChar
{
    unsigned char first = 0;
    unsigned char second = 0;
    bool doubleByte = false;
};

FoldedChar foldedCharAt(std::string_view text, std::size_t pos)
{
    FoldedChar c;
    c.first = static_cast<unsigned char>(text[pos]);
    if (charLength(text, pos) == 1) {
        if (c.first >= 'a' && c.first <= 'z')
            c.first = static_cast<unsigned char>(c.first - 'a' + 'A');
        return c;
    }
    c.doubleByte = true;
    c.second = static_cast<unsigned char>(text[pos + 1]);
    if (c.first == 0x82 && c.second >= 0x81 && c.second <= 0x9A)
        c.second = static_cast<unsigned char>(c.second - 0x81 + 0x60);
    return c;
}

bool isAscii(std::string_view text)
{
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

class Converter
{
public:
    Converter(const char *to, const char *from) : m_cd(iconv_open(to, from)) { }
    ~Converter()
    {
        if (valid())
            iconv_close(m_cd);
    }
    Converter(const Converter &) = delete;
    Converter &operator=(const Converter &) = delete;

    bool valid() const { return m_cd != reinterpret_cast<iconv_t>(-1); }

    // The whole input converted, or nullopt on any invalid or unconvertible sequence (EILSEQ)
    // or an incomplete one at the end (EINVAL). No //TRANSLIT or //IGNORE: nothing is replaced.
    std::optional<std::string> convert(std::string_view input)
    {
        if (!valid())
            return std::nullopt;
        std::string out(input.size() * 2 + 16, '\0');
        char *in = const_cast<char *>(input.data());
        std::size_t inLeft = input.size();
        std::size_t used = 0;
        for (;;) {
            char *outPtr = out.data() + used;
            std::size_t outLeft = out.size() - used;
            const std::size_t rc = iconv(m_cd, &in, &inLeft, &outPtr, &outLeft);
            used = out.size() - outLeft;
            if (rc != static_cast<std::size_t>(-1))
                break; // all input converted
            if (errno != E2BIG)
                return std::nullopt;
            out.resize(out.size() * 2);
        }
        out.resize(used);
        return out;
    }

private:
    iconv_t m_cd;
};

} // namespace

std::size_t charLength(std::string_view text, std::size_t pos)
{
    if (pos >= text.size())
        return 0;
    if (isLeadByte(static_cast<unsigned char>(text[pos])) && pos + 1 < text.size())
        return 2;
    return 1;
}

std::string_view cutBytes(std::string_view text, std::size_t n)
{
    if (n >= text.size())
        return text;
    std::size_t pos = 0;
    while (pos < n) {
        const std::size_t next = nextChar(text, pos);
        if (next > n)
            break;
        pos = next;
    }
    return text.substr(0, pos);
}

std::size_t charCount(std::string_view text)
{
    std::size_t count = 0;
    for (std::size_t pos = 0; pos < text.size(); pos = nextChar(text, pos))
        ++count;
    return count;
}

int compareCaseBlind(std::string_view a, std::string_view b)
{
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        const FoldedChar ca = foldedCharAt(a, i);
        const FoldedChar cb = foldedCharAt(b, j);
        if (ca.first != cb.first)
            return ca.first < cb.first ? -1 : 1;
        // Equal first bytes: both lead bytes or both single (a lone lead byte at the end counts
        // as shorter than a full character).
        if (ca.doubleByte != cb.doubleByte)
            return ca.doubleByte ? 1 : -1;
        if (ca.second != cb.second)
            return ca.second < cb.second ? -1 : 1;
        i = nextChar(a, i);
        j = nextChar(b, j);
    }
    if (i < a.size())
        return 1;
    if (j < b.size())
        return -1;
    return 0;
}

std::optional<std::string> cp932ToUtf8(std::string_view cp932)
{
    // Both encodings agree on every byte below 0x80 ("\" stays U+005C in CP932).
    if (isAscii(cp932))
        return std::string(cp932);
    return Converter("UTF-8", "CP932").convert(cp932);
}

std::optional<std::string> utf8ToCp932(std::string_view utf8)
{
    if (isAscii(utf8))
        return std::string(utf8);
    return Converter("CP932", "UTF-8").convert(utf8);
}

} // namespace kesta::base
