// Decimal significant digits of a long double; see decimal_digits.hpp. The exact path covers
// values from about 1E-10 to 1E38 (what cells hold); anything else goes through std::to_chars,
// which is exact too but slower.
#include "sheet/decimal_digits.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

namespace kesta::sheet::detail {

namespace {

__extension__ typedef unsigned __int128 U128;

// 5^k fits 64 bits up to k = 27, which bounds the exact path.
constexpr int kMaxExactScale = 27;

constexpr std::uint64_t pow5(int k)
{
    std::uint64_t r = 1;
    for (int i = 0; i < k; ++i)
        r *= 5;
    return r;
}

// round(m x 2^be x 10^k), half up; false when the exact arithmetic does not reach.
bool scaleRound(std::uint64_t m, int be, int k, std::uint64_t &out)
{
    if (k >= 0) {
        if (k > kMaxExactScale)
            return false;
        const U128 p = static_cast<U128>(m) * pow5(k);
        const int sh = be + k;
        if (sh >= 0) {
            if (sh >= 64 || (p >> (64 - sh)) != 0)
                return false;
            out = static_cast<std::uint64_t>(p << sh);
            return true;
        }
        const int s = -sh;
        if (s >= 128) {
            out = 0; // p < 2^127, below half a unit
            return true;
        }
        U128 q = p >> s;
        const U128 rem = p & ((static_cast<U128>(1) << s) - 1);
        if (rem >= (static_cast<U128>(1) << (s - 1)))
            ++q;
        if ((q >> 64) != 0)
            return false;
        out = static_cast<std::uint64_t>(q);
        return true;
    }
    const int j = -k;
    if (j > kMaxExactScale || be < 0 || be > 63)
        return false;
    const U128 n = static_cast<U128>(m) << be;
    const U128 d = j <= 19 ? static_cast<U128>(kPow10[j])
                           : static_cast<U128>(kPow10[19]) * kPow10[j - 19];
    U128 q = n / d;
    const U128 r = n % d;
    if (2 * r >= d)
        ++q;
    if ((q >> 64) != 0)
        return false;
    out = static_cast<std::uint64_t>(q);
    return true;
}

// floor(e x log10(2)) for |e| < 20000 (78913 / 2^18 is log10(2) to 6 digits).
int floorLog10Pow2(int e)
{
    return (e * 78913) >> 18;
}

// 10^n as long double for the exponents the exact path reaches; only a guide for the
// exponent estimate (negative powers are not exact, the caller corrects by one).
constexpr int kMinPow10 = -12;
constexpr int kMaxPow10 = 48;
constexpr std::array<long double, kMaxPow10 - kMinPow10 + 1> makePow10l()
{
    std::array<long double, kMaxPow10 - kMinPow10 + 1> t {};
    for (int n = kMinPow10; n <= kMaxPow10; ++n) {
        long double v = 1;
        for (int i = 0; i < (n < 0 ? -n : n); ++i)
            v *= 10;
        t[static_cast<std::size_t>(n - kMinPow10)] = n < 0 ? 1 / v : v;
    }
    return t;
}
constexpr auto kPow10l = makePow10l();

DecimalDigits viaToChars(long double a, int precision, bool negative)
{
    DecimalDigits d;
    d.negative = negative;
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific,
            precision - 1);
    if (res.ec != std::errc())
        return d;
    const char *p = buf;
    std::uint64_t digits = 0;
    for (; p < res.ptr && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9')
            digits = digits * 10 + static_cast<std::uint64_t>(*p - '0');
    int exponent = 0;
    if (p < res.ptr) {
        ++p; // 'e'
        const bool negExp = p < res.ptr && *p == '-';
        if (p < res.ptr && (*p == '-' || *p == '+'))
            ++p;
        std::from_chars(p, res.ptr, exponent);
        if (negExp)
            exponent = -exponent;
    }
    d.digits = digits;
    d.exponent = exponent;
    return d;
}

} // namespace

DecimalDigits toDecimalDigits(long double value, int precision)
{
    DecimalDigits d;
    d.negative = std::signbit(value);
    const long double a = std::fabs(value);
    if (a == 0 || !std::isfinite(a))
        return d;
    if (precision < 1)
        precision = 1;
    if (precision > 18)
        precision = 18;

    // The x87 format: a 64-bit significand with explicit integer bit, then sign and a 15-bit
    // exponent biased by 16383. a = m x 2^be.
    unsigned char bytes[sizeof(long double)];
    std::memcpy(bytes, &a, sizeof a);
    std::uint64_t m = 0;
    std::uint16_t signExp = 0;
    std::memcpy(&m, bytes, 8);
    std::memcpy(&signExp, bytes + 8, 2);
    const int biased = signExp & 0x7FFF;
    if (biased == 0 || (m >> 63) == 0)
        return viaToChars(a, precision, d.negative); // subnormal: far outside cell values
    const int be = biased - 16383 - 63;
    const std::uint64_t lo = kPow10[precision - 1];
    const std::uint64_t hi = kPow10[precision];
    // a lies in [2^(be+63), 2^(be+64)): floor(log10(a)) is this estimate or one more; the
    // table of powers of ten settles it in the range of the exact path.
    int exponent = floorLog10Pow2(be + 63);
    if (exponent + 1 >= kMinPow10 && exponent + 1 <= kMaxPow10
            && a >= kPow10l[exponent + 1 - kMinPow10])
        ++exponent;
    for (int attempt = 0; attempt < 4; ++attempt) {
        std::uint64_t q = 0;
        if (!scaleRound(m, be, precision - 1 - exponent, q))
            break;
        if (q >= hi) {
            ++exponent;
            continue;
        }
        if (q < lo) {
            --exponent;
            continue;
        }
        d.digits = q;
        d.exponent = exponent;
        return d;
    }
    return viaToChars(a, precision, d.negative);
}

} // namespace kesta::sheet::detail
