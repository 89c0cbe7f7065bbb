// Rounding codes and the general number text: the stored value of typed numbers and the text
// that files and formulas keep.
#include "sheet/rounding.hpp"

#include "base/number_text.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace kesta::sheet {
namespace {

struct RoundCase
{
    long double value;
    int code;
    long double expected;
};

TEST(Rounding, CodesRoundTypedNumbers)
{
    const RoundCase cases[] = {
            {2.345L, 21, 2.35L},
            {2.349L, 23, 2.34L},
            {-2.341L, 22, -2.35L},
            {1234.0L, -11, 1230.0L},
            {1.005L, 21, 1.01L}, // noise in the binary value must not decide
            {1234.0L, -21, 1200.0L},
            {-7.9L, 3, -7.0L},
            {-2.5L, 1, -3.0L}, // halves go away from zero on both sides
            {2.5L, 1, 3.0L},
            {0.125L, 21, 0.13L},
            {-0.125L, 21, -0.13L},
            {7.0L, 2, 7.0L}, // whole numbers are not pushed up
            {0.1L + 0.2L, 12, 0.3L}, // nor are sums that are whole at 15 digits
            {0.00001L, 2, 1.0L},
            {0.00001L, 1, 0.0L},
            {-1234.5L, -13, -1230.0L},
            {1234.5L, 0, 1234.5L},
            {1234.5L, 25, 1234.5L}, // unknown method: unchanged
            {1234567890123456.0L, 2, 1234567890123456.0L},
            {1234567890123456.0L, 3, 1234567890123456.0L},
            {1234567890123456.0L, 1, 1234567890123456.0L},
            {123456789012345.5L, 3, 123456789012345.0L},
            {123456789012345.5L, 1, 123456789012346.0L},
            {999999999999999.7L, 3, 999999999999999.0L},
            {12345.678L, 123, 12345.678L},
            {5e-300L, 2, 1.0L},
    };
    for (const RoundCase &c : cases) {
        const long double got = roundValue(c.value, c.code);
        // The result must be the long double nearest to the decimal answer.
        EXPECT_EQ(got, c.expected) << "value " << static_cast<double>(c.value) << " code "
                                   << c.code << " gave " << static_cast<double>(got);
    }
}

TEST(Rounding, ReRoundingFromTheUnroundedNumberRestoresIt)
{
    // The store keeps the unrounded number as text; code 0 after 21 gives it back.
    const long double typed = 2.345L;
    EXPECT_EQ(roundValue(typed, 21), 2.35L);
    EXPECT_EQ(roundValue(typed, 0), typed);
}

TEST(Rounding, ExtremeDigitsAndNonFiniteValues)
{
    EXPECT_EQ(roundDigits(1.5L, 5000, RoundMode::Round), 1.5L);
    EXPECT_EQ(roundDigits(1.5L, -5000, RoundMode::Round), 0.0L);
    EXPECT_EQ(roundDigits(1e4000L, -12, RoundMode::Round), 1e4000L);
    EXPECT_TRUE(std::isinf(roundDigits(HUGE_VALL, 2, RoundMode::Round)));
    EXPECT_TRUE(std::isnan(roundDigits(NAN, 2, RoundMode::RoundUp)));
    EXPECT_EQ(roundDigits(0.0L, 2, RoundMode::RoundUp), 0.0L);
}

struct TextCase
{
    long double value;
    const char *text;
};

TEST(GeneralNumberText, FifteenDigitsAndExponentLimits)
{
    const TextCase cases[] = {
            {0.00001L, "0.00001"},
            {1.0L / 3.0L, "0.333333333333333"},
            {-2.0L / 3.0L, "-0.666666666666667"},
            {999999999999999.0L, "999999999999999"},
            {1.5e-5L, "0.000015"},
            {1e15L, "1E15"},
            {123456789012345678.0L, "1.23456789012346E17"},
            {1.5e-20L, "1.5E-20"},
            {-1.5e-20L, "-1.5E-20"},
            {-0.0L, "0"},
            {0.0L, "0"},
            {1234.5L, "1234.5"},
            {-1234.5L, "-1234.5"},
            {1e-18L, "0.000000000000000001"},
            {1.23456789012345e-18L, "0.00000000000000000123456789012345"},
            {9.99999999999999999e-19L, "0.000000000000000001"}, // rounds up into fixed form
            {999999999999999.5L, "1E15"},
            {0.1L + 0.2L, "0.3"},
            {1e300L, "1E300"},
            {2.5e-4000L, "2.5E-4000"},
            {100.0L, "100"},
            {1000000.25L, "1000000.25"},
            {45296.0L, "45296"},
    };
    for (const TextCase &c : cases)
        EXPECT_EQ(generalNumberText(c.value), c.text) << static_cast<double>(c.value);
}

TEST(GeneralNumberText, NonFiniteValuesHaveAText)
{
    EXPECT_EQ(generalNumberText(HUGE_VALL), "INF");
    EXPECT_EQ(generalNumberText(-HUGE_VALL), "-INF");
    EXPECT_EQ(generalNumberText(NAN), "NAN");
}

TEST(GeneralNumberText, ReadsBackToTheSameTextAfterRounding)
{
    // A stored text must survive a reload: text -> value -> text is stable.
    const long double values[] = {1.0L / 7.0L, 123.456L, 1e14L + 0.5L, 3.14159265358979L,
            -98765.4321L, 7.7e-12L};
    for (long double v : values) {
        const std::string once = generalNumberText(v);
        const long double back = base::parseNumber(once).value_or(0.0L);
        EXPECT_EQ(generalNumberText(back), once);
    }
}

} // namespace
} // namespace kesta::sheet
