// Internal pieces of the display formats shared by number_format.cpp and date_format.cpp.
#pragma once

#include <string>
#include <string_view>

namespace kesta::sheet::detail {

// Writes value (a day serial) through a date/time format (already stripped of "[...]", "_x"
// and "*"). Returns false, leaving out's length as it was, when the value is not a date of the
// years 1-9999.
bool appendDateText(std::string_view format, long double value, std::string &out);

// "yyyy/mm/dd" of the serial's day; false outside the years 1-9999.
bool appendShortDate(long double value, std::string &out);

} // namespace kesta::sheet::detail
