/*
 * Replaces the backslash tokens of a stamp text with values of the page being stamped.
 * DynamicContextOf collects these values from the writer and the clock, and ExpandDynamicText then
 * walks the text once, copying plain characters and replacing tokens, so inserted text is not
 * scanned for tokens again. Bates tokens have a parser of their own, which FindBatesToken shares,
 * so searching and expanding agree on what a valid token is. Most malformed or unknown tokens stay
 * in the text as written.
 */
#include "compose/dynamic_text.h"

#include "compose/text_shaper.h"

#include "platform/clock.h"
#include "platform/text_encoding.h"
#include "writer/page_canvas.h"
#include "writer/writer.h"

#include <cstdio>

namespace compose {

namespace {

// Growth allowed beyond the length of the text itself: a text of 100 bytes may expand to 10340
// bytes.
constexpr std::size_t kExpansionRoom = 10240;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads the decimal digits at `pos`; 0 when there are none.
long long ReadDigits(std::string_view text, std::size_t &pos)
{
    long long value = 0;
    while (pos < text.size() && IsDigit(text[pos])) {
        // Digits are added only while the value is below 10^11, so it has at most 12 digits and
        // cannot overflow. Further digits are still stepped over, so that the caller resumes after
        // the whole number: 1234567890123 reads as 123456789012.
        if (value < 100000000000LL)
            value = value * 10 + (text[pos] - '0');
        ++pos;
    }
    return value;
}

// The width counts digits only and the sign comes on top: -5 at width 3 gives "-005". A longer
// number is not cut: 1234 at width 3 stays "1234".
std::string Padded(long long value, int width)
{
    std::string digits = std::to_string(value < 0 ? -value : value);
    if (static_cast<int>(digits.size()) < width)
        digits.insert(0, static_cast<std::size_t>(width) - digits.size(), '0');
    return value < 0 ? "-" + digits : digits;
}

// A Bates number has at most this many digits (and so has its step); ReadDigits reads no more.
constexpr int kBatesMostDigits = 12;
// The longest bracket content of a Bates token.
constexpr std::size_t kBatesMostContent = 64;

// Where the bracket content of "\N[" starting at `start` ends (its "]"); npos when it does not.
std::size_t BatesContentEnd(std::string_view text, std::size_t start)
{
    // Up to 64 characters may stand before the "]". Another "[", a line break or a backslash ends
    // the search, so an unclosed token cannot swallow a token that follows it.
    for (std::size_t end = start; end < text.size() && end - start <= kBatesMostContent; ++end) {
        const char c = text[end];
        if (c == ']')
            return end;
        if (c == '[' || c == '\n' || c == '\r' || c == '\\')
            return std::string_view::npos;
    }
    return std::string_view::npos;
}

// The bytes that stop the scan of "\b" and "\B" content. Only "]" completes such a token; after
// the others the caller treats the content as plain text.
bool EndsBracketContent(char c)
{
    switch (c) {
    case '\0': case ' ': case '\t': case '\n': case '\f': case '\r':
    case '/': case '<': case '>': case '[': case ']':
        return true;
    default:
        return false;
    }
}

// An information value as UTF-8: UTF-16 is converted, other text read as Windows-1252 (close to
// the PDFDocEncoding it is written in).
std::optional<std::string> InfoText(const writer::Writer *w, writer::InfoSlot slot)
{
    const auto &value = writer::Info(w).slots[static_cast<std::size_t>(slot)];
    if (!value)
        return std::nullopt;
    // The text ends at the first NUL. Without one, find gives npos and substr keeps the whole
    // value.
    if (!value->IsUtf16())
        return platform::Utf8FromWindows1252(value->bytes.substr(0, value->bytes.find('\0')));
    std::string utf8;
    const std::string &bytes = value->bytes;
    // Starts after the two bytes of the byte order mark and reads big-endian pairs; an odd last
    // byte is ignored.
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
        unsigned unit = (static_cast<unsigned char>(bytes[i]) << 8) | static_cast<unsigned char>(bytes[i + 1]);
        unsigned code = unit;
        if (unit >= 0xD800 && unit < 0xDC00 && i + 3 < bytes.size()) {
            unsigned low = (static_cast<unsigned char>(bytes[i + 2]) << 8) | static_cast<unsigned char>(bytes[i + 3]);
            if (low >= 0xDC00 && low < 0xE000) {
                // A surrogate pair makes one character: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
                // 0x1F600. The extra step over the low half keeps it from being read again as an
                // unpaired one.
                code = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            }
        }
        if (code == 0)
            break;
        // An unpaired surrogate stands for no character.
        AppendUtf8(utf8, code >= 0xD800 && code < 0xE000 ? 0xFFFD : code);
    }
    return utf8;
}

} // namespace

