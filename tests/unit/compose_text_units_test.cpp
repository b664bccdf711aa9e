// The units stamp text is broken into, and the room a line has on the page.
#include "compose/text_shaper.h"
#include "compose/text_stamp.h"

#include <gtest/gtest.h>

namespace {

TEST(ComposeTextUnits, Utf8DecodesAndStrayBytesReadAsWindows1252)
{
    const struct {
        const char *text;
        std::u32string expected;
    } cases[] = {
        {"a\xC3\xA9", U"a\u00E9"},
        {"\xE7\xAC\xAC", U"\u7B2C"},
        {"\xF0\x9F\x98\x80", U"\U0001F600"},
        {"caf\xE9", U"caf\u00E9"},          // a Latin-1 file name
        {"\x80", U"\u20AC"},                // Windows-1252's euro
        {"\xC0\xAF", U"\u00C0\u00AF"},      // overlong: two stray bytes
        {"\xED\xA0\x80", U"\u00ED\u00A0\u20AC"}, // a surrogate is no character
        {"\xE7\xAC", U"\u00E7\u00AC"},      // cut at the end
    };
    for (const auto &c : cases) {
        std::u32string decoded;
        for (const auto &character : compose::DecodeUtf8(c.text))
            decoded.push_back(character.value);
        EXPECT_EQ(decoded, c.expected) << c.text;
    }
}

TEST(ComposeTextUnits, ALineBreaksBetweenCharactersAndNeverBeforeAMark)
{
    EXPECT_EQ(compose::TextUnitLength("ab", 0), 1u);
    EXPECT_EQ(compose::TextUnitLength("\xC3\xA9x", 0), 2u);
    EXPECT_EQ(compose::TextUnitLength("e\xCC\x81x", 0), 3u);                 // e + combining acute
    EXPECT_EQ(compose::TextUnitLength("\xE0\xA4\xA8\xE0\xA4\xBF", 0), 6u); // न + vowel sign i
    EXPECT_EQ(compose::TextUnitLength("ab", 2), 0u);
}

TEST(ComposeTextUnits, RoomAlongTheLine)
{
    const struct {
        int angle;
        int room;
    } cases[] = {{0, 595}, {180, 595}, {90, 842}, {270, 842}, {-90, 842}, {45, 841}, {30, 687}};
    for (const auto &c : cases)
        EXPECT_EQ(compose::LineRoom(595, 842, c.angle), c.room) << c.angle;
}

} // namespace
