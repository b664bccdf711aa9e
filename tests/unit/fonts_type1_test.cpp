// Type 1 font files: the program's parts from each file form, files that are damaged, and what
// FreeType gives for an installed Type 1 font (name, metrics, glyphs, codes).
#include "fonts/type1_codes.h"
#include "fonts/type1_font.h"
#include "fonts/type1_objects.h"
#include "fonts/type1_program.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

constexpr const char *kNimbusRoman = "/usr/share/fonts/type1/urw-base35/NimbusRoman-Regular.t1";
constexpr const char *kNimbusRomanItalic = "/usr/share/fonts/type1/urw-base35/NimbusRoman-Italic.t1";

#define NEEDS_URW_FONTS()                                                                                    \
    if (!std::filesystem::exists(kNimbusRoman) || !std::filesystem::exists(kNimbusRomanItalic))             \
    GTEST_SKIP() << "the Type 1 fonts of fonts-urw-base35 (" << kNimbusRoman << ") are not installed"

std::vector<std::uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

std::vector<std::uint8_t> ReadBytes(const char *path) { return Bytes(testing_support::ReadFile(path)); }

void AppendSegment(std::string &pfb, int type, std::string_view data)
{
    pfb.push_back(static_cast<char>(0x80));
    pfb.push_back(static_cast<char>(type));
    for (int shift = 0; shift < 32; shift += 8)
        pfb.push_back(static_cast<char>((data.size() >> shift) & 0xFF));
    pfb.append(data);
}

std::string PfbOf(const fonts::Type1Program &program)
{
    std::string pfb;
    AppendSegment(pfb, 1, program.clearText);
    // Split binary segments, as some font tools write them.
    const std::size_t half = program.encrypted.size() / 2;
    AppendSegment(pfb, 2, std::string_view(program.encrypted).substr(0, half));
    AppendSegment(pfb, 2, std::string_view(program.encrypted).substr(half));
    AppendSegment(pfb, 1, fonts::Type1Program::Trailer());
    pfb += "\x80\x03";
    return pfb;
}

std::string PfaOf(const fonts::Type1Program &program)
{
    static const char kHex[] = "0123456789abcdef";
    std::string pfa = program.clearText;
    for (std::size_t i = 0; i < program.encrypted.size(); ++i) {
        const auto byte = static_cast<unsigned char>(program.encrypted[i]);
        pfa.push_back(kHex[byte >> 4]);
        pfa.push_back(kHex[byte & 15]);
        if (i % 32 == 31)
            pfa.push_back('\n');
    }
    pfa += "\n";
    pfa += fonts::Type1Program::Trailer();
    return pfa;
}

TEST(FontsType1, EveryFileFormGivesTheSameProgram)
{
    NEEDS_URW_FONTS();
    const std::string file = testing_support::ReadFile(kNimbusRoman);
    const auto raw = fonts::ReadType1Program(Bytes(file));
    ASSERT_TRUE(raw) << raw.error().message;
    // The cleartext runs to "eexec" and its line end; the binary part follows it directly and
    // ends where the trailer's zeros begin.
    EXPECT_EQ(file.compare(0, raw->clearText.size(), raw->clearText), 0);
    EXPECT_TRUE(raw->clearText.ends_with("eexec\r")) << raw->clearText.substr(raw->clearText.size() - 10);
    EXPECT_EQ(file.compare(raw->clearText.size(), raw->encrypted.size(), raw->encrypted), 0);
    const std::string rest = file.substr(raw->clearText.size() + raw->encrypted.size());
    EXPECT_EQ(std::count(rest.begin(), rest.end(), '0'), 512);
    EXPECT_NE(rest.find("cleartomark"), std::string::npos);

    for (const auto &[form, bytes] : {std::pair{"pfb", PfbOf(*raw)}, std::pair{"pfa", PfaOf(*raw)}}) {
        const auto program = fonts::ReadType1Program(Bytes(bytes));
        ASSERT_TRUE(program) << form << ": " << program.error().message;
        EXPECT_EQ(program->clearText, raw->clearText) << form;
        EXPECT_EQ(program->encrypted, raw->encrypted) << form;
        const auto font = fonts::Type1Font::Load(Bytes(bytes));
        ASSERT_TRUE(font) << form << ": " << font.error().message;
        EXPECT_EQ((*font)->PostScriptName(), "NimbusRoman-Regular") << form;
    }
}

