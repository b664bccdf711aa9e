/*
 * Walks once through the bytes of a content stream, token by token, to find how far "q" and "Q"
 * move the state stack and what is still open at the end. Strings, comments and image data are
 * jumped over, so that letters inside them are not taken for operators. A string or an inline
 * image whose end is not found stops the scan at once, with the balance reached so far; the other
 * constructs are judged from flags and counters after the last byte.
 */
#include "engine/content_stack.h"

#include <algorithm>

namespace engine {

namespace {

bool IsWhitespace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0'; }

bool IsDelimiter(char c)
{
    return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' || c == '}' ||
           c == '/' || c == '%';
}

bool IsRegular(char c) { return !IsWhitespace(c) && !IsDelimiter(c); }

constexpr std::size_t kUnterminated = std::string_view::npos;

// The position after the literal string that opens at `at`; kUnterminated when the text ends
// inside it.
std::size_t SkipLiteralString(std::string_view text, std::size_t at)
{
    // Parentheses may nest: in "(a(b)c)" the depth goes 1, 2, 1, 0, and only the last one ends the
    // string. A backslash hides the character after it, so "\)" closes nothing.
    int depth = 0;
    for (std::size_t i = at; i < text.size(); ++i) {
        if (text[i] == '\\')
            ++i;
        else if (text[i] == '(')
            ++depth;
        else if (text[i] == ')' && --depth == 0)
            return i + 1;
    }
    return kUnterminated;
}

// The position after the data of an inline image whose "ID" ends before `at`: after the "EI"
// that stands alone, with whitespace before it; kUnterminated when there is none.
std::size_t SkipInlineImageData(std::string_view text, std::size_t at)
{
    // Starts one past `at`, so that there is a character before "EI" to look at. The whitespace
    // that follows "ID" can serve as that character when the image has no data.
    for (std::size_t i = at + 1; i + 1 < text.size(); ++i) {
        if (text[i] == 'E' && text[i + 1] == 'I' && IsWhitespace(text[i - 1]) &&
            (i + 2 == text.size() || !IsRegular(text[i + 2])))
            return i + 2;
    }
    return kUnterminated;
}

bool IsOperandToken(std::string_view token)
{
    const char c = token.front();
    return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || token == "true" || token == "false" ||
           token == "null";
}

} // namespace

ContentScan ScanContent(std::string_view text)
{
    // For "Q q q" the level goes -1, 0, 1 and the lowest is -1: a deficit of 1 and an end of 1.
    // With one push put before the content, two pops are then needed after it.
    int level = 0;
    int lowest = 0;
    int arrays = 0, dictionaries = 0;
    bool inText = false, inImageDictionary = false, operands = false;
    std::size_t at = 0;
    auto unfinished = [&](OpenConstruct open) { return ContentScan{{-lowest, level}, open}; };
    while (at < text.size()) {
        const char c = text[at];
        if (IsWhitespace(c)) {
            ++at;
        } else if (c == '%') {
            while (at < text.size() && text[at] != '\n' && text[at] != '\r')
                ++at;
        } else if (c == '(') {
            at = SkipLiteralString(text, at);
            if (at == kUnterminated)
                return unfinished(OpenConstruct::LiteralString);
            operands = true;
        } else if (c == '<' && at + 1 < text.size() && text[at + 1] == '<') {
            at += 2;
            ++dictionaries;
            operands = true;
        } else if (c == '>' && at + 1 < text.size() && text[at + 1] == '>') {
            at += 2;
            // Held at 0, so that a stray ">>" does not cancel out a dictionary opened later.
            dictionaries = std::max(dictionaries - 1, 0);
        } else if (c == '<') {
            const std::size_t close = text.find('>', at);
            if (close == std::string_view::npos)
                return unfinished(OpenConstruct::HexString);
            at = close + 1;
            operands = true;
        } else if (c == '[') {
            ++at;
            ++arrays;
            operands = true;
        } else if (c == ']') {
            ++at;
            arrays = std::max(arrays - 1, 0);
        } else if (c == '/') {
            ++at;
            while (at < text.size() && IsRegular(text[at]))
                ++at;
            operands = true;
        } else if (IsDelimiter(c)) {
            ++at; // { } and a stray ')' or '>'
        } else {
            const std::size_t start = at;
            while (at < text.size() && IsRegular(text[at]))
                ++at;
            const std::string_view token = text.substr(start, at - start);
            // Inside an array or dictionary no word counts as an operator, not even "q" or "Q".
            if (IsOperandToken(token) || arrays > 0 || dictionaries > 0) {
                operands = true;
                continue;
            }
            // An operator uses up the operands before it.
            operands = false;
            // Between "BI" and "ID" no other word is acted on.
            if (inImageDictionary && token != "ID") {
                // Keys and values of the image's dictionary: names and numbers, read above.
                operands = true;
                continue;
            }
            if (token == "q") {
                ++level;
            } else if (token == "Q") {
                --level;
                lowest = std::min(lowest, level);
            } else if (token == "BT") {
                inText = true;
            } else if (token == "ET") {
                inText = false;
            } else if (token == "BI") {
                inImageDictionary = true;
            } else if (token == "ID") {
                inImageDictionary = false;
                // `at` stands just behind "ID" here. The data is binary and could hold any token,
                // so it is not read.
                at = SkipInlineImageData(text, at);
                if (at == kUnterminated)
                    return unfinished(OpenConstruct::InlineImage);
            }
            // The empty result stands for balanced content with nothing open.
            if (level > kMaxStackBalance || -lowest > kMaxStackBalance)
                return {};
        }
    }
    // Only one construct is reported, and the order matters because several can hold at once. "BI
    // /W 5" leaves operands as well but counts as an inline image; "BT 5" counts as operands, not
    // as a text object.
    OpenConstruct open = OpenConstruct::None;
    if (inImageDictionary)
        open = OpenConstruct::InlineImage;
    else if (dictionaries > 0)
        open = OpenConstruct::Dictionary;
    else if (arrays > 0)
        open = OpenConstruct::Array;
    else if (operands)
        open = OpenConstruct::Operands;
    else if (inText)
        open = OpenConstruct::TextObject;
    return {{-lowest, level}, open};
}

} // namespace engine
