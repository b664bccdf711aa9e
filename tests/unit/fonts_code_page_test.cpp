// The pieces of double-byte text without a font program: the predefined CMap reader, the code
// page conversion, and the font that puts them together with the face's widths.
#include "fonts/code_page.h"
#include "fonts/code_page_font.h"
#include "fonts/font_record.h"
#include "fonts/predefined_cmap.h"
#include "fonts/truetype_tables.h"
#include "platform/system_fonts.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <random>
#include <string>

namespace {

using fonts::ParsePredefinedCMap;
using fonts::PredefinedCMap;

// One- and two-byte codes; a CID character after a range that holds it wins over the range.
constexpr const char *kResource = R"(%!PS-Adobe-3.0 Resource-CMap
%%BeginResource: CMap (Test-H)
/CIDInit /ProcSet findresource begin
12 dict begin
begincmap
/CIDSystemInfo 3 dict dup begin
  /Registry (Adobe) def
  /Ordering (Test) def
  /Supplement 0 def
end def
/CMapName /Test-H def
/CMapType 1 def
/XUID [1 10 25343] def
/WMode 0 def
2 begincodespacerange
  <00>   <80>
  <8140> <9FFC>
endcodespacerange
1 beginnotdefrange
<00> <1f> 231
endnotdefrange
2 begincidrange
<20> <7e> 1
<8140> <817e> 633
endcidrange
1 begincidchar
<8150> 7
endcidchar
endcmap
CMapName currentdict /CMap defineresource pop
end
end
%%EndResource
)";

std::optional<PredefinedCMap> Parse(std::string_view text, std::map<std::string, std::string> others = {})
{
    return ParsePredefinedCMap(text, [others](std::string_view name) -> std::optional<std::string> {
        auto found = others.find(std::string(name));
        return found == others.end() ? std::nullopt : std::optional<std::string>(found->second);
    });
}

TEST(PredefinedCMap, RangesAndCharactersGiveTheCidsOfWholeCodes)
{
    const auto cmap = Parse(kResource);
    ASSERT_TRUE(cmap);
    struct Case {
        std::string code;
        std::optional<std::uint32_t> cid;
    };
    const Case cases[] = {
        {" ", 1u},
        {"A", 34u},
        {"~", 95u},
        {"\x81\x40", 633u},
        {"\x81\x41", 634u},
        {"\x81\x50", 7u},        // the CID character, not the range
        {"\x81\x7f", std::nullopt}, // in the code space, mapped by nothing
        {"\x10", std::nullopt},     // a notdef range is no mapping
        {"\x81", std::nullopt},     // the first byte of a two-byte code
        {"AB", std::nullopt},       // two codes
        {"\xA0\x40", std::nullopt}, // outside the code space
        {"", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.code));
        EXPECT_EQ(cmap->CidOf(c.code), c.cid);
    }
    EXPECT_EQ(cmap->CodeLength("\x81\x40z"), 2u);
    EXPECT_EQ(cmap->CodeLength("Az"), 1u);
    EXPECT_EQ(cmap->CodeLength("\xFF"), 0u);
}

TEST(PredefinedCMap, AUsedCMapGivesWhatTheUserDoesNotMapItself)
{
    const std::string vertical = R"(/CIDInit /ProcSet findresource begin 12 dict begin begincmap
/Test-H usecmap
1 begincidrange
<8141> <8142> 7887
endcidrange
endcmap CMapName currentdict /CMap defineresource pop end end)";
    const auto cmap = Parse(vertical, {{"Test-H", kResource}});
    ASSERT_TRUE(cmap);
    EXPECT_EQ(cmap->CidOf("A"), 34u);
    EXPECT_EQ(cmap->CidOf("\x81\x40"), 633u);
    EXPECT_EQ(cmap->CidOf("\x81\x41"), 7887u);
    EXPECT_EQ(cmap->CidOf("\x81\x50"), 7u);

    // A used CMap that is missing, or one that uses itself, gives no answer.
    EXPECT_FALSE(Parse(vertical));
    const std::string itself = "/Self usecmap\n" + std::string(kResource);
    EXPECT_FALSE(Parse(itself, {{"Self", itself}}));
}

