// Number text: shortest round trip, fixed notation and the strict parser, under a C locale
// whose decimal separator is ",".
#include "base/number_text.hpp"

#include "base/ext80.hpp"

#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>

#include <clocale>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace kesta::base {
namespace {

// Runs each test with LC_ALL de_DE.UTF-8, where printf would write "1,5".
class GermanLocale : public ::testing::Test
{
protected:
    // Skips rather than fails when the locale is missing. TearDown puts LC_ALL back to "C" so
    // later tests do not run under the comma locale.
    void SetUp() override
    {
        if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
            GTEST_SKIP() << "locale de_DE.UTF-8 is not installed (scripts/setup.sh makes it)";
    }
    void TearDown() override { std::setlocale(LC_ALL, "C"); }
};

// Same byte layout as the ext80 tests. The result is dereferenced unchecked, so callers must pass
// an encoding that decodeExt80 accepts.
long double fromBits(std::uint64_t significand, unsigned signAndExponent)
{
    std::uint8_t b[10];
    std::memcpy(b, &significand, 8);
    b[8] = static_cast<std::uint8_t>(signAndExponent);
    b[9] = static_cast<std::uint8_t>(signAndExponent >> 8);
    return *decodeExt80(b);
}

// Compares the ten encoded bytes rather than the values, so the sign of zero and every low
// significand bit must survive format then parse.
void expectRoundTrip(long double v)
{
    const std::string text = formatNumber(v);
    const auto back = parseNumber(text);
    ASSERT_TRUE(back) << text;
    EXPECT_EQ(encodeExt80(*back), encodeExt80(v)) << text;
}

TEST_F(GermanLocale, RandomFiniteValuesRoundTripBitExact)
{
    std::mt19937_64 random(20240229);
    for (int i = 0; i < 100000; ++i) {
        const std::uint64_t bits = random();
        // % 0xFFFF keeps the word within 0 to 0xFFFE. Exponent 0x7FFF, meaning infinity or NaN, is
        // skipped below.
        const unsigned signAndExponent = static_cast<unsigned>(random()) % 0xFFFF;
        const unsigned exponent = signAndExponent & 0x7FFF;
        if (exponent == 0x7FFF)
            continue; // not finite
        // Normal numbers carry the integer bit, denormals do not.
        const std::uint64_t significand =
                exponent == 0 ? bits & ~(1ull << 63) : bits | (1ull << 63);
        expectRoundTrip(fromBits(significand, signAndExponent));
        // Stops at the first failure instead of reporting up to 100000 of them.
        if (HasFailure())
            return;
    }
}

TEST_F(GermanLocale, EdgeValuesRoundTrip)
{
    using L = std::numeric_limits<long double>;
    for (long double v : {0.0L, -0.0L, 0.1L, 1.0L / 3, L::min(), L::denorm_min(), -L::denorm_min(),
                          L::min() - L::denorm_min(), L::max(), -L::max(), L::epsilon()})
        expectRoundTrip(v);
}

TEST_F(GermanLocale, DecimalPointStaysAPoint)
{
    // Under the comma locale, output still uses '.', and a ',' makes parsing fail.
    EXPECT_EQ(formatNumber(1.5L), "1.5");
    EXPECT_EQ(formatFixed(1.5L, 2), "1.50");
    EXPECT_EQ(parseNumber("1.5"), 1.5L);
    EXPECT_EQ(parseNumber("1,5"), std::nullopt);
}

TEST(NumberText, FormatsShortest)
{
    struct Case
    {
        long double value;
        const char *text;
    };
    const Case cases[] = {
        {0.1L, "0.1"}, {1e30L, "1e+30"}, {-2.5L, "-2.5"}, {100.0L, "100"},
        {0.0L, "0"}, {-0.0L, "-0"}, {1.0L / 4096, "0.000244140625"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(formatNumber(c.value), c.text);
}

TEST(NumberText, FormatsFixed)
{
    struct Case
    {
        long double value;
        int decimals;
        const char *text;
    };
    const Case cases[] = {
        {0.53L * 100, 2, "53.00"},
        {1234.5678L, 0, "1235"},
        {-1234.5678L, 3, "-1234.568"},
        {-0.001L, 2, "0.00"}, // rounds to zero: no sign
        {-0.0L, 0, "0"},
        {1e20L, 1, "100000000000000000000.0"},
        {0.1L, 25, "0.1000000000000000000013553"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(formatFixed(c.value, c.decimals), c.text) << c.text;
    // The largest long double has 4933 digits before the point, so with the point and 30 decimals
    // the text is 4933 + 31 characters.
    EXPECT_EQ(formatFixed(std::numeric_limits<long double>::max(), 30).size(), 4933u + 31);
}

TEST(NumberText, ParsesOnlyPlainNumbers)
{
    struct Accepted
    {
        const char *text;
        long double value;
    };
    const Accepted accepted[] = {
        {"0", 0.0L}, {"42", 42.0L}, {"-2.5", -2.5L}, {"1e+30", 1e30L}, {"1E5", 1e5L},
        {"2.5e-3", 2.5e-3L}, {".5", 0.5L}, {"5.", 5.0L}, {"0.1", 0.1L}, {"007", 7.0L},
    };
    for (const Accepted &a : accepted)
        EXPECT_EQ(parseNumber(a.text), a.value) << a.text;

    // Refused are empty text, lone signs and points, ',' as separator, surrounding spaces, a
    // leading '+', hex, exponents too large in either direction, infinity and NaN spellings, and
    // non-ASCII bytes.
    const char *refused[] = {"", "-", "1,5", " 1", "1 ", "+1", "--1", ".", "1e", "1e+",
                             "1e99999", "-1e99999", "1e-99999", "inf", "-inf", "nan",
                             "infinity", "0x10", "1.5.2", "\xEF\xBC\x91"};
    for (const char *text : refused)
        EXPECT_EQ(parseNumber(text), std::nullopt) << '"' << text << '"';
}

TEST(NumberText, ShortDecimalsParseAsFromChars)
{
    std::uint64_t seed = 88172645463325252ULL;
    // Xorshift with shifts 13, 7 and 17 from a fixed seed, so every run tests the same texts.
    auto next = [&seed] {
        seed ^= seed << 13;
        seed ^= seed >> 7;
        seed ^= seed << 17;
        return seed;
    };
    for (int n = 0; n < 20000; ++n) {
        const int digits = 1 + static_cast<int>(next() % 18);
        std::string text = next() % 3 == 0 ? "-" : "";
        std::string body;
        for (int d = 0; d < digits; ++d)
            body += static_cast<char>('0' + next() % 10);
        // The point ranges from 0 to digits. When it equals digits no point is inserted, and 0
        // gives a leading '.', so digits 3 with point 0 turns "123" into ".123".
        const int point = static_cast<int>(next() % (digits + 1));
        if (point < digits)
            body.insert(static_cast<std::size_t>(point), ".");
        text += body;
        // The short path must give what a correctly rounded conversion gives.
        const std::optional<long double> parsed = parseNumber(text);
        long double reference = 0;
        const auto result = std::from_chars(text.data(), text.data() + text.size(), reference);
        ASSERT_EQ(result.ec, std::errc()) << text;
        ASSERT_TRUE(parsed.has_value()) << text;
        // Compares the ten value bytes of the long double, so the parse must be bit-identical to
        // from_chars, not just equal.
        ASSERT_EQ(std::memcmp(&*parsed, &reference, 10), 0) << text;
    }
    EXPECT_EQ(parseNumber("1234567890123456789"), 1234567890123456789.0L); // 19 digits
    EXPECT_EQ(parseNumber("0.1"), 0.1L);
    EXPECT_FALSE(parseNumber("1.2.3").has_value());
    EXPECT_FALSE(parseNumber(".").has_value());
    EXPECT_FALSE(parseNumber("-.").has_value());
}

TEST(NumberText, NegativeZeroAndDenormalsParse)
{
    const auto negativeZero = parseNumber("-0");
    ASSERT_TRUE(negativeZero);
    EXPECT_TRUE(std::signbit(*negativeZero));
    // 1e-4940 lies between denorm_min and min, so it must parse to a nonzero denormal, neither
    // zero nor a refusal.
    const auto tiny = parseNumber("1e-4940");
    ASSERT_TRUE(tiny);
    EXPECT_GT(*tiny, 0.0L);
    EXPECT_LT(*tiny, std::numeric_limits<long double>::min());
}

} // namespace
} // namespace kesta::base
