// Reading typed numbers and dates: the typed digits stand for the general number text only when they are that text, and the date
// forms, ranges and calendar.
#include "sheet/typed_input.hpp"

#include "sheet/rounding.hpp"

#include "base/number_text.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace kesta::sheet {
namespace {

TEST(TypedInputTest, TypedDigitsStandForTheGeneralTextOnlyWhenEqual)
{
    const char *inputs[] = {"1234", "-0.5", "0", "-0", "0.10", "00012", "1,234.50", "12%",
                            "123456789012345", "1234567890123456", "0.000015",
                            "0.000000000000000001", "0.0000000000000000001", "99999.5",
                            "1.00000000000001", "1.000000000000001", "\\5", ".25"};
    for (const char *in : inputs) {
        std::string general;
        const std::optional<long double> value = readTypedNumber(in, &general);
        ASSERT_TRUE(value.has_value()) << in;
        if (!general.empty()) {
            EXPECT_EQ(general, generalNumberText(*value)) << in;
        }
    }
    std::string general;
    ASSERT_TRUE(readTypedNumber("1234", &general));
    EXPECT_EQ(general, "1234");
    ASSERT_TRUE(readTypedNumber("12%", &general));
    EXPECT_EQ(general, "");
}

// readExponentNumber reads only exponent texts in general form: "1E15" and "-1.5E-20" are read,
// while "1E5", a lowercase "e", a ".0" mantissa, an explicit "+", a missing mantissa and a
// trailing space are each refused.
TEST(TypedInputTest, ExponentTextsReadBackOnlyInGeneralForm)
{
    EXPECT_EQ(readExponentNumber("1E15"), 1e15L);
    EXPECT_EQ(readExponentNumber("-1.5E-20"), -1.5e-20L);
    EXPECT_TRUE(readExponentNumber("1.23456789012346E17").has_value());
    for (const char *text : {"1E5", "1e15", "1.0E15", "1E+15", "E15", "1E15 "})
        EXPECT_FALSE(readExponentNumber(text).has_value()) << text;
}

TEST(TypedInputTest, DatesTheirFormsAndRanges)
{
    // A serial of -1 marks a text that must not read as a date.
    struct Case
    {
        const char *text;
        long long serial; // -1: not a date
    };
    // Two-digit years split at 50: "50/1/1" gives 18264, which is 1950/1/1 (25569 for 1970/1/1
    // less 7305 days for 1950 to 1969), while "49/12/31" gives 54788, in 2049. "1900/1/1" is
    // serial 2, and the day before it is refused.
    const Case cases[] = {
            {"2024/1/5", 45296}, {"2024/01/05", 45296}, {"24/1/5", 45296}, {"1/5", 45296},
            {"1900/1/1", 2}, {"1899/12/31", -1}, {"9999/12/31", 2958465}, {"50/1/1", 18264},
            {"49/12/31", 54788}, {"2024/2/29", 45351}, {"2023/2/29", -1}, {"2024/13/1", -1},
            {"2024/0/1", -1}, {"2024/1/0", -1}, {"2024/1/32", -1}, {"2024-1-5", -1},
            {"2024/1/5/1", -1}, {"124/1/5", -1}, {"2024/123/5", -1}, {"2024//5", -1},
            {" 1/5", -1}, {"1/5 ", -1}, {"12:30", -1}, {"/", -1},
    };
    for (const Case &c : cases) {
        // The second argument is the year used when the text has only month and day, so "1/5"
        // reads as 2024/1/5.
        const std::optional<long double> serial = readTypedDate(c.text, 2024);
        if (c.serial < 0) {
            EXPECT_FALSE(serial.has_value()) << c.text;
        } else {
            ASSERT_TRUE(serial.has_value()) << c.text;
            EXPECT_EQ(*serial, static_cast<long double>(c.serial)) << c.text;
        }
    }
    // Serial 0 is 1899/12/30; whole days count from there.
    EXPECT_EQ(dateSerial(1899, 12, 30), 0);
    EXPECT_EQ(dateSerial(1970, 1, 1), 25569);
}

} // namespace
} // namespace kesta::sheet
