// Rounding of stored numbers and the general number text. A rounding code is signed
// digits x 10 + method (1 ROUND, 2 ROUNDUP, 3 ROUNDDOWN, 0 none): 21 rounds to two decimals,
// -21 to hundreds, 3 truncates to an integer. The general number text is the text every number
// takes when it becomes text (typed numbers, files, formula code), so it must never change.
#pragma once

#include <string>

namespace kesta::sheet {

enum class RoundMode : int {
    None = 0,
    Round = 1, // half away from zero
    RoundUp = 2, // away from zero
    RoundDown = 3, // toward zero
};

// Rounds value to `digits` decimals (negative: tens, hundreds, ...). The scaled value is first
// cut to 15 significant digits so that representation noise does not decide (1.005 -> 1.01);
// from 1E14 on, where those 15 digits hold no decimals, it is rounded directly so whole numbers
// stay whole. Non-finite values and RoundMode::None come back unchanged.
long double roundDigits(long double value, int digits, RoundMode mode);

// Applies a rounding code; 0 and codes whose method is not 1-3 leave the value unchanged.
long double roundValue(long double value, int roundCode);

// Digits and method of a code: digits = code / 10 (toward zero), method = |code| % 10.
int roundCodeDigits(int roundCode);
RoundMode roundCodeMode(int roundCode);

// At most 15 significant digits, no trailing zeros, "." as decimal point: "1234.5",
// "0.000015", "-0.25". Exponent form from 1E15 up and below 1E-18: "1E15", "-1.5E-20",
// "1.23456789012346E17". Minus zero is "0"; non-finite values give "INF", "-INF", "NAN".
std::string generalNumberText(long double value);

// The same text appended to out (for callers that reuse a buffer).
void appendGeneralNumberText(long double value, std::string &out);

} // namespace kesta::sheet
