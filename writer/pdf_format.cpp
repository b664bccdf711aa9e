/*
 * Turns numbers, names and strings into the text a PDF holds, building each result byte by byte
 * without printf, so the locale cannot change the decimal point. Both name functions share one
 * escaping loop and differ in which bytes pass unescaped and in the case of the hex digits. No
 * state is kept between calls.
 */
#include "writer/pdf_format.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace writer {

namespace {

const char kUpperHex[] = "0123456789ABCDEF";
const char kLowerHex[] = "0123456789abcdef";

// Digits come out lowest first, so they are buffered and then appended in reverse; 24 places hold
// the 20 digits of the largest 64-bit value.
void AppendUnsigned(std::string &out, unsigned long long value)
{
    char digits[24];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (n > 0)
        out.push_back(digits[--n]);
}

void AppendEscapedName(std::string &out, std::string_view name, bool sourceRules)
{
    for (unsigned char c : name) {
        // The range test has to come before strchr, which would also find the NUL ending its list
        // and let a zero byte through unescaped.
        bool plain;
        if (sourceRules)
            plain = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        else
            plain = c >= 33 && c <= 126 && !std::strchr("()<>[]{}/%#", c);
        if (plain) {
            out.push_back(static_cast<char>(c));
        } else {
            const char *hex = sourceRules ? kLowerHex : kUpperHex;
            out.push_back('#');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
}

} // namespace

std::string FormatReal(double x, int digits)
{
    // NaN and infinity have no PDF notation, so they become 0 too.
    if (!std::isfinite(x) || std::fabs(x) < 0.000015)
        return "0";
    if (digits < 0)
        digits = 0;
    if (digits > 9)
        digits = 9;
    std::string out;
    bool negative = x < 0;
    if (negative)
        x = -x;
    if (x >= 32768) {
        if (negative)
            out.push_back('-');
        double rounded = std::floor(x + 0.5);
        if (rounded > 9.2e18) // beyond any integer we can print; clamp
            rounded = 9.2e18;
        AppendUnsigned(out, static_cast<unsigned long long>(rounded));
        return out;
    }
    double whole = std::floor(x);
    double fraction = x - whole;
    unsigned long long scale = 1;
    for (int i = 0; i < digits; ++i)
        scale *= 10;
    auto i = static_cast<unsigned long long>(whole);
    auto m = static_cast<unsigned long long>(std::floor(fraction * static_cast<double>(scale) + 0.5));
    // Rounding can fill the decimals completely: 1.99996 with 4 digits gives m = 10000, which
    // equals scale and carries into the whole part as 2.
    if (m >= scale) {
        i += 1;
        m = 0;
    }
    // Tested after rounding and before the sign is written, so -0.00004 with 4 digits gives 0 and
    // not -0.
    if (i == 0 && m == 0)
        return "0";
    if (negative)
        out.push_back('-');
    AppendUnsigned(out, i);
    if (m > 0) {
        // Leading zeros must be kept: 1.05 with 4 digits has m = 500, padded to 0500 and then
        // trimmed to 05.
        std::string decimals(static_cast<size_t>(digits), '0');
        for (int k = digits - 1; k >= 0; --k) {
            decimals[static_cast<size_t>(k)] = static_cast<char>('0' + m % 10);
            m /= 10;
        }
        while (!decimals.empty() && decimals.back() == '0')
            decimals.pop_back();
        out.push_back('.');
        out += decimals;
    }
    return out;
}

std::string EscapeWriterName(std::string_view name)
{
    std::string out;
    out.reserve(name.size());
    AppendEscapedName(out, name, false);
    return out;
}

std::string EscapeSourceName(std::string_view name)
{
    std::string out;
    out.reserve(name.size());
    AppendEscapedName(out, name, true);
    return out;
}

std::string WriterLiteralString(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size() + 2);
    out.push_back('(');
    for (char c : bytes) {
        switch (c) {
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '(': case ')': case '\\':
            out.push_back('\\');
            out.push_back(c);
            break;
        default: out.push_back(c);
        }
    }
    out.push_back(')');
    return out;
}

std::string SourceLiteralString(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size() + 2);
    out.push_back('(');
    for (char c : bytes) {
        if (c == '(' || c == ')' || c == '\\')
            out.push_back('\\');
        out.push_back(c);
    }
    out.push_back(')');
    return out;
}

std::size_t WriterTextLength(std::string_view text)
{
    if (text.size() >= 2 && static_cast<unsigned char>(text[0]) == 0xFE && static_cast<unsigned char>(text[1]) == 0xFF) {
        // Stepping by whole code units keeps 01 00 00 41 from ending the text, although two zero
        // bytes meet in its middle.
        for (size_t i = 2; i + 1 < text.size(); i += 2) {
            if (text[i] == 0 && text[i + 1] == 0)
                return i;
        }
        // An odd last byte is half a code unit and is left out.
        return text.size() - (text.size() % 2);
    }
    size_t nul = text.find('\0');
    return nul == std::string_view::npos ? text.size() : nul;
}

} // namespace writer
