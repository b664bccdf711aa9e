// An installed font face that is embedded in the document: it shapes Unicode text into glyphs
// (HarfBuzz), remembers which glyphs the document shows and what text each stands for, and
// gives the subset of the font that holds exactly those glyphs, under their own glyph ids.
#pragma once

#include "fonts/glyph_codes.h"

#include <array>
#include <span>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct hb_blob_t;
struct hb_face_t;
struct hb_font_t;

namespace fonts {

// One glyph of shaped text, in visual order. Lengths are in 1/1000 em.
struct ShapedGlyph {
    std::uint32_t glyph = 0;
    double advance = 0;      // how far the pen moves after this glyph
    double offsetX = 0;      // where the glyph sits relative to the pen
    double offsetY = 0;
    std::uint32_t cluster = 0; // byte offset of its characters in the shaped text
};

// The font program of a subset, and where each glyph of the whole font went in it.
struct FontSubset {
    std::vector<std::uint8_t> program;
    bool bareCff = false; // `program` is a CFF table (else a whole TrueType or OpenType file)
    // Glyph id in the whole font -> glyph id in the subset; empty when the ids stayed.
    std::map<std::uint32_t, std::uint32_t> newGlyphs;
};

class EmbeddedFace {
public:
    // The face in `fontFile` (a standalone TrueType or OpenType file); empty when HarfBuzz
    // finds no glyphs in it.
    static std::unique_ptr<EmbeddedFace> Load(std::vector<std::uint8_t> fontFile);
    ~EmbeddedFace();
    EmbeddedFace(const EmbeddedFace &) = delete;
    EmbeddedFace &operator=(const EmbeddedFace &) = delete;

    bool HasCharacter(char32_t character) const;
    // Shapes UTF-8 text as one run in one direction; script and language are guessed from it.
    std::vector<ShapedGlyph> Shape(std::string_view utf8, bool rightToLeft) const;
    // The glyph's own advance (its width in the font's metrics), in 1/1000 em, rounded.
    int GlyphWidth(std::uint32_t glyph) const;
    // A glyph the document shows, with the text it stands for (the shortest given is kept):
    // answers its character code (glyph_codes.h), given when it is first shown; none when the
    // codes have run out (tens of thousands of different glyphs of one face).
    std::optional<GlyphCode> NoteGlyph(std::uint32_t glyph, std::u32string text);
    const std::map<std::uint32_t, std::u32string> &UsedGlyphs() const { return used_; }
    // Glyph id -> its code, for every glyph noted.
    const std::map<std::uint32_t, GlyphCode> &GlyphCodes() const { return codes_; }
    GlyphCoding Coding() const { return !cff_ || cidKeyed_ ? GlyphCoding::Short : GlyphCoding::Identity; }

    // The font program with the used glyphs only (and glyph 0). TrueType glyphs are renumbered
    // (`newGlyphs`: a CIDToGIDMap leads from the CIDs to them); a CID-keyed CFF program comes
    // bare, its charset giving each glyph the CID of its code; other CFF glyphs keep their ids,
    // as a CFF font has no such map.
    std::optional<FontSubset> Subset() const;

    bool IsCff() const { return cff_; }
    std::uint32_t GlyphCount() const { return glyphCount_; }
    const std::string &PostScriptName() const { return postScriptName_; }
    // Descriptor values in 1/1000 em.
    int ascender = 800, descender = -200, capHeight = 700, xHeight = 0;
    std::array<int, 4> boundingBox{0, -200, 1000, 900};
    double italicAngle = 0;
    bool fixedPitch = false;
    int stemV = 80;

private:
    EmbeddedFace() = default;
    int Scaled(double fontUnits) const;

    std::vector<std::uint8_t> file_;
    hb_blob_t *blob_ = nullptr;
    hb_face_t *face_ = nullptr;
    hb_font_t *font_ = nullptr;
    unsigned unitsPerEm_ = 1000;
    std::uint32_t glyphCount_ = 0;
    bool cff_ = false;
    bool cidKeyed_ = false; // a CID-keyed CFF program: its subset gets CIDs of our own
    std::string postScriptName_;
    std::map<std::uint32_t, std::u32string> used_;
    std::map<std::uint32_t, GlyphCode> codes_;
};

} // namespace fonts
