// Decimal significant digits of a long double, correctly rounded half away from zero on the
// exact binary value. The common ranges use 128-bit integer arithmetic (no allocation, no
// locale); the rounding rule, the general number text and the display formats build on it.
#pragma once

#include <cstdint>

namespace kesta::sheet::detail {

struct DecimalDigits
{
    // Exactly `precision` digits (10^(p-1) <= digits < 10^p), or 0 for a zero value.
    std::uint64_t digits = 0;
    // Decimal exponent of the first digit: |value| ~ d.ddd x 10^exponent.
    int exponent = 0;
    bool negative = false;
};

// The first `precision` (1..18) significant digits of a finite value. Ties (only possible when
// the binary value is exactly halfway) round away from zero.
DecimalDigits toDecimalDigits(long double value, int precision);

inline constexpr std::uint64_t kPow10[20] = {1ULL, 10ULL, 100ULL, 1000ULL, 10000ULL, 100000ULL,
        1000000ULL, 10000000ULL, 100000000ULL, 1000000000ULL, 10000000000ULL, 100000000000ULL,
        1000000000000ULL, 10000000000000ULL, 100000000000000ULL, 1000000000000000ULL,
        10000000000000000ULL, 100000000000000000ULL, 1000000000000000000ULL,
        10000000000000000000ULL};

// 10^n for 0 <= n <= 19 as an integer (clamped outside).
inline std::uint64_t pow10u(int n)
{
    return kPow10[n < 0 ? 0 : (n > 19 ? 19 : n)];
}

// Number of decimal digits of v (1 for zero).
inline int digitCount(std::uint64_t v)
{
    int n = 1;
    while (n < 20 && v >= kPow10[n])
        ++n;
    return n;
}

// Writes the decimal digits of v (no sign, "0" for zero) to buf, which holds at least 20 bytes;
// returns the number of digits.
inline int writeDigits(std::uint64_t v, char *buf)
{
    const int n = digitCount(v);
    for (int i = n - 1; i >= 0; --i) {
        buf[i] = static_cast<char>('0' + v % 10);
        v /= 10;
    }
    return n;
}

} // namespace kesta::sheet::detail
