#include "fonts/font_metrics.h"
#include "fonts/installed_fonts.h"
#include "fonts/text_width.h"
#include "fonts/truetype_tables.h"
#include "fonts_test_font.h"
#include "platform/system_fonts.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

using fonts::CharacterMapChoice;
using fonts::EncodingTable;
using fonts::FontKind;
using fonts::TrueTypeTables;
using fonts_test::BuildFont;
using fonts_test::TestFont;

const char *const kLiberationSans = "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf";
const char *const kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char *const kZenHei = "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc";
const char *const kNimbusSansType1 = "/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.t1";

std::vector<std::uint8_t> ReadBytes(const char *path)
{
    const std::string text = testing_support::ReadFile(path);
    return {text.begin(), text.end()};
}

std::optional<fonts::FontRecord> Build(const std::vector<std::uint8_t> &bytes,
                                       std::string_view name = "Test Face", int charset = 0)
{
    return fonts::BuildInstalledFont(name, bytes, charset, EncodingTable{});
}

TEST(FontsTrueType, InstalledFontsByFaceName)
{
    const struct {
        const char *face;
        const char *postScriptName;
        long flags;
        std::array<double, 4> box;
        int capHeight, xHeight, ascender, descender, underlinePosition, underlineThickness;
        double italicAngle;
    } cases[] = {
        {"Liberation Sans", "LiberationSans", 0x20, {-203, -303, 1050, 910}, 688, 528, 728, -210,
         -33, 73, 0},
        // OS/2 version 1: no x-height or cap height.
        {"DejaVu Sans", "DejaVuSans", 0x20, {-1021, -463, 1793, 1232}, 666, 0, 760, -240, -20, 44,
         0},
        {"Liberation Mono", "LiberationMono", 0x21, {-24, -300, 609, 833}, 659, 528, 613, -188,
         -192, 41, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.face);
        auto font = fonts::LoadInstalledFont(c.face, EncodingTable{});
        ASSERT_TRUE(font);
        EXPECT_EQ(font->name, c.face);
        EXPECT_EQ(font->postScriptName, c.postScriptName);
        EXPECT_EQ(font->kind, FontKind::TrueType);
        EXPECT_EQ(font->encoding, 0);
        EXPECT_EQ(font->encodingScheme, "AdobeStandardEncoding");
        EXPECT_EQ(font->flags, c.flags);
        EXPECT_EQ(font->boundingBox, c.box);
        EXPECT_EQ(font->capHeight, c.capHeight);
        EXPECT_EQ(font->xHeight, c.xHeight);
        EXPECT_EQ(font->ascender, c.ascender);
        EXPECT_EQ(font->descender, c.descender);
        EXPECT_EQ(font->underlinePosition, c.underlinePosition);
        EXPECT_EQ(font->underlineThickness, c.underlineThickness);
        EXPECT_DOUBLE_EQ(font->italicAngle, c.italicAngle);
        EXPECT_EQ(font->stemV, 87);
        EXPECT_EQ(font->stemH, 0);
        EXPECT_EQ(font->charset, 0);
        EXPECT_FALSE(font->cjk);
        ASSERT_NE(font->trueTypeTables, nullptr);
        EXPECT_EQ(font->trueTypeTables->names[1].value_or(""), c.face);
    }
}

TEST(FontsTrueType, WidthsOfAKnownString)
{
    auto font = fonts::LoadInstalledFont("Liberation Sans", EncodingTable{});
    ASSERT_TRUE(font);
    // Liberation Sans has the advance widths of Helvetica.
    EXPECT_EQ(font->widths['H'], 722);
    EXPECT_EQ(font->widths['e'], 556);
    EXPECT_EQ(font->widths['l'], 222);
    EXPECT_EQ(font->widths['o'], 556);
    EXPECT_EQ(font->widths[0x80], 556); // Euro through U+20AC
    EXPECT_EQ(font->widths[0xA0], font->widths[' ']);
    EXPECT_NEAR(fonts::TextWidth(*font, "Hello", 0, 10, {}), 22.78, 1e-9);

    auto mono = fonts::LoadInstalledFont("Liberation Mono", EncodingTable{});
    ASSERT_TRUE(mono);
    for (int code = 32; code < 256; ++code)
        EXPECT_EQ(mono->widths[code], 600) << code;
}