TEST(PredefinedCMap, MalformedOrTruncatedResourcesGiveNoAnswer)
{
    // Every cut short of the end of the CMap.
    const std::string whole = kResource;
    const std::size_t end = whole.find("endcmap");
    for (std::size_t length = 0; length < end + 7; ++length)
        EXPECT_FALSE(Parse(whole.substr(0, length))) << "cut at " << length;

    const auto replaced = [&](const std::string &from, const std::string &to) {
        std::string text = whole;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    for (const std::string &text : {
             replaced("<20> <7e> 1", "<20> <7e>"),              // a range without its CID
             replaced("<20> <7e> 1", "<20> <7e> 70000"),        // a CID beyond 65535
             replaced("<20> <7e> 1", "<7e> <20> 1"),            // a range that runs backwards
             replaced("<20> <7e> 1", "<20> <817e> 1"),          // ends of different lengths
             replaced("<20> <7e> 1", "<2> <7e> 1"),             // an odd number of digits
             replaced("<20> <7e> 1", "<2g> <7e> 1"),            // not hexadecimal
             replaced("<8150> 7", "<8150> -7"),                 // a negative CID
             replaced("<8150> 7", "<0102030405> 7"),            // a code of five bytes
             replaced("<8140> <9FFC>", "<8140>"),               // a code space without its end
             replaced("(Test)", "(Test"),                       // an unterminated string
             replaced("2 begincodespacerange\n  <00>   <80>\n  <8140> <9FFC>\nendcodespacerange\n", ""),
         }) {
        EXPECT_FALSE(Parse(text)) << text.substr(text.find("begincodespacerange"), 120);
    }
}

TEST(PredefinedCMap, RangesNeverGiveACidBeyondTheCollection)
{
    const auto cmap = Parse(R"(begincmap 1 begincodespacerange <00000000> <FFFFFFFF> endcodespacerange
1 begincidrange <00000000> <FFFFFFFF> 65000 endcidrange endcmap)");
    ASSERT_TRUE(cmap);
    EXPECT_EQ(cmap->CidOf(std::string("\0\0\0\x01", 4)), 65001u);
    EXPECT_EQ(cmap->CidOf(std::string("\0\0\x02\x17", 4)), 65535u);
    EXPECT_EQ(cmap->CidOf(std::string("\0\0\x02\x18", 4)), std::nullopt);
    EXPECT_EQ(cmap->CidOf("\xFF\xFF\xFF\xFF"), std::nullopt);
}

TEST(PredefinedCMap, DamagedResourcesAreReadSafely)
{
    // Bytes changed, cut out and repeated at random (a fixed seed): whatever the reader makes of
    // them, it answers within bounds.
    std::mt19937 random(7);
    const std::string whole = kResource;
    for (int round = 0; round < 400; ++round) {
        std::string text = whole;
        const int edits = 1 + static_cast<int>(random() % 4);
        for (int e = 0; e < edits && !text.empty(); ++e) {
            const std::size_t at = random() % text.size();
            const std::size_t length = std::min<std::size_t>(1 + random() % 12, text.size() - at);
            switch (random() % 3) {
            case 0: text[at] = static_cast<char>(random() % 256); break;
            case 1: text.erase(at, length); break;
            default: text.insert(at, text.substr(at, length)); break;
            }
        }
        const auto cmap = Parse(text, {{"Test-H", text}});
        if (!cmap)
            continue;
        for (const std::string code : {"A", "\x81\x40", "\x81\x50", "\xFF\xFF", "\x81"}) {
            const auto cid = cmap->CidOf(code);
            EXPECT_TRUE(!cid || *cid <= 0xFFFF);
            EXPECT_LE(cmap->CodeLength(code), code.size());
        }
    }
}

TEST(PredefinedCMap, InstalledResourcesAreReadWithTheOnesTheyUse)
{
    const auto gbk = fonts::InstalledPredefinedCMap("Adobe-GB1", "GBKp-EUC-H");
    ASSERT_TRUE(gbk) << "poppler-data is installed by scripts/install-deps.sh";
    EXPECT_EQ(gbk->CidOf("A"), 34u);          // the proportional Latin CIDs
    EXPECT_EQ(gbk->CidOf("\xD6\xD0"), 4559u); // 中
    EXPECT_EQ(fonts::InstalledPredefinedCMap("Adobe-GB1", "GBKp-EUC-H"), gbk) << "read once";

    const auto vertical = fonts::InstalledPredefinedCMap("Adobe-Japan1", "90ms-RKSJ-V");
    ASSERT_TRUE(vertical);
    EXPECT_EQ(vertical->CidOf("\x93\xFA"), 3284u); // 日, from 90ms-RKSJ-H
    EXPECT_EQ(vertical->CidOf("\x81\x41"), 7887u); // its own vertical comma

    EXPECT_FALSE(fonts::InstalledPredefinedCMap("Adobe-GB1", "No-Such-CMap"));
    EXPECT_FALSE(fonts::InstalledPredefinedCMap("Adobe-GB1", "../Adobe-Japan1/90ms-RKSJ-H"));
    EXPECT_FALSE(fonts::InstalledPredefinedCMap("..", "cMap"));
}

TEST(CodePage, CharactersTakeTheirBytesOrNone)
{
    struct Case {
        const char *codePage;
        char32_t character;
        std::optional<std::string> bytes;
    };
    const Case cases[] = {
        {"GBK", U'A', "A"},
        {"GBK", U'中', "\xD6\xD0"},
        {"GBK", U'é', "\xA8\xA6"},
        {"GBK", U'ő', std::nullopt}, // no "?" for what the code page lacks
        {"GBK", U'한', std::nullopt},
        {"CP932", U'日', "\x93\xFA"},
        {"CP949", U'한', "\xC7\xD1"},
        {"CP950", U'臺', "\xBB\x4F"},
        {"CP950", U'\U0001F600', std::nullopt},
        {"CP932", U'\0', std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.codePage) + " " + std::to_string(static_cast<unsigned>(c.character)));
        const auto codePage = fonts::CodePage::Open(c.codePage);
        ASSERT_TRUE(codePage);
        EXPECT_EQ(codePage->Bytes(c.character), c.bytes);
    }
    EXPECT_FALSE(fonts::CodePage::Open("NO-SUCH-CODE-PAGE"));
}

