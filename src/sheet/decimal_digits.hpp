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

// 10^n for 0 <= n <= 19 as an integer.
std::uint64_t pow10u(int n);

// Writes the decimal digits of v (no sign, "0" for zero) to buf, which holds at least 20 bytes;
// returns the number of digits.
int writeDigits(std::uint64_t v, char *buf);

} // namespace kesta::sheet::detail
