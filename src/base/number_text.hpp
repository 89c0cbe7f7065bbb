// Number text of the core: long double to and from text through std::to_chars and
// std::from_chars, so the C locale (which QApplication sets from the environment) never matters.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kesta::base {

static_assert(__LDBL_MANT_DIG__ == 64, "KestaDsk needs the x87 80-bit long double");

// Shortest text that reads back bit-exact ("0.1", "1e+30", "-2.5").
std::string formatNumber(long double value);

// Fixed notation with exactly `decimals` digits after the point (0 <= decimals <= 30),
// correctly rounded from the binary value (an exact tie such as 2.5 goes to the even digit, so
// round the value first where spreadsheet rounding is meant); a value that rounds to zero
// loses its minus sign ("0.00", never "-0.00").
std::string formatFixed(long double value, int decimals);

// Strict parse: optional "-", digits, optional "." and digits, optional exponent. No spaces,
// no ",", no "+" sign in front, no inf or nan; values out of range are refused.
std::optional<long double> parseNumber(std::string_view text);

} // namespace kesta::base
