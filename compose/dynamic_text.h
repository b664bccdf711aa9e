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
};

// The context of the page the writer is stamping, at this moment.
DynamicContext DynamicContextOf(const writer::Writer *writer);

// Replaces every token of `text`. The result is at most the text's length plus
// 10240 bytes; a longer expansion is cut there.
std::string ExpandDynamicText(std::string_view text, const DynamicContext &context);

} // namespace compose
