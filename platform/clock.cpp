#include "platform/clock.h"

#include <cstdlib>
#include <string_view>

namespace platform {

std::optional<std::time_t> SourceDateEpoch()
{
    const char *text = std::getenv("SOURCE_DATE_EPOCH");
    if (!text)
        return std::nullopt;
    const std::string_view digits(text);
    // Up to twelve digits: beyond the year 9999 no date field can show it anyway.
    if (digits.empty() || digits.size() > 12)
        return std::nullopt;
    long long seconds = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
        seconds = seconds * 10 + (c - '0');
    }
    if (seconds > 253402300799LL) // 9999-12-31 23:59:59 UTC
        return std::nullopt;
    return static_cast<std::time_t>(seconds);
}

CivilTime StampingTime()
{
    CivilTime time;
    if (const auto epoch = SourceDateEpoch()) {
        gmtime_r(&*epoch, &time.fields);
        time.utcOffsetSeconds = 0;
        return time;
    }
    const std::time_t now = std::time(nullptr);
    localtime_r(&now, &time.fields);
    time.utcOffsetSeconds = time.fields.tm_gmtoff;
    return time;
}

} // namespace platform
