// Dynamic fields of a text stamp: backslash tokens replaced on every page by the
// page number, the page count, the date, the file name and the like.
#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace writer {
struct Writer;
}

namespace compose {

// What the tokens are replaced with.
struct DynamicContext {
    int pageNumber = 0;
    int pageCount = 0;
    std::string documentPath;            // "\f" is the part after the last "/", "\F" the folder
    std::optional<std::string> title;    // UTF-8 text, when the document has one
    std::optional<std::string> author;
    std::optional<std::string> subject;
    std::tm now{};                       // local date and time (UTC under SOURCE_DATE_EPOCH)
    long long batesIndex = 0;            // this page among the stamped pages of the run, from 0
    std::optional<long long> batesStart; // the run's first Bates number, instead of the token's
};

// A Bates token's bracket content "<prefix><digits>[+<step>]": the prefix is the leading
// non-digit characters (possibly none), the digits the first number and, by their count, the
// zero-padded width.
struct BatesToken {
    std::string prefix;
    long long start = 0;
    int width = 0;
    long long step = 1;

    // The number of the page `index` (from 0) of the run, starting at `first`, as it is written.
    std::string Format(long long first, long long index) const;
};
// nullopt when content is not a Bates token's bracket content.
std::optional<BatesToken> ParseBatesToken(std::string_view content);
// The bracket content of the first "\N[...]" in a stamp text; nullopt when it has none.
std::optional<BatesToken> FindBatesToken(std::string_view text);

// The context of the page the writer is stamping, at this moment.
DynamicContext DynamicContextOf(const writer::Writer *writer);

// Replaces every token of `text`. The result is at most the text's length plus
// 10240 bytes; a longer expansion is cut there.
std::string ExpandDynamicText(std::string_view text, const DynamicContext &context);

} // namespace compose