// Without a valid writer the context keeps its defaults: page 0 of 0, no path and no information
// values.
DynamicContext DynamicContextOf(const writer::Writer *w)
{
    DynamicContext context;
    if (!writer::IsValid(w))
        return context;
    context.pageNumber = writer::OpenPage(w).index;
    context.pageCount = writer::PageCount(w);
    context.documentPath = writer::DocumentPath(w);
    context.title = InfoText(w, writer::InfoSlot::Title);
    context.author = InfoText(w, writer::InfoSlot::Author);
    context.subject = InfoText(w, writer::InfoSlot::Subject);
    const writer::BatesNumbering &bates = writer::Bates(w);
    // An offset of 10 and an ordinal of 2 give index 12, which Format multiplies by the step.
    context.batesIndex = bates.documentOffset + bates.ordinal;
    context.batesStart = bates.start;
    context.now = platform::StampingTime().fields;
    return context;
}

// With prefix "AB", width 6 and step 5, a first number of 100 and index 3 give 100 + 15, written
// "AB000115".
std::string BatesToken::Format(long long first, long long index) const
{
    return prefix + Padded(first + step * index, width);
}

std::optional<BatesToken> ParseBatesToken(std::string_view content)
{
    BatesToken token;
    std::size_t pos = 0;
    // The prefix ends at the first digit, so it cannot contain one: "A1-005" reads as prefix "A"
    // and number 1, and is then refused at the "-".
    while (pos < content.size() && !IsDigit(content[pos]))
        ++pos;
    token.prefix = std::string(content.substr(0, pos));
    const std::size_t digits = pos;
    token.start = ReadDigits(content, pos);
    // Leading zeros count towards the width: "0007" starts at 7 with width 4. Content without
    // digits has width 0 and is refused, as are more than 12 digits, which ReadDigits would not
    // read in full.
    token.width = static_cast<int>(pos - digits);
    if (token.width == 0 || token.width > kBatesMostDigits)
        return std::nullopt;
    if (pos < content.size()) {
        if (content[pos] != '+')
            return std::nullopt;
        const std::size_t stepDigits = ++pos;
        token.step = ReadDigits(content, pos);
        // After a "+" the step needs 1 to 12 digits, a value of at least 1 and nothing behind it.
        // "AB0001+5" passes; "AB0001+" and "AB0001+0" do not.
        if (pos == stepDigits || pos - stepDigits > static_cast<std::size_t>(kBatesMostDigits) || pos != content.size() || token.step < 1)
            return std::nullopt;
    }
    return token;
}

// A "\N[" whose content does not parse is passed over and the search goes on, so a valid token
// later in the text is still found.
std::optional<BatesToken> FindBatesToken(std::string_view text)
{
    for (std::size_t i = 0; i + 2 < text.size(); ++i) {
        if (text[i] != '\\')
            continue;
        if (text[i + 1] == 'N' && text[i + 2] == '[') {
            const std::size_t end = BatesContentEnd(text, i + 3);
            if (end != std::string_view::npos)
                if (auto token = ParseBatesToken(text.substr(i + 3, end - i - 3)))
                    return token;
        }
        ++i; // "\\" is one backslash; the character after a backslash starts no token
    }
    return std::nullopt;
}