TEST(FontsTrueType, BoldNamesAndHeavyWeightsForceBold)
{
    // There is no family "Liberation Sans Bold": the name stands for the bold face of
    // Liberation Sans (weight 700), and the name alone would force bold too.
    auto bold = fonts::LoadInstalledFont("Liberation Sans Bold", EncodingTable{});
    ASSERT_TRUE(bold);
    EXPECT_EQ(bold->stemV, 165);
    EXPECT_EQ(bold->flags, 0x40020);
    auto regular = fonts::LoadInstalledFont("Liberation Sans", EncodingTable{});
    ASSERT_TRUE(regular);
    EXPECT_EQ(regular->stemV, 87);

    const struct {
        std::uint16_t weight;
        int stemV;
    } weights[] = {{100, 52}, {400, 87}, {700, 165}, {900, 241}};
    for (const auto &w : weights) {
        TestFont font;
        font.weightClass = w.weight;
        auto record = Build(BuildFont(font));
        ASSERT_TRUE(record);
        EXPECT_EQ(record->stemV, w.stemV) << w.weight;
        EXPECT_EQ((record->flags & fonts::kFlagForceBold) != 0, w.stemV > 135) << w.weight;
    }
}

TEST(FontsTrueType, CjkCollectionFaceAndCharset)
{
    auto font = fonts::LoadInstalledFont("WenQuanYi Zen Hei", EncodingTable{});
    ASSERT_TRUE(font);
    EXPECT_EQ(font->charset, platform::kGb2312Charset);
    EXPECT_TRUE(font->cjk);
    EXPECT_EQ(font->kind, FontKind::TrueType);
    ASSERT_GE(font->fontData.size(), 4u);
    EXPECT_EQ(font->fontData[0], 0); // a standalone face, not the collection
    EXPECT_EQ(font->fontData[1], 1);
    EXPECT_GT(font->widths['A'], 0);

    EXPECT_EQ(platform::WindowsCharset(ReadBytes(kLiberationSans)), platform::kAnsiCharset);
    EXPECT_EQ(platform::WindowsCharset(ReadBytes(kDejaVuSans)), platform::kAnsiCharset);
}

TEST(FontsTrueType, CharsetFromCodePageBits)
{
    const struct {
        std::uint32_t codePages;
        int charset;
    } cases[] = {
        {0x1, 0},
        {1u << 17, 128},
        {1u << 18, 134},
        {1u << 19, 129},
        {1u << 20, 136},
        {(1u << 17) | (1u << 19), 128},
        {0x003E0001, 134}, // pan-CJK
        {1u << 21, 0},     // Korean Johab is not one of them
    };
    for (const auto &c : cases) {
        TestFont font;
        font.codePageRange1 = c.codePages;
        EXPECT_EQ(platform::WindowsCharset(BuildFont(font)), c.charset) << std::hex << c.codePages;
    }
    TestFont old;
    old.os2Version = 0;
    old.codePageRange1 = 1u << 18;
    EXPECT_EQ(platform::WindowsCharset(BuildFont(old)), 0);
    TestFont symbol;
    symbol.cmaps = {{3, 0, 4, {{0xF020, 0xF07E, 1}}}};
    symbol.codePageRange1 = 1u << 18;
    EXPECT_EQ(platform::WindowsCharset(BuildFont(symbol)), platform::kSymbolCharset);
}

