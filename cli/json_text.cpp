/*
 * Writes strings and durations as JSON text. JsonString walks the bytes once: ASCII is copied or
 * escaped, and from 0x80 up Utf8Length decides whether a whole sequence is copied or a single byte
 * replaced. JsonSeconds builds its digits from an integer, so no locale can put in a decimal
 * comma.
 */
#include "cli/json_text.h"

#include <cmath>
#include <cstdint>

namespace cli {

namespace {

// The length of the valid UTF-8 sequence at text[at], or 0 when there is none.
std::size_t Utf8Length(std::string_view text, std::size_t at)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    std::size_t length = 0;
    std::uint32_t lowest = 0;
    // 0xC0 and 0xC1 could start only overlong forms, and 0xF5 upward lies beyond U+10FFFF.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        lowest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        lowest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        lowest = 0x10000;
    } else {
        return 0;
    }
    if (at + length > text.size())
        return 0;
    // Keeps the lead's payload bits: mask 0x1F for two bytes, 0x0F for three, 0x07 for four.
    std::uint32_t code = lead & (0x3F >> (length - 1));
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (byte(at + i) & 0x3F);
    }
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    // lowest catches overlong forms: E0 80 AF decodes to 0x2F, below 0x800, and gives 0.
    return code >= lowest && code <= 0x10FFFF && !surrogate ? length : 0;
}

} // namespace

std::string JsonString(std::string_view text)
{
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            const std::size_t length = Utf8Length(text, i);
            if (length == 0) {
                // Moving on by one byte lets a valid character right after a stray byte survive.
                out += "\\ufffd";
                ++i;
            } else {
                out.append(text.substr(i, length));
                i += length;
            }
            continue;
        }
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20 || c == 0x7F) {
                out += "\\u00";
                out.push_back(kHex[c >> 4]);
                out.push_back(kHex[c & 0xF]);
            } else {
                out.push_back(static_cast<char>(c));
            }
        }
        ++i;
    }
    out += '"';
    return out;
}

std::string JsonSeconds(double seconds)
{
    // NaN, infinity and negative values come out as "0.000".
    if (!std::isfinite(seconds) || seconds < 0)
        seconds = 0;
    const long long millis = std::llround(seconds * 1000);
    std::string fraction = std::to_string(millis % 1000);
    // 4 ms gives "4", padded to "004"; without the zeros it would read as 0.4.
    fraction.insert(0, 3 - fraction.size(), '0');
    return std::to_string(millis / 1000) + "." + fraction;
}

} // namespace cli
