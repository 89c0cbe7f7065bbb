// Runs and reference names of the formula language.
#include "sheet/formula_lexer.hpp"

namespace kesta::sheet {

namespace {

// Digits stop being added once the number reaches this, so a long digit run stays below
// 10,000,000,000; the extra digits are still consumed.
constexpr long long kSaturatedNumber = 1000000000LL;

// Reads one end at pos; advances pos past it.
std::optional<ReferenceEnd> readEnd(std::string_view run, std::size_t &pos)
{
    ReferenceEnd end;
    // A leading '!' is recorded in bang and consumed before the letters.
    if (pos < run.size() && run[pos] == '!') {
        end.bang = true;
        ++pos;
    }
    int letterCount = 0;
    int letters = 0;
    while (pos < run.size()) {
        const char c = upperChar(run[pos]);
        if (c < 'A' || c > 'Z')
            break;
        if (++letterCount > 2)
            return std::nullopt;
        // Bijective base 26: "A" is 1, "Z" 26, "AA" 27 and "ZZ" 702; a third letter rejects the
        // end.
        letters = letterCount == 1 ? c - 'A' + 1 : letters * 26 + (c - 'A' + 1);
        ++pos;
    }
    // At least one letter is required but digits are not: "A" alone gives letters 1 with hasDigits
    // false.
    if (letterCount == 0)
        return std::nullopt;
    end.letters = letters;
    while (pos < run.size() && isDigitChar(run[pos])) {
        end.hasDigits = true;
        if (end.number < kSaturatedNumber)
            end.number = end.number * 10 + (run[pos] - '0');
        ++pos;
    }
    return end;
}

} // namespace

std::size_t numberRunEnd(std::string_view text, std::size_t pos)
{
    while (pos < text.size()) {
        const char c = text[pos];
        // Digits, decimal characters and exponents with an optional sign are consumed without
        // checking their order, so for "12E-3x" the run ends at 5, before the x.
        if (isDigitChar(c) || c == kDecimalChar) {
            ++pos;
        } else if (c == 'E' || c == 'e') {
            ++pos;
            if (pos < text.size() && (text[pos] == '+' || text[pos] == '-'))
                ++pos;
        } else {
            break;
        }
    }
    return pos;
}

std::size_t nameRunEnd(std::string_view text, std::size_t pos)
{
    while (pos < text.size()) {
        const char c = text[pos];
        // Letters, digits, ':' and '!' form one name run, so "!A1:B2+" ends before the '+' and
        // both ends reach parseReferenceName together.
        if (!(isLetterChar(c) || isDigitChar(c) || c == ':' || c == '!'))
            break;
        ++pos;
    }
    return pos;
}

std::optional<ReferenceName> parseReferenceName(std::string_view run)
{
    ReferenceName name;
    std::size_t pos = 0;
    const std::optional<ReferenceEnd> first = readEnd(run, pos);
    if (!first)
        return std::nullopt;
    name.first = *first;
    if (pos == run.size())
        return name;
    // The whole run must be one end or two ends joined by ':'; "A1B2" fails because the character
    // after the first end is not ':'.
    if (run[pos] != ':')
        return std::nullopt;
    ++pos;
    const std::optional<ReferenceEnd> second = readEnd(run, pos);
    if (!second || pos != run.size())
        return std::nullopt;
    name.second = *second;
    name.range = true;
    return name;
}

void appendColumnLetters(int number, std::string &out)
{
    // Numbers outside 1 to 702 print as "ZZ", the largest two-letter name, so kInvalidColumn (704)
    // prints as "ZZ".
    if (number < 1 || number > 702) {
        out += "ZZ";
        return;
    }
    // Inverse of readEnd's letters: 28 gives (27 / 26) - 1 = 0, 'A', then 27 % 26 = 1, 'B', so
    // "AB".
    if (number > 26)
        out += static_cast<char>('A' + (number - 1) / 26 - 1);
    out += static_cast<char>('A' + (number - 1) % 26);
}

std::string columnLetters(int number)
{
    std::string out;
    appendColumnLetters(number, out);
    return out;
}

} // namespace kesta::sheet
