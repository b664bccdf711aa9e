#include "fonts/type1_codes.h"

namespace fonts {

namespace {

// Where characters go that cannot keep their own code, in the order they are taken: codes beyond
// ASCII first, so that ASCII characters used later still find their own free. Code 32 is only
// ever the space's: readers add word spacing to it.
struct CodeRange {
    int first;
    int last;
};
constexpr CodeRange kSpareCodes[] = {{0x80, 0xFF}, {0x21, 0x7F}, {Type1Codes::kFirstAssignableCode, 0x1F}};

} // namespace

std::optional<std::uint8_t> Type1Codes::CodeFor(char32_t character)
{
    if (auto known = codeOf_.find(character); known != codeOf_.end())
        return known->second;
    if (character == 0 || !font_->GlyphFor(character))
        return std::nullopt;
    std::optional<std::uint8_t> code;
    if (character >= 0x20 && character < 0x80 && characterOf_[character] == 0) {
        code = static_cast<std::uint8_t>(character);
    } else {
        for (const CodeRange &range : kSpareCodes) {
            for (int c = range.first; !code && c <= range.last; ++c) {
                if (characterOf_[static_cast<std::size_t>(c)] == 0)
                    code = static_cast<std::uint8_t>(c);
            }
        }
    }
    if (!code)
        return std::nullopt;
    characterOf_[*code] = character;
    codeOf_.emplace(character, *code);
    return code;
}

std::vector<std::uint8_t> Type1Codes::UsedCodes() const
{
    std::vector<std::uint8_t> codes;
    for (int code = 0; code < 256; ++code) {
        if (characterOf_[static_cast<std::size_t>(code)] != 0)
            codes.push_back(static_cast<std::uint8_t>(code));
    }
    return codes;
}

const Type1Glyph *Type1Codes::GlyphOf(std::uint8_t code) const
{
    return characterOf_[code] == 0 ? nullptr : font_->GlyphFor(characterOf_[code]);
}

} // namespace fonts
