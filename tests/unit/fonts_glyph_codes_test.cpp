#include "fonts/cff_cids.h"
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
            EXPECT_EQ(std::string("\n\r()\\", 5).find(bytes[0]), std::string::npos) << index;
            EXPECT_NE(code->value, 0u) << "CID 0 is the missing glyph";
        } else {
            EXPECT_GE(code->value, 0x8000u);
        }
    }
    EXPECT_EQ(fonts::ShortGlyphCode(121)->length, 1);
    EXPECT_EQ(fonts::ShortGlyphCode(121)->value, 0x7Fu);
    EXPECT_EQ(fonts::ShortGlyphCode(122)->value, 0x8000u);
    EXPECT_EQ(fonts::ShortGlyphCode(122 + 0x7FFF)->value, 0xFFFFu);
    EXPECT_FALSE(fonts::ShortGlyphCode(122 + 0x8000));

    const std::u32string a = U"A", beyond = U"\U0001F600";
    const std::string map = fonts::GlyphCodeToUnicode(
        fonts::GlyphCoding::Short, {{*fonts::ShortGlyphCode(0), &a}, {*fonts::ShortGlyphCode(130), &beyond}});
    EXPECT_NE(map.find("<01> <0041>"), std::string::npos) << map;
    EXPECT_NE(map.find("<8008> <D83DDE00>"), std::string::npos) << map;
    EXPECT_NE(map.find("<8000> <FFFF>"), std::string::npos) << "code space";
}

} // namespace

namespace {

// A CFF program small enough to write by hand: header, a Name INDEX with one name, a Top DICT
// INDEX whose dict holds ROS, a five-byte charset offset and the CharStrings offset, and a
// CharStrings INDEX of three empty glyphs.
std::vector<std::uint8_t> TinyCidCff()
{
    std::vector<std::uint8_t> cff{1, 0, 4, 1};                       // header
    const std::vector<std::uint8_t> names{0, 1, 1, 1, 2, 'F'};        // one name "F"
    cff.insert(cff.end(), names.begin(), names.end());
    std::vector<std::uint8_t> dict{139, 139, 139, 12, 30}; // ROS 0 0 0 (string ids do not matter here)
    // After the Top DICT INDEX (5 + 17 bytes) and the empty String and Global Subr INDEXes.
    const std::size_t charStringsAt = 4 + names.size() + 5 + 17 + 4;
    dict.insert(dict.end(), {29, 0, 0, 0, 0, 15});                                // charset (patched later)
    dict.insert(dict.end(), {29, 0, 0, 0, static_cast<std::uint8_t>(charStringsAt), 17}); // CharStrings
    cff.insert(cff.end(), {0, 1, 1, 1, static_cast<std::uint8_t>(dict.size() + 1)});
    cff.insert(cff.end(), dict.begin(), dict.end());
    cff.insert(cff.end(), {0, 0, 0, 0}); // String INDEX, Global Subr INDEX: empty
    cff.insert(cff.end(), {0, 3, 1, 1, 2, 3, 4, 14, 14, 14}); // three one-byte charstrings (endchar)
    return cff;
}

TEST(CffCids, GlyphsGetTheGivenCidsAndDamagedProgramsNone)
{
    const std::vector<std::uint8_t> cff = TinyCidCff();
    ASSERT_TRUE(fonts::IsCidKeyed(cff));
    const std::vector<std::uint16_t> cids{0, 0x41, 0x8001};
    const auto program = fonts::WithCids(cff, cids);
    ASSERT_TRUE(program);
    // The charset follows the original bytes, and the Top DICT points at it.
    ASSERT_EQ(program->size(), cff.size() + 5);
    EXPECT_EQ(std::vector<std::uint8_t>(program->end() - 5, program->end()),
              (std::vector<std::uint8_t>{0, 0x00, 0x41, 0x80, 0x01}));
    const std::size_t operand = 4 + 6 + 5 + 5; // header, names, Top DICT INDEX head, ROS
    EXPECT_EQ((*program)[operand], 29);
    EXPECT_EQ((*program)[operand + 4], cff.size() & 0xFF);

    EXPECT_FALSE(fonts::WithCids(cff, std::vector<std::uint16_t>{0, 1})) << "glyph count differs";
    for (std::size_t length = 0; length < cff.size(); ++length)
        EXPECT_FALSE(fonts::WithCids(std::span(cff.data(), length), cids)) << "cut at " << length;
    std::vector<std::uint8_t> reserved = cff;
    reserved[4 + 6 + 5] = 255; // a reserved byte in the Top DICT
    EXPECT_FALSE(fonts::WithCids(reserved, cids));
    std::vector<std::uint8_t> nameKeyed = cff;
    nameKeyed[4 + 6 + 5 + 4] = 13; // ROS becomes another escaped operator
    EXPECT_FALSE(fonts::IsCidKeyed(nameKeyed));
    EXPECT_FALSE(fonts::WithCids(nameKeyed, cids));
}

} // namespace
