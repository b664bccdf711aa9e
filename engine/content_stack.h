// How a page's own content moves the graphics state stack: "q" pushes a state, "Q" pops one.
// Some producers write a stray "Q" or leave states pushed. A stray "Q" would pop the "q" that
// the update puts before the page's content, and a reader that stops the page at the unmatched
// "Q" after it (poppler does) then never draws the overlay stamps.
#pragma once

#include <string_view>

struct Ref;

namespace writer {
struct SourceDocument;
}

namespace engine {

struct StackBalance {
    int deficit = 0; // how many levels the content pops below the level it starts at
    int end = 0;     // the level it ends at, relative to the level it starts at

    // The pops needed after the content to get back to where `deficit` extra pushes before it
    // started.
    int Closing() const { return deficit + end; }
};

// The levels are counted up to this many; a content that goes further is taken as balanced.
inline constexpr int kMaxStackBalance = 4096;

// Reads content stream bytes: operators only, never inside strings, comments or the data of
// inline images.
StackBalance ScanStackBalance(std::string_view content);

// The balance of the content streams of the page object `page`, decoded and read as one
// stream; {0, 0} when the content cannot be read or is larger than any page's content should be.
StackBalance PageStackBalance(writer::SourceDocument &source, const Ref &page);

} // namespace engine
