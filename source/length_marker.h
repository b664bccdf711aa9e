// The marker in the trailer of every update of ours: /Zuruved and the length of what the update
// was appended to. The writer writes it; the finder of unfinished updates and undoing read it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace writer {

// The /Zuruved value for a file length: one letter per decimal digit.
std::string LengthMarker(long long length);
// The length a /Zuruved value names (its letters, without the parentheses); nothing when it is
// not one.
std::optional<long long> LengthFromMarker(std::string_view letters);

} // namespace writer
