// Typed numbers, logicals and dates.
#include "sheet/typed_input.hpp"

#include "sheet/rounding.hpp"

#include "base/cp932.hpp"
#include "base/number_text.hpp"

#include <array>
#include <cstdint>

namespace kesta::sheet {

namespace {

// Reads typed text as a number, a logical or a date. readTypedNumber trims the text, maps each
// character to a number character through numberChar, and checks its layout with validGroups. It
// then strips commas, pads a bare point and calls base::parseNumber, and asks isGeneralForm
// whether the digits can stand as the value's general text. readTypedDate splits on "/", settles
// the year and checks the day before dateSerial counts it. kMaxNumberChars bounds the trimmed
// text, and so the fixed buffers.
constexpr std::size_t kMaxNumberChars = 400;

// The single-byte number character a (possibly full-width) character stands for, or 0.
char numberChar(std::string_view text, std::size_t pos, std::size_t len)
{
    const unsigned char c = static_cast<unsigned char>(text[pos]);
    if (len == 1) {
        if ((c >= '0' && c <= '9') || c == ',' || c == '-' || c == '.')
            return static_cast<char>(c);
        return 0;
    }
    // Double-byte forms come only from these two lead bytes: a run of ten trail bytes maps to
    // '0'-'9' in order, and three others map to ',', '.' and '-'.
    if (c != 0x81 && c != 0x82)
        return 0;
    const unsigned char t = static_cast<unsigned char>(text[pos + 1]);
    if (c == 0x82 && t >= 0x4F && t <= 0x58)
        return static_cast<char>('0' + (t - 0x4F));
    if (c == 0x81 && t == 0x43)
        return ',';
    if (c == 0x81 && t == 0x44)
        return '.';
    if (c == 0x81 && t == 0x7C)
        return '-';
    return 0;
}

bool validGroups(std::string_view chars)
{
    // digits counts the current group and resets at each comma or point. Example "1,234.5": the
    // point closes "234", a multiple of three after a comma, so it passes; "1,23" fails the end
    // check.
    bool sawComma = false;
    bool sawDot = false;
    int digits = 0;
    int totalDigits = 0;
    for (std::size_t i = 0; i < chars.size(); ++i) {
        const char c = chars[i];
        if (c >= '0' && c <= '9') {
            ++digits;
            ++totalDigits;
        } else if (c == '-') {
            // "-" is allowed only first; a lone "-" still fails on totalDigits.
            if (i != 0)
                return false;
        } else if (c == ',') {
            // Groups of three digits between commas; no comma in the decimals or in front.
            if (sawDot || digits == 0 || (sawComma && digits % 3 != 0))
                return false;
            sawComma = true;
            digits = 0;
        } else { // '.'
            if (sawDot || (sawComma && (digits == 0 || digits % 3 != 0)))
                return false;
            sawDot = true;
            digits = 0;
        }
    }
    if (!sawDot && sawComma && (digits == 0 || digits % 3 != 0))
        return false;
    return totalDigits > 0;
}

bool allDigits(std::string_view s)
{
    if (s.empty())
        return false;
    for (char c : s) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

int toInt(std::string_view s)
{
    // The input holds only digits, and at most four of them here, so v cannot overflow.
    int v = 0;
    for (char c : s)
        v = v * 10 + (c - '0');
    return v;
}

bool isLeapYear(int y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int daysInMonth(int y, int m)
{
    static constexpr std::array<int, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // m must be 1-12; 1900 is not a leap year by this rule.
    return m == 2 && isLeapYear(y) ? 29 : kDays[static_cast<std::size_t>(m - 1)];
}

// Whether plain digits ("-" optional, digits, "." and digits) are written exactly as the
// general number text writes their value: no leading or trailing zeros, at most 15
// significant digits, fixed notation (1E-18 <= |x| < 1E15), not zero unless "0".
bool isGeneralForm(std::string_view p)
{
    if (p == "0")
        return true;
    std::size_t i = p.size() > 0 && p[0] == '-' ? 1 : 0;
    const std::size_t dot = p.find('.');
    const std::string_view intPart = p.substr(i, dot == std::string_view::npos ? p.npos : dot - i);
    const std::string_view fracPart
            = dot == std::string_view::npos ? std::string_view() : p.substr(dot + 1);
    // Example "0.0005": the integer part is "0", with three leading fraction zeros and one
    // significant digit, so it passes; "1.50" and "0123" fail here, and "-0" fails below.
    if (intPart.empty() || (intPart.size() > 1 && intPart[0] == '0'))
        return false;
    if (dot != std::string_view::npos && (fracPart.empty() || fracPart.back() == '0'))
        return false;
    if (intPart != "0") {
        return intPart.size() <= 15 && intPart.size() + fracPart.size() <= 15;
    }
    // 0.000ddd: leading zeros of the fraction do not count, but at most 17 of them.
    const std::size_t zeros = fracPart.find_first_not_of('0');
    return zeros != std::string_view::npos && zeros <= 17 && fracPart.size() - zeros <= 15;
}

} // namespace

std::optional<long double> readTypedNumber(std::string_view text, std::string *generalText)
{
    if (generalText)
        generalText->clear();
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && text[begin] == ' ')
        ++begin;
    while (end > begin && text[end - 1] == ' ')
        --end;
    text = text.substr(begin, end - begin);
    if (text.empty() || text.size() > kMaxNumberChars)
        return std::nullopt;

    // A final "%" counts only as a character of its own, not as a trail byte.
    bool percent = false;
    if (text.back() == '%') {
        std::size_t pos = 0;
        std::size_t lastStart = 0;
        while (pos < text.size()) {
            lastStart = pos;
            pos = base::nextChar(text, pos);
        }
        // When the "%" byte is the second byte of a double-byte character, lastStart is one
        // earlier, so the text is kept whole and that character meets the number check below.
        if (lastStart == text.size() - 1) {
            percent = true;
            text.remove_suffix(1);
        }
    }

    std::array<char, kMaxNumberChars + 2> chars;
    std::size_t n = 0;
    std::size_t pos = 0;
    bool started = false;
    while (pos < text.size()) {
        const std::size_t len
                = base::isLeadByte(static_cast<unsigned char>(text[pos])) && pos + 1 < text.size()
                ? 2
                : 1;
        const char c = numberChar(text, pos, len);
        // These are skipped only before the first number character; after that, numberChar refuses
        // them.
        if (!started && len == 1 && (text[pos] == ' ' || text[pos] == '$' || text[pos] == '\\')) {
            pos += len;
            continue;
        }
        if (c == 0)
            return std::nullopt;
        started = true;
        chars[n++] = c;
        pos += len;
    }
    const std::string_view collected(chars.data(), n);
    if (!validGroups(collected))
        return std::nullopt;

    // Without the commas, with a digit on both sides of the point.
    std::array<char, kMaxNumberChars + 2> plain;
    std::size_t m = 0;
    // validGroups leaves at most one point, so at most one '0' is inserted: ".5" becomes "0.5" and
    // "-.5" becomes "-0.5"; a trailing point is dropped, so "5." reads as "5".
    for (std::size_t i = 0; i < n; ++i) {
        const char c = chars[i];
        if (c == ',')
            continue;
        if (c == '.' && (m == 0 || plain[m - 1] == '-'))
            plain[m++] = '0';
        plain[m++] = c;
    }
    if (m > 0 && plain[m - 1] == '.')
        --m;
    const std::string_view digits(plain.data(), m);
    std::optional<long double> value = base::parseNumber(digits);
    if (!value)
        return std::nullopt;
    // "12%" yields 0.12, and generalText stays empty because the digits are not the value's text.
    if (percent)
        *value /= 100;
    else if (generalText && isGeneralForm(digits))
        generalText->assign(digits);
    return value;
}

std::optional<long double> readExponentNumber(std::string_view text)
{
    if (text.find('E') == std::string_view::npos)
        return std::nullopt;
    const std::optional<long double> value = base::parseNumber(text);
    // Only a text equal to the general number text of its own value passes, so any other spelling
    // of the same number is refused.
    if (!value || generalNumberText(*value) != text)
        return std::nullopt;
    return value;
}

std::optional<bool> readTypedLogical(std::string_view text)
{
    if (text.size() == 4 && base::equalsCaseBlind(text, "TRUE"))
        return true;
    if (text.size() == 5 && base::equalsCaseBlind(text, "FALSE"))
        return false;
    return std::nullopt;
}

long long dateSerial(int year, int month, int day)
{
    // Days from 0000-03-01 (proleptic Gregorian), shifted so that 1899-12-30 is 0.
    const long long y = month <= 2 ? year - 1 : year;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const long long yoe = y - era * 400;
    const long long mp = (month + 9) % 12;
    const long long doy = (153 * mp + 2) / 5 + day - 1;
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const long long days = era * 146097 + doe - 719468; // since 1970-01-01
    // Example 1970-01-01: y 1969, era 4, yoe 369, mp 10, doy 306, doe 135080, days 0, result
    // 25569; 1900-01-01 gives 2.
    return days + 25569;
}

std::optional<long double> readTypedDate(std::string_view text, int currentYear)
{
    std::string_view parts[3];
    int count = 0;
    std::size_t start = 0;
    // i runs one past the end to close the last part; a fourth part is refused, and an empty part
    // such as in "1//2" fails allDigits.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == '/') {
            if (count == 3)
                return std::nullopt;
            parts[count++] = text.substr(start, i - start);
            start = i + 1;
        }
    }
    if (count < 2)
        return std::nullopt;
    for (int i = 0; i < count; ++i) {
        if (!allDigits(parts[i]))
            return std::nullopt;
    }
    int year = currentYear;
    int first = 0;
    // "24/3/1" gives 2024 and "99/1/2" gives 1999.
    if (count == 3) {
        first = 1;
        const std::string_view y = parts[0];
        if (y.size() == 4) {
            year = toInt(y);
            if (year < 1900)
                return std::nullopt;
        } else if (y.size() == 2) {
            const int yy = toInt(y);
            year = yy >= 50 ? 1900 + yy : 2000 + yy;
        } else {
            return std::nullopt;
        }
    }
    const std::string_view ms = parts[first];
    const std::string_view ds = parts[first + 1];
    // An m/d text with a currentYear outside 1-9999 is refused here.
    if (ms.size() > 2 || ds.size() > 2 || year < 1 || year > 9999)
        return std::nullopt;
    const int month = toInt(ms);
    const int day = toInt(ds);
    // "2023/2/29" is refused and "2024/2/29" is accepted.
    if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month))
        return std::nullopt;
    return static_cast<long double>(dateSerial(year, month, day));
}

} // namespace kesta::sheet
