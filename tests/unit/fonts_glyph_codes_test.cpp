#include "fonts/glyph_codes.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// Codes are handed out densely, never twice, never a byte a literal string must escape, and the
// ToUnicode map names each with its own length.
TEST(GlyphCodes, ShortCodesAreUniqueAndNeedNoEscapes)
{
    std::set<std::uint32_t> values;
    std::uint32_t index = 0;
    for (; index < 200; ++index) {
        const auto code = fonts::ShortGlyphCode(index);
        ASSERT_TRUE(code);
        EXPECT_TRUE(values.insert(code->value).second) << index;
        const std::string bytes = fonts::GlyphCodeBytes(*code);
        ASSERT_EQ(static_cast<int>(bytes.size()), code->length);
        if (code->length == 1) {
            EXPECT_LT(code->value, 0x80u);
            EXPECT_EQ(std::string("\n\r()\\").find(bytes[0]), std::string::npos) << index;
        } else {
            EXPECT_GE(code->value, 0x8000u);
        }
    }
    EXPECT_EQ(fonts::ShortGlyphCode(122)->length, 1);
    EXPECT_EQ(fonts::ShortGlyphCode(122)->value, 0x7Fu);
    EXPECT_EQ(fonts::ShortGlyphCode(123)->value, 0x8000u);
    EXPECT_EQ(fonts::ShortGlyphCode(123 + 0x7FFF)->value, 0xFFFFu);
    EXPECT_FALSE(fonts::ShortGlyphCode(123 + 0x8000));

    const std::u32string a = U"A", beyond = U"\U0001F600";
    const std::string map = fonts::GlyphCodeToUnicode(
        fonts::GlyphCoding::Short, {{*fonts::ShortGlyphCode(0), &a}, {*fonts::ShortGlyphCode(130), &beyond}});
    EXPECT_NE(map.find("<00> <0041>"), std::string::npos) << map;
    EXPECT_NE(map.find("<8007> <D83DDE00>"), std::string::npos) << map;
    EXPECT_NE(map.find("<8000> <FFFF>"), std::string::npos) << "code space";
}

} // namespace
