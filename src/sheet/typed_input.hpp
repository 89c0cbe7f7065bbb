// How typed text reads as a number, a logical or a date. Pure functions over CP932 text; the
// sheet's setCellText decides the order in which they are tried.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kesta::sheet {

// The number syntax of typed input: spaces around are ignored, a final "%" divides by 100,
// spaces, "$" and "\" before the first number character are skipped, and the number
// characters are 0-9 "," "-" "." and their full-width forms. "-" only first; "," groups of
// three digits; one ".". Anything else is not a number. When the typed digits already are the
// general number text of the value ("1234", "-0.5", not "1,234.50" or "12%"), they are written
// to *generalText, which saves the caller writing that text again; otherwise it is emptied.
std::optional<long double> readTypedNumber(std::string_view text,
                                           std::string *generalText = nullptr);

// A text in the exponent form the general number text writes ("1E15", "-1.5E-20"): read back
// as a number so that big and tiny numbers survive being saved and re-entered as text.
std::optional<long double> readExponentNumber(std::string_view text);

// "TRUE" or "FALSE" in any letter case.
std::optional<bool> readTypedLogical(std::string_view text);

// Typed dates: yyyy/m/d (years 1900-9999), yy/m/d (1950-2049) and m/d (in currentYear), with
// "/" only and a day that exists. Returns the day serial (days since 1899-12-30).
std::optional<long double> readTypedDate(std::string_view text, int currentYear);

// Day serial of a calendar date (no range check).
long long dateSerial(int year, int month, int day);

} // namespace kesta::sheet
