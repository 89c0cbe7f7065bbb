// Decimal significant digits of a long double; see decimal_digits.hpp. The exact path covers
// values from about 1E-10 to 1E38 (what cells hold); anything else goes through std::to_chars,
// which is exact too but slower.
#include "sheet/decimal_digits.hpp"

#include <charconv>
#include <cmath>

namespace kesta::sheet::detail {

namespace {

__extension__ typedef unsigned __int128 U128;

constexpr std::uint64_t kPow10[20] = {1ULL,
        10ULL,
        100ULL,
        1000ULL,
        10000ULL,
        100000ULL,
        1000000ULL,
        10000000ULL,
        100000000ULL,
        1000000000ULL,
        10000000000ULL,
        100000000000ULL,
        1000000000000ULL,
        10000000000000ULL,
        100000000000000ULL,
        1000000000000000ULL,
        10000000000000000ULL,
        100000000000000000ULL,
        1000000000000000000ULL,
        10000000000000000000ULL};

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

std::uint64_t pow10u(int n)
{
    return kPow10[n < 0 ? 0 : (n > 19 ? 19 : n)];
}

int writeDigits(std::uint64_t v, char *buf)
{
    char tmp[20];
    int n = 0;
    do {
        tmp[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0);
    for (int i = 0; i < n; ++i)
        buf[i] = tmp[n - 1 - i];
    return n;
}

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

    int e2 = 0;
    const long double fr = std::frexp(a, &e2); // a = fr x 2^e2, 0.5 <= fr < 1
    const auto m = static_cast<std::uint64_t>(std::ldexp(fr, 64));
    const int be = e2 - 64;
    const std::uint64_t lo = kPow10[precision - 1];
    const std::uint64_t hi = kPow10[precision];
    // floor(log10(a)) is this estimate or one more.
    int exponent = static_cast<int>(std::floor((e2 - 1) * 0.30102999566398119521L));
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
