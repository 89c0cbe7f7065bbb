// The x87 80-bit extended format as file bytes. On x86-64 a long double holds exactly these
// ten bytes (followed by padding), so encoding is a copy; decoding checks what the x87 would
// refuse or what is not a number.
#include "base/ext80.hpp"

#include <cstring>

namespace kesta::base {

static_assert(sizeof(long double) >= 10 && __LDBL_MANT_DIG__ == 64,
              "the x87 80-bit long double is needed");

Ext80 encodeExt80(long double value)
{
    Ext80 bytes;
    std::memcpy(bytes.data(), &value, bytes.size());
    return bytes;
}

std::optional<long double> decodeExt80(const std::uint8_t *bytes)
{
    std::uint64_t significand = 0;
    for (int i = 7; i >= 0; --i)
        significand = (significand << 8) | bytes[i];
    const unsigned exponent = (static_cast<unsigned>(bytes[9] & 0x7F) << 8) | bytes[8];
    const bool integerBit = (significand >> 63) != 0;

    if (exponent == 0x7FFF)
        return std::nullopt; // infinities and NaNs
    if (exponent != 0 && !integerBit)
        return std::nullopt; // unnormals and pseudo-zeros
    std::uint8_t canonical[sizeof(long double)] = {};
    std::memcpy(canonical, bytes, 10);
    if (exponent == 0 && integerBit) {
        // A pseudo-denormal: the same value as exponent 1 with this significand, which is how
        // the x87 reads it; stored in that canonical form.
        canonical[8] = 1;
    }
    long double value;
    std::memcpy(&value, canonical, sizeof value);
    return value;
}

} // namespace kesta::base
