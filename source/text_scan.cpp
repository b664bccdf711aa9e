/*
 * Routines here take an offset into the text and give back the offset after what they read, so
 * calls chain without copying. FindDictEntry walks a dictionary by stepping over whole values with
 * SkipValue, which in turn hands containers to FindMatchingEnd and strings to the two string
 * skippers. Nothing is kept between calls. An unclosed string runs to the end of the text, while
 * an unmatched container gives kNotFound from FindMatchingEnd and the end of the text from
 * SkipValue.
 */
#include "source/text_scan.h"


#include <cctype>
#include <cstring>

namespace writer {

namespace {

// Limits how deep FindMatchingEnd follows nested dictionaries and arrays; deeper text counts as
// unmatched.
constexpr int kMaxNesting = 256;

bool MatchesAt(std::string_view text, std::size_t pos, std::string_view word)
{
    if (pos + word.size() > text.size())
        return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[pos + i])) != std::tolower(static_cast<unsigned char>(word[i])))
            return false;
    }
    return true;
}

// Position after the literal string that opens at `pos` ("(").
std::size_t SkipLiteralString(std::string_view text, std::size_t pos)
{
    // Parentheses may nest unescaped inside a literal string, so only the one that brings depth
    // back to 0 closes it. The backslash branch steps over the next character: in "(a\)b)" the ")"
    // at 3 is skipped and the result is 6.
    int depth = 0;
    for (std::size_t i = pos; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\\') {
            ++i;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')') {
            if (--depth == 0)
                return i + 1;
        }
    }
    return text.size();
}

// Position after the hex string that opens at `pos` ("<", not "<<").
std::size_t SkipHexString(std::string_view text, std::size_t pos)
{
    std::size_t end = text.find('>', pos + 1);
    return end == kNotFound ? text.size() : end + 1;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Signs and points are refused, so "-5" or "1.0" cannot start a reference in SkipValue.
bool IsIntegerToken(std::string_view token)
{
    if (token.empty())
        return false;
    for (char c : token) {
        if (!IsDigit(c))
            return false;
    }
    return true;
}

} // namespace

bool IsPdfWhitespace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == '\0'; }

bool IsPdfDelimiter(char c) { return c == '/' || c == '<' || c == '>' || c == '[' || c == ']' || c == '(' || c == ')' || c == '{' || c == '}' || c == '%'; }

std::size_t SkipWhitespace(std::string_view text, std::size_t pos)
{
    while (pos < text.size() && IsPdfWhitespace(text[pos]))
        ++pos;
    return pos;
}

std::size_t TokenEnd(std::string_view text, std::size_t pos)
{
    // On a delimiter this stops at once and returns pos, which is why callers reading a name start
    // one past its slash.
    while (pos < text.size() && !IsPdfWhitespace(text[pos]) && !IsPdfDelimiter(text[pos]))
        ++pos;
    return pos;
}

std::size_t FindMatchingEnd(std::string_view text, std::size_t open)
{
    if (open >= text.size())
        return kNotFound;
    // Dictionaries and arrays share one counter, so a closer is not compared with the kind of its
    // opener. "[1 [2] 3]" gives 9: depth goes 1, 2, 1, 0.
    int depth = 0;
    std::size_t i = open;
    while (i < text.size()) {
        char c = text[i];
        if (c == '(') {
            i = SkipLiteralString(text, i);
            continue;
        }
        if (c == '<' && i + 1 < text.size() && text[i + 1] == '<') {
            ++depth;
            i += 2;
        } else if (c == '>' && i + 1 < text.size() && text[i + 1] == '>') {
            if (--depth == 0)
                return i + 2;
            i += 2;
        } else if (c == '<') {
            i = SkipHexString(text, i);
        } else if (c == '[') {
            ++depth;
            ++i;
        } else if (c == ']') {
            if (--depth == 0)
                return i + 1;
            ++i;
        } else {
            ++i;
        }
        // A closer with nothing open takes depth below 0 and ends the scan.
        if (depth < 0 || depth > kMaxNesting)
            return kNotFound;
    }
    return kNotFound;
}

