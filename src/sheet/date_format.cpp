// Date and time formats: the token language of day serials (d, dd, ddd, dddd, ddddd, dddddd,
// m, mm, mmm, mmmm, yy, yyyy, h, hh, n, nn, s, ss, z, zzz, t, tt, c, AM/PM, A/P, AMPM, g, gg,
// ggg, e, ee, quoted literals). "m"/"mm" are minutes after an hour token (literals between
// allowed) or directly before ":s", the month otherwise, so that one format can hold both.
#include "sheet/format_detail.hpp"

#include "base/cp932.hpp"

#include <cmath>
#include <cstdint>

namespace kesta::sheet::detail {

namespace {

// Milliseconds in one day; decodeSerial scales the serial's fraction by it and rounds to whole
// milliseconds.
constexpr long double kMillisecondsPerDay = 86400000.0L;
// 0001-01-01 and 9999-12-31 as serials.
constexpr long double kFirstSerial = -693593.0L;
// The bound is exclusive: decodeSerial rejects any value at or above it, and the year check after
// the conversion catches whatever the serial bounds let through.
constexpr long double kLastSerial = 2958466.0L;

// One entry of the era table: the first day the era applies and the three names the g, gg and ggg
// tokens print.
struct Era
{
    // eraOf compares these field by field; a date on or after this day belongs to the era until a
    // later entry's first day.
    int year, month, day; // first day
    // letter is printed for g, shortName for gg, longName for ggg or longer.
    const char *letter;
    const char *shortName; // CP932
    const char *longName; // CP932
};

// Meiji, Taisho, Showa, Heisei, Reiwa.
constexpr Era kEras[] = {
        {1868, 1, 1, "M", "\x96\xbe", "\x96\xbe\x8e\xa1"},
        {1912, 7, 30, "T", "\x91\xe5", "\x91\xe5\x90\xb3"},
        {1926, 12, 25, "S", "\x8f\xba", "\x8f\xba\x98\x61"},
        {1989, 1, 8, "H", "\x95\xbd", "\x95\xbd\x90\xac"},
        {2019, 5, 1, "R", "\x97\xdf", "\x97\xdf\x98\x61"},
};

// 日 月 火 水 木 金 土, then 曜日, 年, 月, 日, 午前, 午後.
constexpr const char *kDayNames[] = {"\x93\xfa", "\x8c\x8e", "\x89\xce", "\x90\x85", "\x96\xd8",
        "\x8b\xe0", "\x93\x79"};
// Appended after the weekday name by the dddd token.
constexpr const char *kDaySuffix = "\x97\x6a\x93\xfa";
// The marks placed after the year, month and day numbers by dddddd; kMonthMark also follows the
// month for mmmm.
constexpr const char *kYearMark = "\x94\x4e";
constexpr const char *kMonthMark = "\x8c\x8e";
constexpr const char *kDayMark = "\x93\xfa";
// Printed by the ampm token, kMorning for hours below 12 and kAfternoon from 12 on.
constexpr const char *kMorning = "\x8c\xdf\x91\x4f";
constexpr const char *kAfternoon = "\x8c\xdf\x8c\xe3";

// Fields of one decoded serial; decodeSerial fills them all on success, and appendDateText and the
// helpers only read them.
struct DateParts
{
    int year = 1899, month = 12, day = 30;
    // Matches what decodeSerial computes for day 0: (0 + 6) % 7 = 6.
    int weekday = 6; // 0 Sunday
    int hour = 0, minute = 0, second = 0, millisecond = 0;
};

// Civil date of a day count since 1970-01-01 (H. Hinnant's algorithm).
void civilFromDays(std::int64_t z, int &y, int &m, int &d)
{
    // Moves the epoch to 0000-03-01, so every 400-year era starts on March 1 and the leap day
    // falls at the end of a year.
    z += 719468;
    // Floor division by the 146097 days of 400 years; subtracting 146096 first makes it round down
    // for negative counts.
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    // Day within the era, 0..146096.
    const auto doe = static_cast<unsigned>(z - era * 146097);
    // Year within the era, 0..399, with the leap days of every 4th, 100th and 400th year taken
    // out.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t yy = static_cast<std::int64_t>(yoe) + era * 400;
    // Day within the March-based year, 0..365.
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Month counted from March = 0 to February = 11; 153 is the day count of five such months.
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    // Back to January = 1: mp 10 and 11 become months 1 and 2.
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February belong to the next civil year because the computed year began in March;
    // day 0 comes out as year 1970, month 1, day 1.
    y = static_cast<int>(yy + (m <= 2 ? 1 : 0));
}

// The serial's date and time; negative serials keep their time as the positive fraction.
bool decodeSerial(long double value, DateParts &p)
{
    // Returns false before touching p for NaN, infinities and serials outside the bounds.
    if (!std::isfinite(value) || value < kFirstSerial || value >= kLastSerial)
        return false;
    // Example: -1.25 truncates to day -1, and the fraction |-1.25 + 1| = 0.25 gives 21600000 ms,
    // 06:00 on the day before serial 0.
    auto day = static_cast<std::int64_t>(std::trunc(value));
    auto ms = static_cast<std::int64_t>(
            std::round(std::fabs(value - static_cast<long double>(day)) * kMillisecondsPerDay));
    // Rounding can reach a whole day: 0.9999999999 x 86400000 rounds to 86400000. The time then
    // wraps to 0 and the day moves one further from zero, in the direction of the value's sign.
    if (ms >= 86400000) {
        ms -= 86400000;
        day += value < 0 ? -1 : 1;
    }
    // Serial 0 is 1899-12-30, day 25569 is 1970-01-01.
    civilFromDays(day - 25569, p.year, p.month, p.day);
    // By this point the date fields of p have already been overwritten, even when this returns
    // false.
    if (p.year < 1 || p.year > 9999)
        return false;
    // The double modulo keeps negative days in 0..6: day -7 gives -1 % 7 = -1, then (-1 + 7) % 7 =
    // 6, a Saturday like day 0.
    p.weekday = static_cast<int>(((day + 6) % 7 + 7) % 7);
    // ms is below 86400000 here, so the hour stays within 0..23.
    p.hour = static_cast<int>(ms / 3600000);
    p.minute = static_cast<int>(ms / 60000 % 60);
    p.second = static_cast<int>(ms / 1000 % 60);
    p.millisecond = static_cast<int>(ms % 1000);
    return true;
}

// Writes v in decimal, padded with zeros on the left to at least width digits, with a minus sign
// before the padding: 7 at width 2 gives "07", and -5 at width 3 gives "-005".
void appendInt(std::string &out, int v, int width)
{
    char buf[16];
    int n = 0;
    // Negates in unsigned arithmetic, so the most negative int does not overflow.
    unsigned u = v < 0 ? 0U - static_cast<unsigned>(v) : static_cast<unsigned>(v);
    // A do-while, so zero still yields one digit; the digits are collected least significant first
    // and emitted in reverse.
    do {
        buf[n++] = static_cast<char>('0' + u % 10);
        u /= 10;
    } while (u != 0);
    if (v < 0)
        out += '-';
    for (int i = n; i < width; ++i)
        out += '0';
    while (n > 0)
        out += buf[--n];
}

// Returns the last era whose first day is on or before the date, which relies on kEras being in
// ascending order. It is null before the first entry; then g prints nothing and e prints the plain
// year.
const Era *eraOf(const DateParts &p)
{
    const Era *found = nullptr;
    for (const Era &e : kEras) {
        if (p.year > e.year || (p.year == e.year && (p.month > e.month
                                        || (p.month == e.month && p.day >= e.day))))
            found = &e;
    }
    return found;
}

char lower(char c)
{
    // Only ASCII A..Z are changed; every other byte, including the bytes of double-byte
    // characters, passes through unchanged.
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool startsWithNoCase(std::string_view s, std::size_t pos, std::string_view what)
{
    // Only s is lowered, so what must already be lowercase. pos must not exceed s.size(), or the
    // unsigned subtraction wraps around.
    if (s.size() - pos < what.size())
        return false;
    for (std::size_t i = 0; i < what.size(); ++i)
        if (lower(s[pos + i]) != what[i])
            return false;
    return true;
}

// Length of the run of letter c (either case) starting at pos.
std::size_t runLength(std::string_view s, std::size_t pos)
{
    // The result is at least 1 because the character at pos matches itself; "YYyy/m" gives 4 at
    // position 0.
    const char c = lower(s[pos]);
    std::size_t n = 0;
    while (pos + n < s.size() && lower(s[pos + n]) == c)
        ++n;
    return n;
}

// Decides once per format whether h tokens use the 12-hour clock: true when am/pm, a/p or ampm
// appears anywhere outside quotes.
bool hasAmPm(std::string_view f)
{
    for (std::size_t i = 0; i < f.size();) {
        const auto c = static_cast<unsigned char>(f[i]);
        if (c == '"') {
            const std::size_t close = f.find('"', i + 1);
            // An unclosed quote turns the rest of the format into literal text, so a marker inside
            // it is not counted.
            i = close == std::string_view::npos ? f.size() : close + 1;
            continue;
        }
        if (startsWithNoCase(f, i, "am/pm") || startsWithNoCase(f, i, "a/p")
                || startsWithNoCase(f, i, "ampm"))
            return true;
        // Advances with base::nextChar instead of one byte, so a double-byte character is stepped
        // over as one unit.
        i = base::nextChar(f, i);
    }
    return false;
}

void appendShortDateParts(const DateParts &p, std::string &out)
{
    // Zero-padded year/month/day, for example year 5, month 3, day 7 gives "0005/03/07".
    appendInt(out, p.year, 4);
    out += '/';
    appendInt(out, p.month, 2);
    out += '/';
    appendInt(out, p.day, 2);
}

void appendLongTime(const DateParts &p, std::string &out)
{
    // The hour is not padded: 9 h 5 min 3 s gives "9:05:03".
    appendInt(out, p.hour, 1);
    out += ':';
    appendInt(out, p.minute, 2);
    out += ':';
    appendInt(out, p.second, 2);
}

} // namespace

bool appendShortDate(long double value, std::string &out)
{
    DateParts p;
    // Nothing is appended when the serial does not decode.
    if (!decodeSerial(value, p))
        return false;
    appendShortDateParts(p, out);
    return true;
}

// Walks the format once from left to right, turning token runs into date parts and copying
// everything else. When decoding fails, out is left untouched and the result is false.
bool appendDateText(std::string_view f, long double value, std::string &out)
{
    DateParts p;
    if (!decodeSerial(value, p))
        return false;
    // Computed once for the whole format, so a marker anywhere, even after the hour, switches
    // every h token to the 12-hour clock.
    const bool twelveHour = hasAmPm(f);
    // Hours 0 and 12 both print as 12, and 13 prints as 1.
    const int hour12 = p.hour % 12 == 0 ? 12 : p.hour % 12;
    const Era *era = eraOf(p);
    // Only h sets it. Every date or time token clears it, while double-byte characters, quoted
    // text, am/pm markers and other characters leave it unchanged, so "h:mm" and "h\"x\"mm" both
    // read minutes.
    bool afterHour = false; // the last token was an hour (literals in between allowed)

    for (std::size_t i = 0; i < f.size();) {
        const auto uc = static_cast<unsigned char>(f[i]);
        const std::size_t len = base::charLength(f, i);
        // A two-byte character is copied whole before any token test, so its second byte is never
        // taken for a letter.
        if (len == 2) {
            out.append(f.substr(i, 2));
            i += 2;
            continue;
        }
        // Quoted text is copied without the quotes; an unclosed quote copies the rest of the
        // format.
        if (uc == '"') {
            const std::size_t close = f.find('"', i + 1);
            const std::size_t end = close == std::string_view::npos ? f.size() : close;
            out.append(f.substr(i + 1, end - i - 1));
            i = close == std::string_view::npos ? f.size() : close + 1;
            continue;
        }
        const char c = lower(f[i]);
        // A run counts the same letter in either case, so "YYyy" is one four-letter year token.
        const std::size_t n = runLength(f, i);
        switch (c) {
        case 'y':
            // One or two y give the last two digits of the year; three or more give the full
            // four-digit year.
            if (n <= 2)
                appendInt(out, p.year % 100, 2);
            else
                appendInt(out, p.year, 4);
            afterHour = false;
            i += n;
            continue;
        case 'm': {
            const std::size_t next = i + n;
            // Minutes are also chosen when the run is followed directly by ':' and then s, as in
            // "mm:ss"; "mm :ss" still gives the month unless an hour token came before.
            const bool beforeSeconds = next + 1 < f.size() && f[next] == ':'
                    && lower(f[next + 1]) == 's';
            // Only runs of one or two can be minutes. Three give the month without padding, and
            // four or more add the month mark, even after an hour.
            if (n <= 2 && (afterHour || beforeSeconds))
                appendInt(out, p.minute, static_cast<int>(n));
            else if (n <= 2)
                appendInt(out, p.month, static_cast<int>(n));
            else if (n == 3)
                appendInt(out, p.month, 1);
            else {
                appendInt(out, p.month, 1);
                out += kMonthMark;
            }
            afterHour = false;
            i += n;
            continue;
        }
        case 'd':
            // The run length picks the form: 1 or 2 the day number, 3 the weekday name, 4 the name
            // plus suffix, 5 the short date, and 6 or more the long date with marks.
            if (n == 1 || n == 2)
                appendInt(out, p.day, static_cast<int>(n));
            else if (n == 3)
                out += kDayNames[p.weekday];
            else if (n == 4) {
                out += kDayNames[p.weekday];
                out += kDaySuffix;
            } else if (n == 5)
                appendShortDateParts(p, out);
            else {
                appendInt(out, p.year, 4);
                out += kYearMark;
                appendInt(out, p.month, 1);
                out += kMonthMark;
                appendInt(out, p.day, 1);
                out += kDayMark;
            }
            afterHour = false;
            i += n;
            continue;
        case 'h':
            // Any run of two or more pads to two digits, so "hhh" prints "09" for hour 9.
            appendInt(out, twelveHour ? hour12 : p.hour, n >= 2 ? 2 : 1);
            afterHour = true;
            i += n;
            continue;
        case 'n':
            appendInt(out, p.minute, n >= 2 ? 2 : 1);
            afterHour = false;
            i += n;
            continue;
        case 's':
            appendInt(out, p.second, n >= 2 ? 2 : 1);
            afterHour = false;
            i += n;
            continue;
        case 'z':
            // One or two z print milliseconds unpadded, and three or more pad to three: 7 ms gives
            // "7" or "007".
            appendInt(out, p.millisecond, n >= 3 ? 3 : 1);
            afterHour = false;
            i += n;
            continue;
        case 't':
            // Always uses the 24-hour clock, unlike h: t gives h:mm, and tt or longer adds :ss.
            appendInt(out, p.hour, 1);
            out += ':';
            appendInt(out, p.minute, 2);
            if (n >= 2) {
                out += ':';
                appendInt(out, p.second, 2);
            }
            afterHour = false;
            i += n;
            continue;
        case 'c':
            appendShortDateParts(p, out);
            // The time is added only when hour, minute or second is non-zero; milliseconds alone
            // do not count.
            if (p.hour != 0 || p.minute != 0 || p.second != 0) {
                out += ' ';
                appendLongTime(p, out);
            }
            afterHour = false;
            // Only one character is consumed, so "cc" prints the date and time twice.
            i += 1;
            continue;
        case 'g':
            if (era != nullptr)
                out += n == 1 ? era->letter : (n == 2 ? era->shortName : era->longName);
            afterHour = false;
            i += n;
            continue;
        case 'e': {
            // Counts the era's first year as 1: year 1990 in an era starting in 1989 gives 2.
            const int year = era != nullptr ? p.year - era->year + 1 : p.year;
            appendInt(out, year, n >= 2 ? 2 : 1);
            afterHour = false;
            i += n;
            continue;
        }
        case 'a':
            if (startsWithNoCase(f, i, "am/pm")) {
                // The case of the first letter alone decides the output case: "Am/pm" prints AM or
                // PM.
                const bool upper = f[i] == 'A';
                out += p.hour < 12 ? (upper ? "AM" : "am") : (upper ? "PM" : "pm");
                i += 5;
                continue;
            }
            if (startsWithNoCase(f, i, "a/p")) {
                const bool upper = f[i] == 'A';
                out += p.hour < 12 ? (upper ? 'A' : 'a') : (upper ? 'P' : 'p');
                i += 3;
                continue;
            }
            if (startsWithNoCase(f, i, "ampm")) {
                out += p.hour < 12 ? kMorning : kAfternoon;
                i += 4;
                continue;
            }
            // An 'a' that starts none of the three markers is copied as a literal below.
            break;
        default:
            break;
        }
        // Anything not consumed as a token, such as separators and other letters, is copied one
        // byte at a time.
        out += f[i];
        i += 1;
    }
    return true;
}

} // namespace kesta::sheet::detail