TEST(CodePageFont, CharactersGetTheirCodeCidAndTheFacesAdvance)
{
    const auto face = platform::MatchFontFace("WenQuanYi Zen Hei");
    ASSERT_TRUE(face);
    const auto tables = fonts::TrueTypeTables::Read(face->data, fonts::CharacterMapChoice::FirstWindows);
    ASSERT_TRUE(tables);

    const auto gbk = fonts::CodePageFont::Create(fonts::kCharsetGb2312, *tables);
    ASSERT_TRUE(gbk);
    EXPECT_STREQ(gbk->Form().cmap, "GBKp-EUC-H");
    const fonts::CodePageCharacter *zhong = gbk->Character(U'中');
    ASSERT_TRUE(zhong);
    EXPECT_EQ(zhong->bytes, "\xD6\xD0");
    EXPECT_EQ(zhong->cid, 4559u);
    EXPECT_EQ(zhong->width, 1000);
    const fonts::CodePageCharacter *a = gbk->Character(U'a');
    ASSERT_TRUE(a);
    EXPECT_GT(a->width, 300);
    EXPECT_LT(a->width, 700);
    EXPECT_FALSE(gbk->Character(U'ő'));
    EXPECT_EQ(gbk->Widths(), (std::map<std::uint32_t, int>{{a->cid, a->width}, {4559u, 1000}}));

    // Readers take the Japanese collection's backslash and tilde for a yen sign and an overline.
    const auto shiftJis = fonts::CodePageFont::Create(fonts::kCharsetShiftJis, *tables);
    ASSERT_TRUE(shiftJis);
    EXPECT_TRUE(shiftJis->Character(U'A'));
    EXPECT_FALSE(shiftJis->Character(U'\\'));
    EXPECT_FALSE(shiftJis->Character(U'~'));

    EXPECT_FALSE(fonts::CodePageFont::Create(0, *tables)) << "not a double-byte character set";
}

} // namespace
