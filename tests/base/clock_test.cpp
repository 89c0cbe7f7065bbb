// Day serials and the clocks.
#include "base/clock.hpp"

#include <time.h>

#include <gtest/gtest.h>

namespace kesta::base {
namespace {

// The serial is the day count plus the fraction of the day: 500 ms is 0.5/86400, noon adds 0.5,
// and before the epoch 1899-12-29 06:00 is day −1 with 0.25 further out, giving −1.25.
TEST(Clock, SerialCountsDaysFrom18991230)
{
    struct Case
    {
        DateTime at;
        long double serial;
    };
    const Case cases[] = {
        {{1899, 12, 30, 0, 0, 0, 0}, 0.0L},
        {{1900, 1, 1, 0, 0, 0, 0}, 2.0L},
        {{1970, 1, 1, 0, 0, 0, 500}, 25569.0L + 0.5L / 86400},
        {{2000, 1, 1, 0, 0, 0, 0}, 36526.0L},
        {{2024, 2, 29, 12, 0, 0, 0}, 45351.5L},
        {{2024, 3, 1, 18, 0, 0, 0}, 45352.75L},
        {{1899, 12, 29, 6, 0, 0, 0}, -1.25L}, // the time counts away from zero
        {{1600, 3, 1, 0, 0, 0, 0}, -109511.0L},
    };
    for (const Case &c : cases)
        EXPECT_EQ(toSerial(c.at), c.serial) << c.at.year << "-" << c.at.month << "-" << c.at.day;
    // One millisecond before midnight is not exactly representable, so the check uses a tolerance.
    EXPECT_NEAR(static_cast<double>(toSerial({2024, 2, 29, 23, 59, 59, 999})), 45351.99999999,
                1e-8);
}

TEST(Clock, FixedClockSaysWhatItWasSet)
{
    // FixedClock keeps returning its time until set replaces it.
    FixedClock clock({2001, 2, 3, 4, 5, 6, 7});
    const Clock &c = clock;
    EXPECT_EQ(c.now().day, 3);
    clock.set({2010, 1, 1, 0, 0, 0, 0});
    EXPECT_EQ(c.now().year, 2010);
}

TEST(Clock, SystemClockGivesLocalTime)
{
    // The expected time has no milliseconds, so only the range of the clock's millisecond is
    // checked below.
    const time_t before = ::time(nullptr);
    const DateTime now = SystemClock().now();
    tm local{};
    ::localtime_r(&before, &local);
    const DateTime expected{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                            local.tm_hour, local.tm_min, local.tm_sec, 0};
    // The two readings are taken moments apart; a minute covers any scheduling delay.
    EXPECT_NEAR(static_cast<double>(toSerial(now) - toSerial(expected)), 0.0, 60.0 / 86400);
    EXPECT_GE(now.millisecond, 0);
    EXPECT_LT(now.millisecond, 1000);
}

} // namespace
} // namespace kesta::base
