// How a page's own content moves the graphics state stack: "q" pushes a state, "Q" pops one.
// Some producers write a stray "Q" or leave states pushed. A stray "Q" would pop the "q" that
// the update puts before the page's content, and a reader that stops the page at the unmatched
// "Q" after it (poppler does) then never draws the overlay stamps.
// And what the content leaves unfinished at its end: a string, array or dictionary not closed,
// an inline image without its end, a text object not ended, operands without their operator.
// Readers take whatever follows (the overlay stamps) into such a construct, or drop it with it.
#pragma once

#include <string_view>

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

enum class OpenConstruct {
    None,
    LiteralString,
    HexString,
    Array,
    Dictionary,
    InlineImage,  // between "BI" and the "EI" after its data
    TextObject,   // "BT" without "ET"
    Operands,     // operands that no operator follows
};

struct ContentScan {
    StackBalance balance;
    OpenConstruct open = OpenConstruct::None;
};

// Reads content stream bytes: operators only, never inside strings, comments or the data of
// inline images.
ContentScan ScanContent(std::string_view content);
inline StackBalance ScanStackBalance(std::string_view content) { return ScanContent(content).balance; }

} // namespace engine
