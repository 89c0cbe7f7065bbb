// Shift-JIS text as Windows code page 932: lead bytes, character-wise iteration and cutting,
// case-blind comparison and conversion to and from UTF-8. Document text is CP932 bytes in
// std::string throughout the core; this file is the one place that decides lead bytes.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kesta::base {

// True for the first byte of a double-byte character (0x81-0x9F, 0xE0-0xFC).
constexpr bool isLeadByte(unsigned char c)
{
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

// Byte length (1 or 2) of the character starting at pos, 0 at or past the end. A lead byte
// takes the next byte with it whatever that byte is; a lead byte at the very end of the text
// counts as one byte so that iteration always terminates.
std::size_t charLength(std::string_view text, std::size_t pos);

// Start of the character after the one at pos (text.size() at the end).
inline std::size_t nextChar(std::string_view text, std::size_t pos)
{
    return pos + charLength(text, pos);
}

// The longest prefix of at most n bytes that does not split a double-byte character.
std::string_view cutBytes(std::string_view text, std::size_t n);

// Number of characters (not bytes) in the text.
std::size_t charCount(std::string_view text);

// Compares character by character, folding ASCII and full-width Latin letters (Ａ-Ｚ/ａ-ｚ)
// to one case; never folds the second byte of a double-byte character. <0, 0, >0.
int compareCaseBlind(std::string_view a, std::string_view b);
inline bool equalsCaseBlind(std::string_view a, std::string_view b)
{
    return compareCaseBlind(a, b) == 0;
}

// iconv "CP932" conversions; nullopt when any byte or character cannot be converted
// (nothing is ever replaced).
std::optional<std::string> cp932ToUtf8(std::string_view cp932);
std::optional<std::string> utf8ToCp932(std::string_view utf8);

} // namespace kesta::base