TEST(FontsTrueType, CollectionFacesExtractAndParse)
{
    const std::vector<std::uint8_t> ttc = ReadBytes(kZenHei);
    for (int index = 0; index < 3; ++index) {
        auto face = platform::ExtractCollectionFace(ttc, index);
        ASSERT_TRUE(face) << index;
        auto tables = TrueTypeTables::Read(*face, CharacterMapChoice::FirstWindows);
        ASSERT_TRUE(tables) << index;
        EXPECT_TRUE(tables->names[1].value_or("").starts_with("WenQuanYi Zen Hei")) << index;
    }
    EXPECT_FALSE(platform::ExtractCollectionFace(ttc, 3));
    EXPECT_FALSE(platform::ExtractCollectionFace(ttc, -1));
    EXPECT_FALSE(platform::ExtractCollectionFace(ReadBytes(kDejaVuSans), 0));
    for (std::size_t length : {std::size_t{0}, std::size_t{11}, std::size_t{16}, std::size_t{400},
                               ttc.size() / 2}) {
        const std::vector<std::uint8_t> cut(ttc.begin(), ttc.begin() + length);
        EXPECT_FALSE(platform::ExtractCollectionFace(cut, 0)) << length;
    }
}

TEST(FontsTrueType, NonTrueTypeDataIsRefused)
{
    EXPECT_FALSE(Build(ReadBytes(kNimbusSansType1)));
    EXPECT_FALSE(Build(ReadBytes(kZenHei))); // a whole collection is not one face
    EXPECT_FALSE(Build({}));
    EXPECT_FALSE(Build({0, 1, 0}));
    TestFont cff;
    cff.cff = true;
    auto record = Build(BuildFont(cff));
    ASSERT_TRUE(record);
    EXPECT_EQ(record->kind, FontKind::TrueType); // by face name every font counts as TrueType
}

TEST(FontsTrueType, TruncatedFontsAreRefused)
{
    const std::vector<std::uint8_t> bytes = ReadBytes(kLiberationSans);
    std::size_t tablesEnd = 0;
    for (const char *tag : {"cmap", "head", "hhea", "hmtx", "OS/2", "post", "name", "glyf"})
        tablesEnd = std::max(tablesEnd, fonts_test::LocateTable(bytes, tag)->offset +
                                            fonts_test::LocateTable(bytes, tag)->length);
    for (std::size_t length : {std::size_t{4}, std::size_t{12}, std::size_t{13}, std::size_t{200},
                               bytes.size() / 3, tablesEnd - 1}) {
        const std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + length);
        EXPECT_FALSE(TrueTypeTables::Read(cut, CharacterMapChoice::FirstWindows)) << length;
        EXPECT_FALSE(TrueTypeTables::Read(cut, CharacterMapChoice::WindowsAndMacRoman)) << length;
    }
    EXPECT_TRUE(TrueTypeTables::Read(bytes, CharacterMapChoice::FirstWindows));
}

TEST(FontsTrueType, MalformedTablesAreRefused)
{
    const std::vector<std::uint8_t> good = BuildFont(TestFont{});
    ASSERT_TRUE(TrueTypeTables::Read(good, CharacterMapChoice::FirstWindows));
    const struct {
        const char *what;
        const char *tag;
        bool directory; // patch the directory record instead of the table
        std::size_t offset;
        bool wide;
        std::uint32_t value;
    } cases[] = {
        {"signature 'true'", nullptr, false, 0, true, 0x74727565},
        {"units per em 0", "head", false, 18, false, 0},
        {"no long horizontal metrics", "hhea", false, 34, false, 0},
        {"more long metrics than hmtx holds", "hhea", false, 34, false, 60000},
        {"table beyond the file", "post", true, 8, true, 0x7FFFFFF0},
        {"table length beyond the file", "name", true, 12, true, 0x10000},
        {"head shorter than its fields", "head", true, 12, true, 40},
        {"OS/2 shorter than its oldest form", "OS/2", true, 12, true, 60},
        {"cmap subtable beyond the table", "cmap", false, 8, true, 0xFFFF},
        {"odd segment count", "cmap", false, 12 + 6, false, 3},
        {"no segments", "cmap", false, 12 + 6, false, 0},
        {"segment arrays beyond the table", "cmap", false, 12 + 6, false, 4000},
        {"first Windows map not format 4", "cmap", false, 12, false, 6},
        {"no Windows map", "cmap", false, 4, false, 1},
        {"33 cmap subtables", "cmap", false, 2, false, 33},
        {"name string beyond the table", "name", false, 4, false, 0xFFF0},
        {"missing cmap", "cmap", true, 0, true, 0x78787878},
        {"missing hhea", "hhea", true, 0, true, 0x78787878},
    };
    for (const auto &c : cases) {
        std::vector<std::uint8_t> bytes = good;
        std::size_t at = c.offset;
        if (c.tag) {
            auto table = fonts_test::LocateTable(bytes, c.tag);
            ASSERT_TRUE(table) << c.what;
            at += c.directory ? table->record : table->offset;
        }
        if (c.wide)
            fonts_test::PutU32(bytes, at, c.value);
        else
            fonts_test::PutU16(bytes, at, c.value);
        EXPECT_FALSE(TrueTypeTables::Read(bytes, CharacterMapChoice::FirstWindows)) << c.what;
        EXPECT_FALSE(Build(bytes)) << c.what;
    }
}

