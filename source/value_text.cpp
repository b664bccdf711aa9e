/*
 * Scales a real to a whole number of its last decimal place and writes that number's digits
 * itself, which keeps the locale out; FormatSourceReal trims the result of FormatFixed. HexString
 * stands apart and works on raw bytes.
 */
#include "source/value_text.h"

#include <cmath>

namespace writer {

namespace {

const char kUpperHex[] = "0123456789ABCDEF";
const char kLowerHex[] = "0123456789abcdef";

} // namespace

std::string FormatFixed(double x, int digits)
{
    if (!std::isfinite(x))
        x = 0;
    if (digits < 0)
        digits = 0;
    if (digits > 12)
        digits = 12;
    std::string out;
    bool negative = x < 0;
    if (negative)
        x = -x;
    double scale = std::pow(10.0, digits);
    // Rounds half away from zero, the sign having been taken off: -1.25 with 1 digit gives 13,
    // written as "-1.3".
    double scaled = std::floor(x * scale + 0.5);
    // Keeps the value inside the range of unsigned long long, beyond which the cast would be
    // undefined.
    if (scaled > 9.0e18)
        scaled = 9.0e18;
    auto value = static_cast<unsigned long long>(scaled);
    auto pow10 = static_cast<unsigned long long>(scale);
    unsigned long long whole = value / pow10;
    unsigned long long fraction = value % pow10;
    // A negative value that rounds to zero loses its sign: -0.001 with 2 digits is "0.00".
    if (negative && value != 0)
        out.push_back('-');
    out += std::to_string(whole);
    if (digits > 0) {
        std::string decimals(static_cast<size_t>(digits), '0');
        for (int k = digits - 1; k >= 0; --k) {
            decimals[static_cast<size_t>(k)] = static_cast<char>('0' + fraction % 10);
            fraction /= 10;
        }
        out.push_back('.');
        out += decimals;
    }
    return out;
}

std::string FormatSourceReal(double x)
{
    std::string out = FormatFixed(x, 12);
    // FormatFixed always gives 12 decimals: trim zeros but keep one digit.
    size_t dot = out.find('.');
    if (dot != std::string::npos) {
        while (out.size() > dot + 2 && out.back() == '0')
            out.pop_back();
    }
    if (out == "-0.0")
        out = "0.0";
    return out;
}

std::string HexString(std::string_view bytes, bool upperCase)
{
    const char *hex = upperCase ? kUpperHex : kLowerHex;
    std::string out;
    out.reserve(bytes.size() * 2);
    // Unsigned, so that bytes above 127 do not give a negative index after the shift.
    for (unsigned char c : bytes) {
        out.push_back(hex[c >> 4]);
        out.push_back(hex[c & 15]);
    }
    return out;
}

} // namespace writer