std::string ExpandDynamicText(std::string_view text, const DynamicContext &context)
{
    const std::size_t limit = text.size() + kExpansionRoom;
    std::string out;
    out.reserve(text.size() + 64);
    char buffer[64];
    std::size_t i = 0;
    while (i < text.size() && out.size() < limit) {
        char c = text[i];
        // A backslash at the very end has no letter after it and is copied as text.
        if (c != '\\' || i + 1 >= text.size()) {
            out.push_back(c);
            ++i;
            continue;
        }
        char token = text[i + 1];
        // Where reading resumes: after the letter by default, and further on for tokens that take
        // arguments.
        std::size_t next = i + 2;
        const long long page = context.pageNumber;
        switch (token) {
        case 't':
            std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", context.now.tm_hour, context.now.tm_min,
                          context.now.tm_sec);
            out += buffer;
            break;
        // Month first here, day first for "\D": 5 March gives 03-05 and 05-03 before the year. The
        // tm fields count months from 0 and years from 1900, hence the additions.
        case 'd':
            std::snprintf(buffer, sizeof buffer, "%02d-%02d-%4d", context.now.tm_mon + 1, context.now.tm_mday,
                          context.now.tm_year + 1900);
            out += buffer;
            break;
        case 'D':
            std::snprintf(buffer, sizeof buffer, "%02d-%02d-%4d", context.now.tm_mday, context.now.tm_mon + 1,
                          context.now.tm_year + 1900);
            out += buffer;
            break;
        case 'p':
            out += std::to_string(page);
            break;
        case 'c':
            out += std::to_string(context.pageCount);
            break;
        // On page 7, "\P" gives 7, "\P5" gives 12, "\P+3" gives 10 and "\P-3" gives 4. One digit
        // from 1 to 9 directly before a sign is a width: "\P3+2" gives "009". With two digits the
        // sign is not part of the token, so "\P12+3" gives "19+3".
        case 'P': {
            if (next < text.size() && (text[next] == '+' || text[next] == '-')) {
                char sign = text[next++];
                long long n = ReadDigits(text, next);
                out += std::to_string(sign == '+' ? page + n : page - n);
            } else if (next + 1 < text.size() && text[next] >= '1' && text[next] <= '9' &&
                       (text[next + 1] == '+' || text[next + 1] == '-')) {
                int width = text[next] - '0';
                char sign = text[next + 1];
                next += 2;
                long long n = ReadDigits(text, next);
                out += Padded(sign == '+' ? page + n : page - n, width);
            } else {
                long long n = ReadDigits(text, next);
                out += std::to_string(page + n);
            }
            break;
        }
        case 'b':
        case 'B': {
            // "\b" + one byte (normally "[") + digits + "]".
            std::size_t start = next + 1;
            std::size_t end = start;
            while (end < text.size() && !EndsBracketContent(text[end]))
                ++end;
            if (next < text.size() && end < text.size() && text[end] == ']') {
                std::string_view content = text.substr(start, end - start);
                std::size_t pos = 0;
                long long k = ReadDigits(content, pos);
                long long base = token == 'b' ? page : context.pageCount;
                // The content is both the number to start from and, by its length, the width. On
                // page 7, "\b[001]" gives "007" and "\b[010]" gives 7 + 10 - 1, written "016".
                // Empty or zero content counts as 1.
                out += Padded(base + std::max(k, 1LL) - 1, static_cast<int>(content.size()));
                next = end + 1;
            } else {
                // Not a complete token: the backslash and letter go, the rest is text.
                next = i + 2;
            }
            break;
        }
        case 'N': {
            // "\N[<prefix><digits>[+<step>]]": the page's number in the run's count.
            const std::size_t end =
                next < text.size() && text[next] == '[' ? BatesContentEnd(text, next + 1) : std::string_view::npos;
            const auto bates = end == std::string_view::npos ? std::nullopt
                                                             : ParseBatesToken(text.substr(next + 1, end - next - 1));
            if (bates) {
                // A start given for the run replaces only the token's first number; prefix, width
                // and step still come from the token.
                out += bates->Format(context.batesStart.value_or(bates->start), context.batesIndex);
                next = end + 1;
            } else {
                out.append(text.substr(i, 2)); // not a token: kept as written
            }
            break;
        }
        case 'n':
            out.push_back('\n');
            break;
        case '\\':
            out.push_back('\\');
            break;
        // For "/a/b.pdf" this gives "b.pdf" and "\F" gives "/a". A path without a slash is all
        // file name, and its folder is empty.
        case 'f': {
            std::size_t slash = context.documentPath.rfind('/');
            out += slash == std::string::npos ? context.documentPath : context.documentPath.substr(slash + 1);
            break;
        }
        case 'F': {
            std::size_t slash = context.documentPath.rfind('/');
            out += slash == std::string::npos ? std::string() : context.documentPath.substr(0, slash);
            break;
        }
        case 'T':
        case 'A':
        case 'S': {
            // A value that is present but empty removes the token; only an absent one leaves the
            // token in the text.
            const auto &value = token == 'T' ? context.title : token == 'A' ? context.author : context.subject;
            if (value)
                out += *value;
            else
                out.append(text.substr(i, 2));
            break;
        }
        case 'h':
            out.push_back('1');
            break;
        case 'H':
            out += "XXX";
            break;
        default:
            out.append(text.substr(i, 2));
            break;
        }
        i = next;
    }
    // The loop checks the limit only before each step, so the last replacement can run past it and
    // is cut here.
    if (out.size() > limit)
        out.resize(limit);
    return out;
}

} // namespace compose
