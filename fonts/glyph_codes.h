// Character codes of embedded composite fonts. A TrueType font's glyphs get short codes in the
// order the document first shows them: one byte for the first ones (0 and the bytes a literal
// string must escape are passed over), then two bytes from <8000>, so a short stamp costs a byte per glyph as
// in a single-byte font. A code's value is its glyph's CID (readers look up a ToUnicode map by CID
// within the codes' ranges), and a CIDToGIDMap leads to the glyph in the subset. A CFF font's
// glyphs are chosen by the CIDs of the font program itself, so its codes are two-byte glyph ids
// (Identity-H).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fonts {

enum class GlyphCoding {
    Short,    // our own CMap: codes of one or two bytes whose value is the CID
    Identity, // Identity-H: two-byte codes that are the glyph ids
};

struct GlyphCode {
    std::uint32_t value = 0; // the CID the code selects
    int length = 2;          // bytes
    bool operator<(const GlyphCode &other) const { return value < other.value; }
};

// The short code with this index (0 for the first glyph shown); none once the codes run out.
std::optional<GlyphCode> ShortGlyphCode(std::uint32_t index);

std::string GlyphCodeBytes(const GlyphCode &code);

// The CMap resource of the short codes: each code selects the CID of its own value.
std::string ShortCodesCMap(std::string_view name);

// The ToUnicode CMap: each code to the text its glyph stands for.
std::string GlyphCodeToUnicode(GlyphCoding coding,
                               const std::vector<std::pair<GlyphCode, const std::u32string *>> &texts);

} // namespace fonts
