// The moment a run stamps at. With SOURCE_DATE_EPOCH set (the reproducible-builds convention: a
// count of seconds since 1970-01-01 UTC), that moment, in UTC, so that the same input gives the
// same bytes on any machine and in any time zone; otherwise the system clock in local time.
#pragma once

#include <ctime>
#include <optional>

namespace platform {

// SOURCE_DATE_EPOCH when it holds a number of seconds (digits only, at most ten thousand years);
// read from the environment at each call.
std::optional<std::time_t> SourceDateEpoch();

struct CivilTime {
    std::tm fields{};           // year, month, day, hour, minute, second
    long utcOffsetSeconds = 0;  // east of UTC
};

// Now, as the date and time fields show it (see above).
CivilTime StampingTime();

} // namespace platform
