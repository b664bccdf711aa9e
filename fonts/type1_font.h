// An installed Type 1 font read with FreeType: its name, the metrics of its font descriptor, and
// the glyph (name and width) of each character its Unicode map holds; and the byte codes one
// document gives the characters it shows in this font.
#pragma once

#include "fonts/type1_program.h"
#include "platform/result.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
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
    // A simple font addresses at most 256 characters; code 0 stays unused (a NUL ends C strings
    // on the way to some readers) and code 32 is the space's alone.
    static constexpr int kFirstAssignableCode = 1;

    // Reads the program and, through FreeType, the font it holds. Glyphs that FreeType cannot
    // load are left out (their characters then count as missing).
    static platform::Result<std::shared_ptr<Type1Font>> Load(std::span<const std::uint8_t> file);

    const std::string &PostScriptName() const { return postScriptName_; }
    const Type1Metrics &Metrics() const { return metrics_; }
    const Type1Program &Program() const { return program_; }
    int CharacterCount() const { return static_cast<int>(glyphOf_.size()); }

    // The glyph of a character, or nullptr when the font has none.
    const Type1Glyph *GlyphFor(char32_t character) const;

    // The byte code of a character in this document: the code given to it before, else the next
    // free one (printable ASCII keeps its own code when free). Empty when the font lacks the
    // character or every code is taken.
    std::optional<std::uint8_t> CodeFor(char32_t character);

    // The character a code was given to; 0 for a free code.
    char32_t CharacterOf(std::uint8_t code) const { return characterOf_[code]; }
    // The assigned codes, ascending.
    std::vector<std::uint8_t> UsedCodes() const;

private:
    Type1Font() = default;

    Type1Program program_;
    std::string postScriptName_;
    Type1Metrics metrics_;
    std::vector<Type1Glyph> glyphs_;
    std::unordered_map<char32_t, std::size_t> glyphOf_; // index into glyphs_
    std::array<char32_t, 256> characterOf_{};
    std::unordered_map<char32_t, std::uint8_t> codeOf_;
};

} // namespace fonts