std::size_t SkipValue(std::string_view text, std::size_t pos)
{
    pos = SkipWhitespace(text, pos);
    if (pos >= text.size())
        return pos;
    char c = text[pos];
    if (c == '(')
        return SkipLiteralString(text, pos);
    if (c == '<' && pos + 1 < text.size() && text[pos + 1] == '<') {
        std::size_t end = FindMatchingEnd(text, pos);
        return end == kNotFound ? text.size() : end;
    }
    if (c == '<')
        return SkipHexString(text, pos);
    if (c == '[') {
        std::size_t end = FindMatchingEnd(text, pos);
        return end == kNotFound ? text.size() : end;
    }
    if (c == '/')
        return TokenEnd(text, pos + 1);
    if (IsPdfDelimiter(c))
        return pos + 1;
    std::size_t end = TokenEnd(text, pos);
    std::string_view token = text.substr(pos, end - pos);
    // From "12 0 R" the result is 6; from "12 0 obj" it is 2, because the third token is not R.
    // The TokenEnd test keeps a word that merely starts with R from counting.
    if (IsIntegerToken(token)) {
        // "N G R" is one value.
        std::size_t genPos = SkipWhitespace(text, end);
        std::size_t genEnd = TokenEnd(text, genPos);
        if (genEnd > genPos && IsIntegerToken(text.substr(genPos, genEnd - genPos))) {
            std::size_t rPos = SkipWhitespace(text, genEnd);
            if (rPos < text.size() && text[rPos] == 'R' && TokenEnd(text, rPos) == rPos + 1)
                return rPos + 1;
        }
    }
    return end;
}

std::size_t FindKeyword(std::string_view text, std::size_t from, std::string_view keyword, bool stopAtEndobj)
{
    if (keyword.empty())
        return kNotFound;
    std::size_t i = from;
    while (i < text.size()) {
        char c = text[i];
        if (c == '(') {
            i = SkipLiteralString(text, i);
            continue;
        }
        // Tested before the "<" and endobj branches, so a keyword of "<<" or "endobj" can itself
        // be found.
        if (MatchesAt(text, i, keyword))
            return i;
        if (c == '<') {
            // "<<" opens a dictionary; a single "<" a hex string, which is skipped.
            i = (i + 1 < text.size() && text[i + 1] == '<') ? i + 2 : SkipHexString(text, i);
            continue;
        }
        if (stopAtEndobj && MatchesAt(text, i, "endobj"))
            return kNotFound;
        ++i;
    }
    return kNotFound;
}

std::string_view TrimWhitespace(std::string_view text)
{
    std::size_t begin = SkipWhitespace(text, 0);
    std::size_t end = text.size();
    // The end > begin test leaves an empty view for text that is all whitespace.
    while (end > begin && IsPdfWhitespace(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

std::size_t SkipObjectHeader(std::string_view text, long long number, long long generation)
{
    long long readNumber = -1, readGeneration = -1;
    std::size_t pos = ReadNumber(text, SkipWhitespace(text, 0), &readNumber);
    if (pos == kNotFound || readNumber != number)
        return kNotFound;
    pos = ReadNumber(text, pos, &readGeneration);
    if (pos == kNotFound || readGeneration != generation)
        return kNotFound;
    pos = SkipWhitespace(text, pos);
    // pos is at most text.size() here, which compare needs to avoid throwing; at the very end it
    // just compares unequal.
    if (text.compare(pos, 3, "obj") != 0)
        return kNotFound;
    return SkipWhitespace(text, pos + 3);
}

std::size_t ReadNumber(std::string_view text, std::size_t pos, long long *value)
{
    while (pos < text.size() && !IsDigit(text[pos]))
        ++pos;
    if (pos >= text.size())
        return kNotFound;
    long long number = 0;
    while (pos < text.size() && IsDigit(text[pos])) {
        // Growth stops once the value reaches 10^15, so long digit runs cannot overflow; the
        // remaining digits are still consumed.
        if (number < 1000000000000000LL)
            number = number * 10 + (text[pos] - '0');
        ++pos;
    }
    // Steps over a fraction without using it: "12.50" gives 12 and the position after the last 0.
    while (pos < text.size() && (IsDigit(text[pos]) || text[pos] == '.'))
        ++pos;
    if (value)
        *value = number;
    return pos;
}

std::optional<DictEntry> FindDictEntry(std::string_view text, std::size_t dictOpen, std::string_view key)
{
    if (dictOpen + 1 >= text.size() || text[dictOpen] != '<' || text[dictOpen + 1] != '<')
        return std::nullopt;
    std::size_t pos = dictOpen + 2;
    while (pos < text.size()) {
        pos = SkipWhitespace(text, pos);
        if (pos >= text.size())
            break;
        if (text[pos] == '>')
            break; // end of this dictionary
        if (text[pos] != '/')
            return std::nullopt; // not a key: malformed text
        std::size_t keyPos = pos;
        std::size_t keyEnd = TokenEnd(text, pos + 1);
        std::size_t valuePos = SkipWhitespace(text, keyEnd);
        std::size_t valueEnd = SkipValue(text, valuePos);
        // Happens when the text ends right after a key.
        if (valueEnd <= valuePos)
            return std::nullopt;
        if (text.substr(keyPos + 1, keyEnd - keyPos - 1) == key)
            return DictEntry{keyPos, valuePos, valueEnd};
        // Jumping past the whole value keeps nested keys out: for key "B" in "<< /A << /B 1 >> /B
        // 2 >>" the entry found starts at 17, with its value at 20. The first of duplicate keys
        // wins.
        pos = valueEnd;
    }
    return std::nullopt;
}

} // namespace writer