TEST(FontsTrueType, DamagedBytesNeverCrash)
{
    // Random damage to a real font and to a small one: any outcome but a crash is fine, and the
    // run is repeatable.
    std::mt19937 random(20240611);
    for (const std::vector<std::uint8_t> &original :
         {BuildFont(TestFont{}), ReadBytes(kDejaVuSans)}) {
        for (int round = 0; round < 300; ++round) {
            std::vector<std::uint8_t> bytes = original;
            const int changes = 1 + static_cast<int>(random() % 8);
            for (int i = 0; i < changes; ++i) {
                // Mostly the directory and the first tables, where the offsets are.
                const std::size_t span = random() % 4 == 0 ? bytes.size() : std::min<std::size_t>(bytes.size(), 2048);
                bytes[random() % span] = static_cast<std::uint8_t>(random());
            }
            auto tables = TrueTypeTables::Read(bytes, CharacterMapChoice::WindowsAndMacRoman);
            auto record = Build(bytes);
            if (record)
                (void)fonts::TextWidth(*record, "Hello", 0, 12, {});
        }
    }
}

TEST(FontsTrueType, SegmentMapLookup)
{
    fonts::SegmentCharacterMap map;
    map.segmentCount = 3;
    map.startCodes = {10, 30, 0xFFFF};
    map.endCodes = {20, 40, 0xFFFF};
    map.idDeltas = {100, 5, 1};
    // Segment 1 reads glyphIdArray from index 0: its offset counts from its own slot, two slots
    // before the array.
    map.idRangeOffsets = {0, 4, 0};
    map.glyphIdArray = {7, 0, 9, 65535};
    const struct {
        std::uint32_t code;
        std::uint16_t glyph;
    } cases[] = {
        {5, 0},     {10, 110},  {20, 120}, {21, 0},  {29, 0}, {30, 12},
        {31, 0},    {32, 14},   {33, 4},   {34, 0},  {40, 0}, {0xFFFF, 0},
        {0x10000, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(map.GlyphFor(c.code), c.glyph) << c.code;

    fonts::SegmentCharacterMap wrapping = map;
    wrapping.idDeltas = {65526, 5, 1}; // -10
    EXPECT_EQ(wrapping.GlyphFor(12), 2);
    EXPECT_EQ(wrapping.GlyphFor(5), 0);
}

TEST(FontsTrueType, StandardNameLoadsReconcileTheEncoding)
{
    TestFont unicode;
    unicode.advances = {1000, 400};
    unicode.cmaps = {{1, 0, 6, {{0x41, 0x41, 1}}}, {3, 1, 4, {{0x41, 0x41, 1}}}};
    TestFont symbol = unicode;
    symbol.cmaps = {{3, 0, 4, {{0x41, 0x41, 1}}}};
    symbol.firstCharIndex = 0x41;
    TestFont macOnly = unicode;
    macOnly.cmaps = {{1, 0, 6, {{0x41, 0x42, 1}}}};
    TestFont cffUnicode = unicode;
    cffUnicode.cff = true;

    const struct {
        const char *what;
        const TestFont &font;
        int requested;
        std::optional<int> encoding; // empty: refused
        long symbolicFlag;
    } cases[] = {
        {"winansi from a Unicode map", unicode, 0, 0, 0},
        {"winansi from a Symbol map", symbol, 0, -1, fonts::kFlagSymbolic},
        {"winansi without a Windows map", macOnly, 0, std::nullopt, 0},
        {"builtin from a Symbol map", symbol, -1, -1, fonts::kFlagSymbolic},
        {"builtin from a Unicode map", unicode, -1, 0, 0},
        // Only a Windows Unicode map makes the scheme AdobeStandardEncoding; otherwise the font
        // counts as symbolic.
        {"builtin from a Mac map only", macOnly, -1, 1, fonts::kFlagSymbolic},
        {"macroman from the Mac map", unicode, 1, 1, fonts::kFlagSymbolic},
        {"macroman without a Mac map", symbol, 1, std::nullopt, 0},
        {"ebcdic from a Windows map", unicode, 2, 2, 0},
        {"ebcdic without a Windows map", macOnly, 2, std::nullopt, 0},
    };
    for (const auto &c : cases) {
        auto record = fonts::BuildInstalledFontForStandardName("Std", BuildFont(c.font),
                                                               c.requested, EncodingTable{});
        ASSERT_EQ(record.has_value(), c.encoding.has_value()) << c.what;
        if (!record)
            continue;
        EXPECT_EQ(record->encoding, *c.encoding) << c.what;
        EXPECT_EQ(record->flags & fonts::kFlagSymbolic, c.symbolicFlag) << c.what;
        EXPECT_EQ(record->kind, FontKind::TrueType) << c.what;
        EXPECT_EQ(record->charset, 0) << c.what;
    }

    // Widths by encoding: winansi 'A' and ebcdic 0xC1 are U+0041; macroman takes byte 'A'
    // straight through the Mac map; the symbol font measures 'A' at first char (0x00) + 0x41.
    EncodingTable encodings;
    auto width = [&](const TestFont &font, int encoding, int code) {
        auto record = fonts::BuildInstalledFontForStandardName("Std", BuildFont(font), encoding,
                                                               encodings);
        return record ? record->widths[code] : -1;
    };
    EXPECT_EQ(width(unicode, 0, 'A'), 400);
    EXPECT_EQ(width(unicode, 0, 'B'), 1000);
    EXPECT_EQ(width(unicode, 2, 0xC1), 400);
    EXPECT_EQ(width(macOnly, 1, 'A'), 400);
    EXPECT_EQ(width(symbol, 0, 'A'), 400);

    auto cff = fonts::BuildInstalledFontForStandardName("Std", BuildFont(cffUnicode), 0, encodings);
    ASSERT_TRUE(cff);
    EXPECT_EQ(cff->kind, FontKind::Cff);
    std::vector<std::uint8_t> noGlyf = BuildFont(unicode);
    fonts_test::PutU32(noGlyf, fonts_test::LocateTable(noGlyf, "glyf")->record, 0x78787878);
    EXPECT_FALSE(fonts::BuildInstalledFontForStandardName("Std", noGlyf, 0, encodings));
}

TEST(FontsTrueType, OptionalTablesMissing)
{
    TestFont font;
    font.withOs2 = false;
    font.unitsPerEm = 2048;
    font.advances = {1024, 2048};
    font.cmaps = {{3, 1, 4, {{0x20, 0x7E, 1}}}};
    auto record = Build(BuildFont(font));
    ASSERT_TRUE(record);
    EXPECT_EQ(record->capHeight, 666);
    EXPECT_EQ(record->xHeight, 0);
    EXPECT_EQ(record->ascender, 800);
    EXPECT_EQ(record->descender, -200);
    EXPECT_EQ(record->stemV, 87);
    EXPECT_EQ(record->widths['A'], 1000);
    EXPECT_EQ(record->widths[0x80], 500); // no Euro: the missing glyph
    EXPECT_EQ(record->widths[0], 500);    // control codes look up U+0000

    TestFont oldOs2;
    oldOs2.os2Version = 1;
    record = Build(BuildFont(oldOs2));
    ASSERT_TRUE(record);
    EXPECT_EQ(record->capHeight, 666);
    EXPECT_EQ(record->xHeight, 0);
    EXPECT_EQ(record->ascender, 750);
}

TEST(FontsMetrics, ScalingRoundsHalfAwayFromZero)
{
    const struct {
        int value;
        unsigned unitsPerEm;
        int scaled;
    } cases[] = {
        {1, 2048, 0},     {2, 2048, 1},    {1, 2000, 1},     {-1, 2000, -1}, {-3, 2000, -2},
        {3, 2000, 2},     {-431, 2048, -210}, {1409, 2048, 688}, {0, 1000, 0}, {-32768, 16, -2048000},
    };
    for (const auto &c : cases)
        EXPECT_EQ(fonts::ScaleToGlyphSpace(c.value, c.unitsPerEm), c.scaled)
            << c.value << "/" << c.unitsPerEm;
}

TEST(FontsMetrics, ComputeFontFlags)
{
    const struct {
        const char *name;
        bool fixedPitch;
        const char *scheme;
        double italicAngle;
        int stemV;
        long flags;
    } cases[] = {
        {"Arial", false, "AdobeStandardEncoding", 0, 87, 0x20},
        {"Courier New", true, "AdobeStandardEncoding", 0, 87, 0x21},
        {"Wingdings", false, "FontSpecific", 0, 87, 0x4},
        {"Arial Italic", false, "AdobeStandardEncoding", -12, 87, 0x60},
        {"Upright", false, "AdobeStandardEncoding", 5, 87, 0x20},
        {"Arial Bold", false, "AdobeStandardEncoding", 0, 87, 0x40020},
        {"Arial bold", false, "AdobeStandardEncoding", 0, 87, 0x20},
        {"Heavy", false, "AdobeStandardEncoding", 0, 136, 0x40020},
        {"Medium", false, "AdobeStandardEncoding", 0, 135, 0x20},
        {"Petite Caps", false, "AdobeStandardEncoding", 0, 87, 0x20020},
        {"GaramondSC", false, "AdobeStandardEncoding", 0, 87, 0x20020},
        {"GaramondSc", false, "AdobeStandardEncoding", 0, 87, 0x20},
        {"SC", false, "FontSpecific", -1, 200, 0x40000 | 0x20000 | 0x40 | 0x4},
    };
    for (const auto &c : cases) {
        fonts::FontRecord record;
        record.name = c.name;
        record.fixedPitch = c.fixedPitch;
        record.encodingScheme = c.scheme;
        record.italicAngle = c.italicAngle;
        record.stemV = c.stemV;
        fonts::ComputeFontFlags(record);
        EXPECT_EQ(record.flags, c.flags) << c.name;
    }
}

TEST(FontsPlatform, InstalledFamiliesAreScalableFormatsOnly)
{
    const std::vector<std::string> families = platform::InstalledFontFamilies();
    for (const char *expected : {"Liberation Sans", "DejaVu Sans", "WenQuanYi Zen Hei", "Nimbus Sans"})
        EXPECT_TRUE(std::binary_search(families.begin(), families.end(), expected)) << expected;
    EXPECT_TRUE(std::is_sorted(families.begin(), families.end()));
    EXPECT_EQ(std::adjacent_find(families.begin(), families.end()), families.end());
    // Aliases such as "sans-serif" and "Helvetica" are not fonts of their own.
    for (const char *alias : {"sans-serif", "Helvetica", "monospace"})
        EXPECT_FALSE(std::binary_search(families.begin(), families.end(), alias)) << alias;
}

TEST(FontsPlatform, FaceNamesReachFontconfig)
{
    auto face = platform::MatchFontFace("Liberation Serif");
    ASSERT_TRUE(face);
    EXPECT_EQ(face->family, "Liberation Serif");
    EXPECT_EQ(face->data, ReadBytes(face->file.c_str())); // a plain font file is unchanged
    EXPECT_FALSE(platform::MatchFontFace(std::string("Liberation\0Sans", 15)));
    auto bold = platform::MatchFontFace("Liberation Serif", {true, false});
    ASSERT_TRUE(bold);
    EXPECT_NE(bold->file, face->file);
}

} // namespace
