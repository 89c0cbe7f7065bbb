// long double to and from text with std::to_chars/std::from_chars; the C locale never takes
// part, so a German LC_NUMERIC cannot turn "1.5" into "1,5".
#include "base/number_text.hpp"

#include <locale.h>
#include <stdlib.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cmath>

namespace kesta::base {

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// libstdc++ reports every result below the smallest normal as out of range, denormals too.
// Those are re-read with strtold_l under the "C" locale; a true underflow to zero stays refused.
std::optional<long double> parseTiny(std::string_view text)
{
    const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    if (!c)
        return std::nullopt;
    const std::string copy(text);
    char *end = nullptr;
    const long double value = strtold_l(copy.c_str(), &end, c);
    freelocale(c);
    if (end != copy.c_str() + copy.size() || value == 0 || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace

std::string formatNumber(long double value)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string formatFixed(long double value, int decimals)
{
    decimals = std::clamp(decimals, 0, 30);
    // The largest long double has 4,933 integer digits.
    std::string text(4933 + 32 + 2, '\0');
    const auto result = std::to_chars(text.data(), text.data() + text.size(), value,
                                      std::chars_format::fixed, decimals);
    text.resize(static_cast<std::size_t>(result.ptr - text.data()));
    // A value that rounds to zero is shown without its sign ("0.00", not "-0.00").
    if (!text.empty() && text[0] == '-'
        && text.find_first_not_of("0.", 1) == std::string::npos)
        text.erase(0, 1);
    return text;
}

namespace {

// Plain decimals of at most 18 digits ("-" optional, digits, one optional "."), the usual case
// of typed numbers and formula literals: the digits as an integer divided by a power of ten,
// both exact in the 64-bit significand, so the one rounding of the division gives exactly what
// from_chars gives, several times faster.
std::optional<long double> parseShortDecimal(std::string_view text)
{
    static constexpr std::array<long double, 19> kPow10 = [] {
        std::array<long double, 19> p {};
        long double v = 1;
        for (long double &e : p) {
            e = v;
            v *= 10;
        }
        return p;
    }();
    std::size_t i = !text.empty() && text[0] == '-' ? 1 : 0;
    const bool negative = i == 1;
    std::uint64_t mantissa = 0;
    int count = 0;
    int decimals = -1;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '.' && decimals < 0) {
            decimals = 0;
            continue;
        }
        if (!isDigit(c) || ++count > 18)
            return std::nullopt;
        mantissa = mantissa * 10 + static_cast<std::uint64_t>(c - '0');
        if (decimals >= 0)
            ++decimals;
    }
    if (count == 0)
        return std::nullopt;
    long double value = static_cast<long double>(mantissa);
    if (decimals > 0)
        value /= kPow10[static_cast<std::size_t>(decimals)];
    return negative ? -value : value;
}

} // namespace

std::optional<long double> parseNumber(std::string_view text)
{
    if (const std::optional<long double> value = parseShortDecimal(text))
        return value;
    // from_chars alone would take "inf", "nan" and a trailing tail; the first character after
    // an optional "-" must start a number and the whole text must be consumed.
    std::size_t start = !text.empty() && text[0] == '-' ? 1 : 0;
    if (start >= text.size() || !(isDigit(text[start]) || text[start] == '.'))
        return std::nullopt;
    long double value = 0;
    const char *first = text.data();
    const char *last = text.data() + text.size();
    const auto result = std::from_chars(first, last, value, std::chars_format::general);
    if (result.ptr != last)
        return std::nullopt;
    if (result.ec == std::errc::result_out_of_range)
        return parseTiny(text);
    if (result.ec != std::errc())
        return std::nullopt;
    return value;
}

} // namespace kesta::base
