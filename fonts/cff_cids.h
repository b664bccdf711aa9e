// CID-keyed CFF font programs (the outlines of CJK OpenType fonts) choose a glyph by the CID that
// the program's charset gives it. Embedded subsets get CIDs of our own (the values of their
// character codes, glyph_codes.h): a new charset appended to the program, the Top DICT's charset
// offset pointed at it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace fonts {

// Whether `cff` (a bare CFF table) is a CID-keyed font: its Top DICT has the ROS operator.
bool IsCidKeyed(std::span<const std::uint8_t> cff);

// The program with glyph `g` (g >= 1) given CID `cids[g]` (`cids` holds one entry per glyph of
// the program; glyph 0 keeps CID 0). None when the program is not CID-keyed, its charset offset
// is not written as a five-byte integer (as subsetters write it) or the number of glyphs differs.
std::optional<std::vector<std::uint8_t>> WithCids(std::span<const std::uint8_t> cff,
                                                  std::span<const std::uint16_t> cids);

} // namespace fonts
