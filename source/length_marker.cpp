/*
 * Writes a file length as letters in parentheses and reads such letters back; both directions
 * index one table, so its order must not change.
 */
#include "source/length_marker.h"

#include <cstring>

namespace writer {

namespace {

// One lower-case letter per decimal digit of the original length.
constexpr char kDigitLetters[] = "hmdqzkxbwr";

} // namespace

std::string LengthMarker(long long length)
{
    std::string digits = std::to_string(length < 0 ? 0 : length);
    std::string marker = "(";
    for (char d : digits)
        marker.push_back(kDigitLetters[d - '0']);
    marker.push_back(')');
    return marker;
}

std::optional<long long> LengthFromMarker(std::string_view letters)
{
    // Eighteen digits stay below 10^18, so the sum cannot overflow.
    constexpr std::size_t kMostDigits = 18;
    if (letters.empty() || letters.size() > kMostDigits)
        return std::nullopt;
    long long length = 0;
    for (char letter : letters) {
        const char *digit = std::strchr(kDigitLetters, letter);
        // strchr also matches the table's terminating zero, which would otherwise pass as a digit
        // worth 10.
        if (letter == '\0' || !digit)
            return std::nullopt;
        length = length * 10 + (digit - kDigitLetters);
    }
    return length;
}

} // namespace writer
