#include "fonts/font_selection.h"
#include "fonts_test_font.h"
#include "platform/system_fonts.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>

#include <fontconfig/fontconfig.h>

#include <string>
#include <vector>

namespace {

using fonts::EncodingTable;
using fonts::FontKind;
using fonts::FontTable;

// A font table with the object-id source of a fresh document.
struct Document {
    EncodingTable encodings;
    FontTable fonts;
    long lastId = 0;
    fonts::NewObjectIdFunction newId = [this] { return ++lastId; };

    int Standard(std::string_view name, std::string_view encoding = "host")
    {
        return fonts::FindStandardFont(fonts, encodings, name, encoding, newId);
    }
    int System(std::string_view name)
    {
        return fonts::FindSystemFont(fonts, encodings, name, newId);
    }
    int Select(std::string_view name)
    {
        return fonts::SelectTextFont(fonts, encodings, name, "host", newId);
    }
};

TEST(FontsSelection, StandardFontsAreCopiedOnceAndReused)
{
    Document doc;
    EXPECT_EQ(doc.Standard("Times-Roman"), 0);
    EXPECT_EQ(doc.Standard("Helvetica-Bold"), 1);
    EXPECT_EQ(doc.Standard("Times-Roman"), 0);
    EXPECT_EQ(doc.Select("Times-Roman"), 0);
    ASSERT_EQ(doc.fonts.Count(), 2);
    EXPECT_EQ(doc.lastId, 2); // one font object per font

    const fonts::FontRecord &times = *doc.fonts.At(0);
    EXPECT_EQ(times.name, "Times-Roman");
    EXPECT_EQ(times.kind, FontKind::Standard);
    EXPECT_EQ(times.encoding, 0);
    EXPECT_EQ(times.objectId, 1);
    EXPECT_EQ(times.flags, 0x20);
    EXPECT_EQ(times.encodingScheme, "AdobeStandardEncoding");
    EXPECT_EQ(times.widths[65], 722);
    EXPECT_EQ(times.charset, 0);
    EXPECT_FALSE(times.cjk);
    EXPECT_TRUE(times.fontData.empty());
    EXPECT_EQ(doc.fonts.At(1)->objectId, 2);
}

TEST(FontsSelection, RejectedRequestsLeaveTheTableAlone)
{
    Document doc;
    ASSERT_EQ(doc.Standard("Courier"), 0);
    const std::string name32(32, 'x');
    const struct {
        const char *what;
        int result;
    } cases[] = {
        {"empty name", doc.Standard("")},
        {"empty encoding name", doc.Standard("Courier", "")},
        {"unknown encoding name", doc.Standard("Courier", "latin9")},
        {"32-byte face name", doc.System(name32)},
        {"32-byte standard-looking name", doc.Standard(name32)},
        {"32-byte name through the text font selection", doc.Select(name32)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.result, -1) << c.what;
    EXPECT_EQ(doc.fonts.Count(), 1);
    EXPECT_EQ(doc.lastId, 1);
    // Without an object-id source (no writer) nothing is searched.
    EXPECT_EQ(fonts::FindStandardFont(doc.fonts, doc.encodings, "Courier", "host", nullptr), -1);
    EXPECT_EQ(fonts::FindSystemFont(doc.fonts, doc.encodings, "Courier", {}), -1);
}

TEST(FontsSelection, TableDoublesAndKeepsIndexes)
{
    Document doc;
    std::vector<std::string> names;
    for (int i = 0; i < 33; ++i) {
        names.push_back("Plattero Missing Face " + std::to_string(i));
        ASSERT_EQ(doc.System(names.back()), i) << names.back();
        const std::size_t expected = i < 16 ? 16 : i < 32 ? 32 : 64;
        EXPECT_EQ(doc.fonts.Capacity(), expected) << "after font " << i + 1;
    }
    for (int i = 0; i < 33; ++i) {
        EXPECT_EQ(doc.fonts.At(i)->name, names[i]);
        EXPECT_EQ(doc.fonts.At(i)->objectId, i + 1);
        EXPECT_EQ(doc.System(names[i]), i); // reuse by name
    }
    EXPECT_EQ(doc.fonts.Count(), 33);
}

TEST(FontsSelection, UnknownFaceIsServedByTheSubstituteUnderItsOwnName)
{
    Document doc;
    const std::string name31 = std::string(31, 'q');
    const int index = doc.Select(name31);
    ASSERT_EQ(index, 0);
    const fonts::FontRecord &font = *doc.fonts.At(index);
    EXPECT_EQ(font.name, name31);
    EXPECT_EQ(font.kind, FontKind::TrueType);
    EXPECT_FALSE(font.postScriptName.empty());
    EXPECT_NE(font.trueTypeTables, nullptr);
    EXPECT_GT(font.widths['W'], 0);
}

TEST(FontsSelection, LowerCaseStandardNameFallsThroughToAnInstalledFont)
{
    Document doc;
    const int lower = doc.Select("helvetica");
    ASSERT_EQ(lower, 0);
    const fonts::FontRecord &font = *doc.fonts.At(lower);
    EXPECT_EQ(font.name, "helvetica");
    EXPECT_NE(font.kind, FontKind::Standard);
    EXPECT_EQ(font.encoding, 0);
    EXPECT_EQ(font.charset, 0);
    EXPECT_EQ(font.trueTypeTables, nullptr);
    EXPECT_FALSE(font.fontData.empty());
    // The exact spelling is the built-in font, a record of its own.
    const int exact = doc.Select("Helvetica");
    EXPECT_EQ(exact, 1);
    EXPECT_EQ(doc.fonts.At(exact)->kind, FontKind::Standard);
    EXPECT_EQ(doc.Select("helvetica"), lower);
}

TEST(FontsSelection, DingbatsAndSymbolWithHostEncodingComeFromInstalledFonts)
{
    // The built-in records carry their own encoding, so a "host" request does not match them.
    Document doc;
    const int builtin = doc.Standard("ZapfDingbats", "builtin");
    ASSERT_EQ(builtin, 0);
    EXPECT_EQ(doc.fonts.At(builtin)->kind, FontKind::Standard);
    EXPECT_EQ(doc.fonts.At(builtin)->encoding, fonts::kBuiltinEncoding);
    const int host = doc.Standard("ZapfDingbats");
    if (host >= 0) {
        EXPECT_NE(doc.fonts.At(host)->kind, FontKind::Standard);
    }
    EXPECT_NE(host, builtin);
}

// Registers a synthetic font with a Windows Symbol character map under the family "Symbol" as
// an application font for the length of a test.
class InstalledSymbolFont {
public:
    InstalledSymbolFont()
    {
        fonts_test::TestFont font;
        font.family = "Symbol";
        font.postScriptName = "PlatteroSymbol";
        font.firstCharIndex = 0xF020;
        font.cmaps = {{3, 0, 4, {{0xF020, 0xF0FF, 1}}}};
        font.advances = {900};
        for (int code = 0x20; code <= 0xFF; ++code)
            font.advances.push_back(static_cast<std::uint16_t>(300 + code));
        const std::vector<std::uint8_t> bytes = fonts_test::BuildFont(font);
        path_ = dir_ / "symbol-test.ttf";
        testing_support::WriteFile(path_, std::string(bytes.begin(), bytes.end()));
        registered_ = FcConfigAppFontAddFile(
            nullptr, reinterpret_cast<const FcChar8 *>(path_.c_str()));
    }
    ~InstalledSymbolFont() { FcConfigAppFontClear(nullptr); }
    InstalledSymbolFont(const InstalledSymbolFont &) = delete;
    InstalledSymbolFont &operator=(const InstalledSymbolFont &) = delete;

    bool registered() const { return registered_; }
    const std::filesystem::path &path() const { return path_; }

private:
    testing_support::TempDir dir_;
    std::filesystem::path path_;
    bool registered_ = false;
};

TEST(FontsSelection, SymbolFromAnInstalledSymbolFontIsAppendedOnEveryRequest)
{
    InstalledSymbolFont symbolFont;
    ASSERT_TRUE(symbolFont.registered());
    auto face = platform::MatchFontFace("Symbol");
    ASSERT_TRUE(face);
    ASSERT_EQ(face->file, symbolFont.path().string());
    EXPECT_EQ(platform::WindowsCharset(face->data), platform::kSymbolCharset);

    Document doc;
    // A text stamp's Symbol is the built-in font with its own encoding, found once.
    EXPECT_EQ(doc.Select("Symbol"), 0);
    EXPECT_EQ(doc.Select("Symbol"), 0);
    EXPECT_EQ(doc.fonts.At(0)->kind, FontKind::Standard);
    EXPECT_EQ(doc.fonts.At(0)->encoding, fonts::kBuiltinEncoding);
    EXPECT_EQ(doc.Standard("Symbol"), 1);
    EXPECT_EQ(doc.Standard("Symbol"), 2);
    ASSERT_EQ(doc.fonts.Count(), 3);
    EXPECT_EQ(doc.lastId, 3);
    const fonts::FontRecord &symbol = *doc.fonts.At(1);
    EXPECT_EQ(symbol.kind, FontKind::TrueType);
    EXPECT_EQ(symbol.encoding, fonts::kBuiltinEncoding);
    EXPECT_EQ(symbol.encodingScheme, "FontSpecific");
    EXPECT_EQ(symbol.flags, 0x4);
    EXPECT_EQ(symbol.charset, 0); // the charset is only asked for fonts loaded by face name
    // Measured through 0xF000 + code.
    EXPECT_EQ(symbol.widths['a'], 300 + 'a');
    EXPECT_EQ(symbol.widths[0xFF], 300 + 0xFF);
    EXPECT_EQ(symbol.widths[0x10], 900);

    // By face name the same font is found once and keeps its symbol charset.
    EXPECT_EQ(doc.System("Symbol"), 0); // reuse by name, whatever the encoding or kind
    Document other;
    const int bySystemName = other.System("Symbol");
    ASSERT_EQ(bySystemName, 0);
    EXPECT_EQ(other.fonts.At(0)->charset, platform::kSymbolCharset);
    EXPECT_FALSE(other.fonts.At(0)->cjk);
}

} // namespace