TEST(FontsType1, DamagedFilesAreRefusedWithAReason)
{
    NEEDS_URW_FONTS();
    const std::string file = testing_support::ReadFile(kNimbusRoman);
    const auto program = fonts::ReadType1Program(Bytes(file));
    ASSERT_TRUE(program);
    const std::string pfb = PfbOf(*program);
    const std::size_t clearLength = program->clearText.size();
    std::string pastEnd = pfb;
    pastEnd[6 + clearLength + 5] = '\x7F'; // the first binary segment claims 2 GB
    std::string flipped = file;
    for (std::size_t at = clearLength + 100; at < file.size() - 2000; at += 997)
        flipped[at] = static_cast<char>(flipped[at] ^ 0x5A);
    std::string badHex = PfaOf(*program);
    badHex[clearLength + 40] = 'g';

    const struct {
        const char *name;
        std::string bytes;
        bool programReads; // the parts can be found; the font in them is what is damaged
    } cases[] = {
        {"empty", "", false},
        {"not a font", "<html>", false},
        {"cleartext only", program->clearText.substr(0, clearLength - 7), false},
        {"nothing after eexec", program->clearText, false},
        {"segment header cut off", pfb.substr(0, 4), false},
        {"segment past the end", pastEnd, false},
        {"pfb cut inside the binary part", pfb.substr(0, clearLength + 6 + 6 + 5000), false},
        {"binary segment first", std::string("\x80\x02\x04\x00\x00\x00" "abcd", 10), false},
        {"unknown segment type", pfb.substr(0, 6 + clearLength) + "\x80\x07", false},
        {"hex with a foreign character", badHex, false},
        {"cut inside the binary part", file.substr(0, clearLength + 5000), true},
        {"cut after the first glyphs", file.substr(0, file.size() / 2), true},
        {"bytes flipped in the binary part", flipped, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto read = fonts::ReadType1Program(Bytes(c.bytes));
        EXPECT_EQ(read.ok(), c.programReads) << (read ? "" : read.error().message);
        const auto font = fonts::Type1Font::Load(Bytes(c.bytes));
        ASSERT_FALSE(font.ok());
        EXPECT_FALSE(font.error().message.empty());
    }
}

TEST(FontsType1, AFileCutAnywhereIsReadWithinItsBytes)
{
    NEEDS_URW_FONTS();
    const std::string file = testing_support::ReadFile(kNimbusRoman);
    const auto whole = fonts::ReadType1Program(Bytes(file));
    ASSERT_TRUE(whole);
    for (const auto &[form, bytes] : {std::pair{"t1", file}, std::pair{"pfb", PfbOf(*whole)}, std::pair{"pfa", PfaOf(*whole)}}) {
        for (int step = 1; step < 64; ++step) {
            const std::size_t length = bytes.size() * static_cast<std::size_t>(step) / 64;
            SCOPED_TRACE(std::string(form) + " cut at " + std::to_string(length));
            const auto font = fonts::Type1Font::Load(Bytes(bytes.substr(0, length)));
            if (!font)
                continue;
            // What loads is the font's own program, never bytes from beyond the cut.
            EXPECT_EQ((*font)->Program().clearText, whole->clearText);
            EXPECT_EQ(whole->encrypted.compare(0, (*font)->Program().encrypted.size(), (*font)->Program().encrypted), 0);
            EXPECT_GT((*font)->CharacterCount(), 0);
        }
    }
}

TEST(FontsType1, NameMetricsAndGlyphsComeFromTheFont)
{
    NEEDS_URW_FONTS();
    const auto roman = fonts::Type1Font::Load(ReadBytes(kNimbusRoman));
    ASSERT_TRUE(roman) << roman.error().message;
    const fonts::Type1Font &font = **roman;
    EXPECT_EQ(font.PostScriptName(), "NimbusRoman-Regular");
    // Nimbus Roman has the metrics of Times-Roman.
    const fonts::Type1Metrics &metrics = font.Metrics();
    EXPECT_NEAR(metrics.ascent, 683, 10);
    EXPECT_NEAR(metrics.descent, -217, 10);
    EXPECT_NEAR(metrics.capHeight, 662, 10);
    EXPECT_NEAR(metrics.xHeight, 450, 10);
    EXPECT_EQ(metrics.italicAngle, 0);
    EXPECT_FALSE(metrics.fixedPitch);
    EXPECT_TRUE(metrics.latin);
    EXPECT_LT(metrics.boundingBox[1], 0);
    EXPECT_GT(metrics.boundingBox[3], 683);

    const struct {
        char32_t character;
        const char *glyph;
        int width;
    } glyphs[] = {
        {U'A', "A", 722}, {U' ', "space", 250}, {U'é', "eacute", 444}, {U'ß', "germandbls", 500},
        {U'ł', "lslash", 278}, {U'Ő', "Ohungarumlaut", 722}, {U'€', "Euro", 500},
    };
    for (const auto &g : glyphs) {
        const fonts::Type1Glyph *glyph = font.GlyphFor(g.character);
        ASSERT_TRUE(glyph) << g.glyph;
        EXPECT_EQ(glyph->name, g.glyph);
        EXPECT_EQ(glyph->width, g.width) << g.glyph;
    }
    EXPECT_EQ(font.GlyphFor(U'中'), nullptr);

    const auto italic = fonts::Type1Font::Load(ReadBytes(kNimbusRomanItalic));
    ASSERT_TRUE(italic);
    EXPECT_LT((*italic)->Metrics().italicAngle, 0);
}

TEST(FontsType1, CharactersGetCodesAsTheyAreFirstUsedUpToWhatOneFontHolds)
{
    NEEDS_URW_FONTS();
    auto loaded = fonts::Type1Font::Load(ReadBytes(kNimbusRoman));
    ASSERT_TRUE(loaded);
    fonts::Type1Codes font(*loaded);
    EXPECT_EQ(font.CodeFor(U'é'), 0x80);
    EXPECT_EQ(font.CodeFor(U'A'), 'A'); // ASCII keeps its code
    EXPECT_EQ(font.CodeFor(U'ł'), 0x81);
    EXPECT_EQ(font.CodeFor(U'é'), 0x80); // once given, always the same
    EXPECT_EQ(font.CodeFor(U'中'), std::nullopt);
    EXPECT_EQ(font.CharacterOf(0x81), U'ł');

    // Fill every code with characters the font has; the next one finds none left.
    std::vector<char32_t> characters;
    for (char32_t c = 0x100; c < 0x10000 && characters.size() < 300; ++c) {
        if (font.Font().GlyphFor(c))
            characters.push_back(c);
    }
    ASSERT_GE(characters.size(), 255u);
    int given = 0;
    for (char32_t c : characters) {
        if (font.CodeFor(c))
            ++given;
    }
    EXPECT_EQ(font.UsedCodes().size(), 254u); // every code but 0 and the space's
    EXPECT_EQ(given, 254 - 3 + 1);            // ł had its code already
    EXPECT_EQ(font.CharacterOf(0), U'\0');
    EXPECT_EQ(font.CodeFor(U'B'), std::nullopt); // even ASCII, once every code is taken
    EXPECT_EQ(font.CodeFor(U'A'), 'A');

    // Another document's codes start afresh on the same font.
    fonts::Type1Codes other(*loaded);
    EXPECT_EQ(other.CodeFor(U'ł'), 0x80);
    EXPECT_EQ(other.GlyphOf(0x80)->name, "lslash");
    EXPECT_EQ(other.GlyphOf(0x81), nullptr);
}

TEST(FontsType1, DocumentsShareTheFontReadFromTheSameBytes)
{
    NEEDS_URW_FONTS();
    const std::vector<std::uint8_t> roman = ReadBytes(kNimbusRoman);
    const auto first = fonts::Type1Font::LoadShared(roman);
    const auto again = fonts::Type1Font::LoadShared(ReadBytes(kNimbusRoman));
    const auto italic = fonts::Type1Font::LoadShared(ReadBytes(kNimbusRomanItalic));
    ASSERT_TRUE(first && again && italic);
    EXPECT_EQ(first->get(), again->get());
    EXPECT_NE(first->get(), italic->get());
    std::vector<std::uint8_t> cut = roman;
    cut.resize(roman.size() / 2);
    EXPECT_FALSE(fonts::Type1Font::LoadShared(cut)); // a damaged file never answers from the cache
}

TEST(FontsType1, GlyphNamesThatGiveTheirCharacterBack)
{
    const struct {
        const char *glyph;
        char32_t character;
        bool givesIt;
    } cases[] = {
        {"eacute", U'é', true},     {"A", U'A', true},        {"Euro", U'€', true},
        {"uni0141", U'Ł', true},    {"Lslash", U'Ł', false}, // not in the common Latin sets: the map says it
        {"space", U'\u00A0', false}, {"a.sc", U'a', false},   {"uni0141", U'ł', false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(fonts::GlyphNameGivesCharacter(c.glyph, c.character), c.givesIt) << c.glyph;
}

} // namespace
