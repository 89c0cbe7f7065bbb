// Local time from the system clock, and day serials.
#include "base/clock.hpp"

#include <time.h>

namespace kesta::base {

namespace {

// Days from 1970-01-01 to the given proleptic Gregorian date (negative before it).
long long daysFromCivil(long long y, unsigned m, unsigned d)
{
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

} // namespace

long double toSerial(const DateTime &dt)
{
    const long long days1970 = daysFromCivil(dt.year, static_cast<unsigned>(dt.month),
                                             static_cast<unsigned>(dt.day));
    const long long days = days1970 + 25569; // 1899-12-30 is 25,569 days before 1970-01-01
    const long double time = (dt.hour * 3600000.0L + dt.minute * 60000.0L + dt.second * 1000.0L
                              + dt.millisecond)
            / 86400000.0L;
    // Before the epoch the files count the time of day away from zero as well:
    // 1899-12-29 06:00 is -1.25.
    return days < 0 ? days - time : days + time;
}

DateTime SystemClock::now() const
{
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    tm local{};
    localtime_r(&ts.tv_sec, &local);
    DateTime dt;
    dt.year = local.tm_year + 1900;
    dt.month = local.tm_mon + 1;
    dt.day = local.tm_mday;
    dt.hour = local.tm_hour;
    dt.minute = local.tm_min;
    dt.second = local.tm_sec > 59 ? 59 : local.tm_sec; // a leap second stays in its minute
    dt.millisecond = static_cast<int>(ts.tv_nsec / 1000000);
    return dt;
}

} // namespace kesta::base
