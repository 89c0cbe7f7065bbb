// Character classes and runs of the formula language, shared by the parser, reference
// shifting and the reference rewrite after row and column actions. The decimal point and the
// list separator are pinned to "." and ",", whatever the machine's locale.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kesta::sheet {

inline constexpr char kDecimalChar = '.';
inline constexpr char kListSeparator = ',';

inline bool isDigitChar(char c)
{
    return c >= '0' && c <= '9';
}
inline bool isLetterChar(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
inline bool isOperatorChar(char c)
{
    return c == '&' || c == '*' || c == '+' || c == '-' || c == '/' || c == '^';
}
inline bool isComparisonChar(char c)
{
    return c == '<' || c == '=' || c == '>';
}
inline bool isWhiteChar(char c)
{
    return c == ' ' || c == '\r' || c == '\n';
}
inline char upperChar(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// End of the number run starting at pos: digits, the decimal point, "E"/"e" and a sign
// directly after "E"/"e".
std::size_t numberRunEnd(std::string_view text, std::size_t pos);

// End of the name run starting at pos: letters, digits, ":" and "!".
std::size_t nameRunEnd(std::string_view text, std::size_t pos);

// One end of a reference as written: optional "!", one or two letters, optional digits.
struct ReferenceEnd
{
    bool bang = false;
    int letters = 0;        // 1-based letter number: A = 1, Z = 26, AA = 27, BH = 60
    bool hasDigits = false;
    long long number = 0;   // the digits' value, saturated far above every sheet
};

// A name read as a reference: one end, or two ends joined by ":".
struct ReferenceName
{
    ReferenceEnd first;
    ReferenceEnd second;
    bool range = false;
};

// Reads a name run as a reference; nullopt when it does not have the reference form
// (three or more letters, letters after digits, a stray "!" or ":").
std::optional<ReferenceName> parseReferenceName(std::string_view run);

// Letters of a 1-based column number: "A" … "Z", "AA" … "ZZ"; "ZZ" outside 1 … 702.
std::string columnLetters(int number);
void appendColumnLetters(int number, std::string &out);

} // namespace kesta::sheet
