// Text for JSON lines: strings quoted and escaped, numbers without the locale.
#pragma once

#include <string>
#include <string_view>

namespace cli {

// text as a JSON string, quotes included. Valid UTF-8 is kept; a byte that is not part of a
// valid UTF-8 sequence becomes U+FFFD (file names are bytes, JSON text is Unicode).
std::string JsonString(std::string_view text);

// seconds with three decimals ("0.004"), whatever the locale.
std::string JsonSeconds(double seconds);

} // namespace cli
