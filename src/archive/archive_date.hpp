// Dates of members and the archive ID: day serials since 1899-12-30 in local time (TZ is
// honoured), whole seconds.
#pragma once

#include "base/clock.hpp"

#include <cstdint>
#include <ctime>
#include <optional>

namespace kesta::archive {

// The local-time day serial of a file time, whole seconds.
long double daySerialFromTime(std::time_t time);

// The file time of a stored date; nullopt when the date is 0, not finite, negative or later
// than 9999-12-31, in which case the extracted file keeps its own time.
std::optional<std::time_t> timeFromDaySerial(long double serial);

// The ArchiveID: milliseconds since 1899-12-30 00:00 of the clock's local time, modulo 2^32.
// It is only ever compared between the segments of one archive; taking it from the clock lets
// tests fix it.
std::uint32_t archiveIdFrom(const base::DateTime &now);

} // namespace kesta::archive
