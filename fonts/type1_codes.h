// The byte codes one document gives the characters it shows in a Type 1 font: a simple font
// addresses its glyphs through one byte, so each character used gets a code as it is first used.
#pragma once

#include "fonts/type1_font.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace fonts {

class Type1Codes {
public:
    // Code 0 stays unused (a NUL ends C strings on the way to some readers) and code 32 is the
    // space's alone (readers add word spacing to it): 254 characters at most.
    static constexpr int kFirstAssignableCode = 1;

    explicit Type1Codes(std::shared_ptr<const Type1Font> font) : font_(std::move(font)) {}

    const Type1Font &Font() const { return *font_; }

    // The code given to the character before, else the next free one (printable ASCII keeps its
    // own code when free). Empty when the font lacks the character or every code is taken.
    std::optional<std::uint8_t> CodeFor(char32_t character);

    // The character a code was given to; 0 for a free code.
    char32_t CharacterOf(std::uint8_t code) const { return characterOf_[code]; }
    // The glyph a code shows; nullptr for a free code.
    const Type1Glyph *GlyphOf(std::uint8_t code) const;
    // The assigned codes, ascending.
    std::vector<std::uint8_t> UsedCodes() const;

private:
    std::shared_ptr<const Type1Font> font_;
    std::array<char32_t, 256> characterOf_{};
    std::unordered_map<char32_t, std::uint8_t> codeOf_;
};

} // namespace fonts
