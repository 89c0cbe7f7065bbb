// The 10-byte x87 extended format of files: 64-bit significand with explicit integer bit,
// then 15-bit exponent (bias 16383) and sign, little-endian.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace kesta::base {

using Ext80 = std::array<std::uint8_t, 10>;

Ext80 encodeExt80(long double value);

// nullopt for NaN, infinities and encodings the x87 rejects (a clear integer bit under a
// non-zero exponent: pseudo-normals, unnormals).
std::optional<long double> decodeExt80(const std::uint8_t *bytes);

} // namespace kesta::base
