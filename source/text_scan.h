// Small routines that read and edit PDF object text. They understand enough
// syntax to step over strings and nested containers, so a key is only ever
// found where it really is a key of the dictionary being edited.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace writer {

constexpr std::size_t kNotFound = std::string_view::npos;

bool IsPdfWhitespace(char c);
bool IsPdfDelimiter(char c);

std::size_t SkipWhitespace(std::string_view text, std::size_t pos);
// The end of the token that starts at `pos` (whitespace, a delimiter or the end ends it).
std::size_t TokenEnd(std::string_view text, std::size_t pos);
// The position after one complete value starting at `pos` (a reference "N G R"
// counts as one value). Returns `pos` when nothing can be read there.
std::size_t SkipValue(std::string_view text, std::size_t pos);

// Finds `keyword` (compared without regard to case) outside strings, from `from`
// on; with `stopAtEndobj` the search ends at the first "endobj".
std::size_t FindKeyword(std::string_view text, std::size_t from, std::string_view keyword, bool stopAtEndobj = true);

// Given the position of an opening "<<" or "[", the position after its matching
// closing delimiter, nesting counted and strings skipped; kNotFound when unmatched.
std::size_t FindMatchingEnd(std::string_view text, std::size_t open);

// `text` without the whitespace around it.
std::string_view TrimWhitespace(std::string_view text);

// Reads "N G obj" at the start of `text` (after whitespace) for object `number`,
// generation `generation`; the position after "obj" and the whitespace after it,
// or kNotFound when the text begins otherwise.
std::size_t SkipObjectHeader(std::string_view text, long long number, long long generation);

// Reads the number at or after `pos` (skipping to its first digit); returns the
// position after it, or kNotFound.
std::size_t ReadNumber(std::string_view text, std::size_t pos, long long *value);

// An entry of a dictionary: where its key starts, where its value starts and ends.
struct DictEntry {
    std::size_t keyPos;
    std::size_t valuePos;
    std::size_t valueEnd;
};

// Looks up `key` (without "/", exact) among the direct entries of the dictionary
// whose "<<" is at `dictOpen`.
std::optional<DictEntry> FindDictEntry(std::string_view text, std::size_t dictOpen, std::string_view key);

} // namespace writer
