#include "engine/content_stack.h"

#include "writer/plain_stream.h"
#include "writer/source_document.h"

#include <Object.h>
#include <Stream.h>

#include <algorithm>
#include <array>
#include <string>

namespace engine {

namespace {

// No page's content comes near this; a stream that inflates beyond it is not read to its end.
constexpr std::size_t kMaxContentBytes = 64u << 20;
constexpr int kMaxContentStreams = 100000;

bool IsWhitespace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0'; }

bool IsDelimiter(char c)
{
    return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' || c == '}' ||
           c == '/' || c == '%';
}

bool IsRegular(char c) { return !IsWhitespace(c) && !IsDelimiter(c); }

// The position after the literal string that opens at `at`.
std::size_t SkipLiteralString(std::string_view text, std::size_t at)
{
    int depth = 0;
    for (std::size_t i = at; i < text.size(); ++i) {
        if (text[i] == '\\')
            ++i;
        else if (text[i] == '(')
            ++depth;
        else if (text[i] == ')' && --depth == 0)
            return i + 1;
    }
    return text.size();
}

// The position after the data of an inline image whose "ID" ends before `at`: after the "EI"
// that stands alone, with whitespace before it.
std::size_t SkipInlineImageData(std::string_view text, std::size_t at)
{
    for (std::size_t i = at + 1; i + 1 < text.size(); ++i) {
        if (text[i] == 'E' && text[i + 1] == 'I' && IsWhitespace(text[i - 1]) &&
            (i + 2 == text.size() || !IsRegular(text[i + 2])))
            return i + 2;
    }
    return text.size();
}

// Appends the decoded data of a content stream, up to the limit; false when it is reached.
bool AppendDecoded(Object &stream, std::string &content)
{
    if (!stream.isStream())
        return true; // not a stream: draws nothing
    Stream *data = stream.getStream();
    data->reset();
    std::array<unsigned char, 4096> buffer{};
    bool fits = true;
    for (int read; (read = data->doGetChars(static_cast<int>(buffer.size()), buffer.data())) > 0;) {
        if (content.size() + static_cast<std::size_t>(read) > kMaxContentBytes) {
            fits = false;
            break;
        }
        content.append(reinterpret_cast<const char *>(buffer.data()), static_cast<std::size_t>(read));
    }
    data->close();
    // Streams of one page are read as one: an operator never runs across two of them.
    content += '\n';
    return fits;
}

// Appends the content stream `ref` (or, through an array, the streams it lists);
// false when the limit is reached.
bool AppendStream(writer::SourceDocument &source, const Ref &ref, std::string &content, int depth = 0)
{
    switch (writer::AppendPlainStreamData(source, ref, content, kMaxContentBytes)) {
    case writer::PlainStreamResult::Appended:
        content += '\n';
        return true;
    case writer::PlainStreamResult::TooLarge:
        return false;
    case writer::PlainStreamResult::NotPlain:
        break;
    }
    Object object = writer::FetchChecked(source.xref(), ref);
    if (object.isArray() && depth == 0) {
        // /Contents given by reference to an array of streams.
        const int count = std::min(object.arrayGetLength(), kMaxContentStreams);
        bool complete = true;
        for (int i = 0; i < count && complete; ++i) {
            const Object &element = object.arrayGetNF(i);
            if (element.isRef())
                complete = AppendStream(source, element.getRef(), content, depth + 1);
        }
        return complete;
    }
    return AppendDecoded(object, content);
}

} // namespace

StackBalance ScanStackBalance(std::string_view text)
{
    int level = 0;
    int lowest = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        const char c = text[at];
        if (IsWhitespace(c)) {
            ++at;
        } else if (c == '%') {
            while (at < text.size() && text[at] != '\n' && text[at] != '\r')
                ++at;
        } else if (c == '(') {
            at = SkipLiteralString(text, at);
        } else if (c == '<' && at + 1 < text.size() && text[at + 1] == '<') {
            at += 2;
        } else if (c == '<') {
            const std::size_t close = text.find('>', at);
            at = close == std::string_view::npos ? text.size() : close + 1;
        } else if (c == '/') {
            ++at;
            while (at < text.size() && IsRegular(text[at]))
                ++at;
        } else if (IsDelimiter(c)) {
            ++at; // << >> [ ] { } and a stray ')'
        } else {
            const std::size_t start = at;
            while (at < text.size() && IsRegular(text[at]))
                ++at;
            const std::string_view token = text.substr(start, at - start);
            if (token == "q") {
                ++level;
            } else if (token == "Q") {
                --level;
                lowest = std::min(lowest, level);
            } else if (token == "ID") {
                at = SkipInlineImageData(text, at);
            }
            if (level > kMaxStackBalance || -lowest > kMaxStackBalance)
                return {};
        }
    }
    return {-lowest, level};
}

StackBalance PageStackBalance(writer::SourceDocument &source, const Ref &page)
{
    XRef *xref = source.xref();
    if (!xref)
        return {};
    const Object &dictionary = source.PageObject(page);
    if (!dictionary.isDict())
        return {};
    // A stream, or an array of streams, either of them given by reference.
    const Object &entry = dictionary.dictLookupNF("Contents");
    std::string content;
    bool complete = true;
    if (entry.isRef()) {
        complete = AppendStream(source, entry.getRef(), content);
    } else if (entry.isArray()) {
        const int count = std::min(entry.arrayGetLength(), kMaxContentStreams);
        for (int i = 0; i < count && complete; ++i) {
            const Object &element = entry.arrayGetNF(i);
            if (element.isRef())
                complete = AppendStream(source, element.getRef(), content);
        }
    }
    return complete ? ScanStackBalance(content) : StackBalance{};
}

} // namespace engine
