// The 10-byte x87 extended format: byte layout and refused encodings.
#include "base/ext80.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

namespace kesta::base {
namespace {

// Bytes 0 to 7 hold the significand little-endian, so bit 63, the explicit integer bit, is the top
// bit of byte 7. Bytes 8 and 9 hold the 16-bit sign-and-exponent word, with the sign in the top
// bit of byte 9.
Ext80 bytesOf(std::uint64_t significand, unsigned signAndExponent)
{
    Ext80 b{};
    for (int i = 0; i < 8; ++i)
        b[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(significand >> (8 * i));
    b[8] = static_cast<std::uint8_t>(signAndExponent);
    b[9] = static_cast<std::uint8_t>(signAndExponent >> 8);
    return b;
}

// Each case is checked in both directions. The encoding must equal the listed bytes, and decoding
// those bytes then encoding again must give the same bytes, so the sign of -0.0 and the lowest
// denormal bit survive a round trip.
TEST(Ext80, EncodesTheFileLayout)
{
    struct Case
    {
        long double value;
        Ext80 bytes;
    };
    // The layout is little-endian, as bytesOf builds it. For example, 1.0 has biased exponent
    // 0x3FFF and only the integer bit set, so byte 7 is 0x80 and bytes 8 and 9 are 0xFF, 0x3F. For
    // -2.5 = -1.25 × 2, the exponent is 0x4000 with the sign bit, giving 0xC0 in byte 9, and the
    // significand 1.25 gives 0xA0 in byte 7.
    const Case cases[] = {
        {1.0L, {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F}},
        {-2.5L, {0, 0, 0, 0, 0, 0, 0, 0xA0, 0x00, 0xC0}},
        {0.0L, {}},
        {-0.0L, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80}},
        {std::numeric_limits<long double>::denorm_min(), {1, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(encodeExt80(c.value), c.bytes) << c.value;
        const auto back = decodeExt80(c.bytes.data());
        ASSERT_TRUE(back) << c.value;
        EXPECT_EQ(encodeExt80(*back), c.bytes) << c.value;
    }
}

TEST(Ext80, RefusesWhatIsNoNumberOrWhatTheX87Rejects)
{
    // Every entry has a well-formed ten-byte layout, so only the value checks inside decodeExt80
    // can refuse them, and each must come back as nullopt.
    const Ext80 refused[] = {
        bytesOf(0x8000000000000000, 0x7FFF), // +infinity
        bytesOf(0x8000000000000000, 0xFFFF), // -infinity
        bytesOf(0xC000000000000000, 0x7FFF), // quiet NaN
        bytesOf(0x0000000000000001, 0x7FFF), // pseudo-NaN
        bytesOf(0x4000000000000000, 0x3FFF), // unnormal: integer bit clear
        bytesOf(0x0000000000000000, 0x0001), // pseudo-zero
    };
    for (const Ext80 &b : refused)
        EXPECT_EQ(decodeExt80(b.data()), std::nullopt);
}

TEST(Ext80, AcceptsDenormals)
{
    EXPECT_EQ(decodeExt80(bytesOf(1, 0).data()), std::numeric_limits<long double>::denorm_min());
    // Exponent 0 with every fraction bit below the integer bit set is the largest denormal, one
    // denorm_min short of the smallest normal. The word 0x8000 sets only the sign, so the value is
    // negative.
    EXPECT_EQ(decodeExt80(bytesOf(0x7FFFFFFFFFFFFFFF, 0x8000).data()),
              -(std::numeric_limits<long double>::min()
                - std::numeric_limits<long double>::denorm_min()));
    // A pseudo-denormal (integer bit set under exponent 0) means what the x87 reads: the
    // smallest normal exponent.
    EXPECT_EQ(decodeExt80(bytesOf(0x8000000000000000, 0).data()),
              std::numeric_limits<long double>::min());
}

} // namespace
} // namespace kesta::base
