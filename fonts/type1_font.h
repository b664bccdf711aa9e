// An installed Type 1 font read with FreeType: its name, the metrics of its font descriptor, and
// the glyph (name and width) of each character its Unicode map holds. Read once per process and
// font file; documents share it.
#pragma once

#include "fonts/type1_program.h"
#include "platform/result.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace fonts {

// Lengths in 1/1000 em.
struct Type1Metrics {
    int ascent = 0;
    int descent = 0;
    int capHeight = 0;
    int xHeight = 0; // 0 when the font has no "x"
    int stemV = 0;
    double italicAngle = 0; // degrees
    bool fixedPitch = false;
    bool bold = false;
    bool latin = false; // has the 52 Latin letters (a text font, not a symbol font)
    std::array<int, 4> boundingBox{};
};

struct Type1Glyph {
    std::string name;
    int width = 0; // 1/1000 em
};

class Type1Font {
public:
    // Reads the program and, through FreeType, the font it holds. Glyphs that FreeType cannot
    // load are left out (their characters then count as missing).
    static platform::Result<std::shared_ptr<const Type1Font>> Load(std::span<const std::uint8_t> file);
    // Load, answered from the fonts read before when the file's bytes are the same.
    static platform::Result<std::shared_ptr<const Type1Font>> LoadShared(std::span<const std::uint8_t> file);

    const std::string &PostScriptName() const { return postScriptName_; }
    const Type1Metrics &Metrics() const { return metrics_; }
    const Type1Program &Program() const { return program_; }
    int CharacterCount() const { return static_cast<int>(glyphOf_.size()); }

    // The glyph of a character, or nullptr when the font has none.
    const Type1Glyph *GlyphFor(char32_t character) const;

private:
    Type1Font() = default;

    Type1Program program_;
    std::string postScriptName_;
    Type1Metrics metrics_;
    std::vector<Type1Glyph> glyphs_;
    std::unordered_map<char32_t, std::size_t> glyphOf_; // index into glyphs_
};

} // namespace fonts
