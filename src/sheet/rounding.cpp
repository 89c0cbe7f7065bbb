// Rounding rule and general number text; see rounding.hpp.
#include "sheet/rounding.hpp"

#include "sheet/decimal_digits.hpp"

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace kesta::sheet {

namespace {

constexpr int kGeneralDigits = 15;

// 10^n as long double; exact up to 10^27.
long double pow10l(int n)
{
    long double r = 1;
    long double base = 10;
    for (int e = n; e > 0; e >>= 1) {
        if (e & 1)
            r *= base;
        base *= base;
    }
    return r;
}

// y >= 0 rounded to an integer by mode.
long double roundDirect(long double y, RoundMode mode)
{
    switch (mode) {
    case RoundMode::Round:
        return std::round(y); // halves away from zero
    case RoundMode::RoundUp:
        return std::ceil(y);
    case RoundMode::RoundDown:
        return std::trunc(y);
    case RoundMode::None:
        break;
    }
    return y;
}

// y >= 0 rounded to an integer by mode after cutting it to 15 significant digits.
long double roundViaDigits(long double y, RoundMode mode)
{
    const detail::DecimalDigits d = detail::toDecimalDigits(y, kGeneralDigits);
    if (d.digits == 0)
        return 0;
    if (d.exponent >= kGeneralDigits - 1)
        return roundDirect(y, mode); // the 15 digits reach no decimals: y >= 1E14
    // The 15 digits are d.digits x 10^(exponent - 14): split at the decimal point.
    std::uint64_t whole = 0;
    std::uint64_t frac = d.digits;
    std::uint64_t unit = 1; // 10^(number of decimals)
    if (d.exponent >= 0) {
        unit = detail::pow10u(kGeneralDigits - 1 - d.exponent);
        whole = d.digits / unit;
        frac = d.digits % unit;
    } else if (d.exponent >= -4) {
        unit = detail::pow10u(kGeneralDigits - 1 - d.exponent);
    } else {
        // Far below one: the value only decides between 0 and 1.
        unit = 0;
    }
    std::uint64_t result = whole;
    if (frac != 0) {
        switch (mode) {
        case RoundMode::Round:
            if (unit != 0 && frac >= unit - frac)
                ++result;
            break;
        case RoundMode::RoundUp:
            ++result;
            break;
        case RoundMode::RoundDown:
        case RoundMode::None:
            break;
        }
    }
    return static_cast<long double>(result);
}

} // namespace

int roundCodeDigits(int roundCode)
{
    return roundCode / 10;
}

RoundMode roundCodeMode(int roundCode)
{
    switch (std::abs(roundCode) % 10) {
    case 1:
        return RoundMode::Round;
    case 2:
        return RoundMode::RoundUp;
    case 3:
        return RoundMode::RoundDown;
    default:
        return RoundMode::None;
    }
}

long double roundDigits(long double value, int digits, RoundMode mode)
{
    if (mode == RoundMode::None || !std::isfinite(value) || value == 0)
        return value;
    // Beyond 4900 decimals nothing of a long double is left to round; far to the left of the
    // point everything rounds to zero (or, rounding up, past the largest value: keep it).
    constexpr int kMaxDigits = 4900;
    if (digits > kMaxDigits)
        return value;
    if (digits < -kMaxDigits)
        return mode == RoundMode::RoundUp ? value : 0.0L * value;
    const long double scale = pow10l(std::abs(digits));
    const long double a = std::fabs(value);
    const long double y = digits >= 0 ? a * scale : a / scale;
    if (!std::isfinite(y) || !std::isfinite(scale))
        return value;
    const long double r = roundViaDigits(y, mode);
    long double result = digits >= 0 ? r / scale : r * scale;
    if (!std::isfinite(result))
        return value;
    return std::signbit(value) ? -result : result;
}

long double roundValue(long double value, int roundCode)
{
    return roundDigits(value, roundCodeDigits(roundCode), roundCodeMode(roundCode));
}

void appendGeneralNumberText(long double value, std::string &out)
{
    if (std::isnan(value)) {
        out += "NAN";
        return;
    }
    if (std::isinf(value)) {
        out += value < 0 ? "-INF" : "INF";
        return;
    }
    const detail::DecimalDigits d = detail::toDecimalDigits(value, kGeneralDigits);
    if (d.digits == 0) {
        out += '0';
        return;
    }
    char digits[20];
    int n = detail::writeDigits(d.digits, digits);
    while (n > 1 && digits[n - 1] == '0')
        --n;
    if (d.negative)
        out += '-';
    const int e = d.exponent;
    if (e >= kGeneralDigits || e < -18) {
        out += digits[0];
        if (n > 1) {
            out += '.';
            out.append(digits + 1, static_cast<std::size_t>(n - 1));
        }
        out += 'E';
        char exp[20];
        const int en = detail::writeDigits(static_cast<std::uint64_t>(std::abs(e)), exp);
        if (e < 0)
            out += '-';
        out.append(exp, static_cast<std::size_t>(en));
        return;
    }
    if (e >= 0) {
        const int intDigits = e + 1;
        if (n <= intDigits) {
            out.append(digits, static_cast<std::size_t>(n));
            out.append(static_cast<std::size_t>(intDigits - n), '0');
        } else {
            out.append(digits, static_cast<std::size_t>(intDigits));
            out += '.';
            out.append(digits + intDigits, static_cast<std::size_t>(n - intDigits));
        }
        return;
    }
    out += "0.";
    out.append(static_cast<std::size_t>(-e - 1), '0');
    out.append(digits, static_cast<std::size_t>(n));
}

std::string generalNumberText(long double value)
{
    std::string out;
    appendGeneralNumberText(value, out);
    return out;
}

} // namespace kesta::sheet
