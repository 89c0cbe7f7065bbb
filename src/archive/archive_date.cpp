// Day serials and file times.
#include "archive/archive_date.hpp"

#include <cmath>

namespace kesta::archive {
namespace {

// Days since 1970-01-01 of a proleptic Gregorian date (Howard Hinnant's algorithm).
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d)
{
    // The day count is taken from a year that starts in March, so February, with its leap day, is
    // the year's last month; 1970-01-01 gives 0.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void civilFromDays(std::int64_t z, std::int64_t &y, unsigned &m, unsigned &d)
{
    // Inverse of daysFromCivil: 0 gives 1970-01-01, and -25569 gives 1899-12-30.
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2);
}

// Days from 1970-01-01 to the serial's day 0, here -25569, so 1970-01-01 is serial 25569.
const std::int64_t kSerialEpoch = daysFromCivil(1899, 12, 30);
constexpr long double kLastSerial = 2958466.0L; // 10000-01-01, the first day refused

} // namespace

long double daySerialFromTime(std::time_t time)
{
    std::tm tm {};
    // A time that localtime_r cannot convert yields serial 0.
    if (!localtime_r(&time, &tm))
        return 0;
    const std::int64_t days =
            daysFromCivil(tm.tm_year + 1900LL, unsigned(tm.tm_mon + 1), unsigned(tm.tm_mday))
            - kSerialEpoch;
    const int seconds = tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec;
    // 1970-01-01 12:00:00 local time gives 25569 + 43200/86400 = 25569.5.
    return static_cast<long double>(days) + static_cast<long double>(seconds) / 86400.0L;
}

std::optional<std::time_t> timeFromDaySerial(long double serial)
{
    if (!std::isfinite(serial) || serial <= 0 || serial >= kLastSerial)
        return std::nullopt;
    auto days = static_cast<std::int64_t>(std::floor(serial));
    // Rounding the fraction to whole seconds can reach 86400, for example with 0.9999999 of a day;
    // that carries into the next day at 00:00:00.
    auto seconds = static_cast<std::int64_t>(std::llround((serial - days) * 86400.0L));
    if (seconds >= 86400) {
        ++days;
        seconds -= 86400;
    }
    std::int64_t y = 0;
    unsigned m = 0, d = 0;
    civilFromDays(days + kSerialEpoch, y, m, d);
    std::tm tm {};
    tm.tm_year = static_cast<int>(y - 1900);
    tm.tm_mon = static_cast<int>(m) - 1;
    tm.tm_mday = static_cast<int>(d);
    tm.tm_hour = static_cast<int>(seconds / 3600);
    tm.tm_min = static_cast<int>(seconds / 60 % 60);
    tm.tm_sec = static_cast<int>(seconds % 60);
    // A tm_isdst of -1 lets mktime decide whether daylight saving applies on that local date.
    tm.tm_isdst = -1;
    const std::time_t t = std::mktime(&tm);
    // mktime's -1 is taken as failure except in 1969, where -1 can be the real time one second
    // before 1970-01-01 UTC.
    if (t == static_cast<std::time_t>(-1) && tm.tm_year != 69)
        return std::nullopt;
    return t;
}

std::uint32_t archiveIdFrom(const base::DateTime &now)
{
    const std::int64_t days =
            daysFromCivil(now.year, unsigned(now.month), unsigned(now.day)) - kSerialEpoch;
    const std::int64_t ms = days * 86400000LL + now.hour * 3600000LL + now.minute * 60000LL
            + now.second * 1000LL + now.millisecond;
    // The millisecond count is taken modulo 2^32 through the unsigned 64-bit conversion;
    // 1899-12-31 00:00:00.000 gives 86400000, and dates before the serial's day 0 wrap as well.
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(ms));
}

} // namespace kesta::archive
