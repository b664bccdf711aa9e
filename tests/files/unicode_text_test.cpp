// Text stamps in every script and kind of font: each stamp is drawn centred on a blank page
// and checked with three renderers (its ink centred where placement puts the block) and two
// text extractors (the stamped text comes back).
#include "stamper/stamper.h"
#include "tests/support/page_readers.h"
#include "tests/support/pdf_checks.h"
#include "tests/support/test_files.h"
#include "tests/support/stamping.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>

namespace {

using namespace testing_support;

int StampText(const std::filesystem::path &file, const char *font, const char *text, int embed,
              stamps::StampFindings *findings = nullptr)
{
    engine::TextStampParams params;
    engine::InitTextStampParams(params);
    params.fontName = font;
    params.text = text;
    params.positionX = params.positionY = engine::kCenter;
    params.fontSize = 24;
    params.color = 0x0000FF; // red
    params.embedFont = embed;
    testing_support::EveryPageOptions options;
    options.processed = [findings](const engine::StampJob &job) {
        if (findings)
            *findings = job.Findings(0);
    };
    return testing_support::StampEveryPage(file, [&](engine::StampJob &job) { job.AddTextStamp(params); }, options);
}

// Whitespace at the ends and runs of it inside taken as one space; the directional embedding
// marks pdftotext puts around right-to-left text (U+202A to U+202E) left out.
std::string Normalized(std::string text)
{
    for (const char *mark : {"\u202A", "\u202B", "\u202C", "\u202D", "\u202E"}) {
        for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark))
            text.erase(at, 3);
    }
    return CollapsedSpaces(text);
}

struct Script {
    const char *name;
    const char *text;
    // MuPDF's text extraction takes glyphs in the order they stand and one text per glyph: it
    // gives right-to-left and reordered clusters as drawn, not as read (poppler reads them).
    bool mupdfReadsAsTyped = true;
    // pdftotext (with its layout) puts the words of a right-to-left line in the order they
    // stand on the page, each word read as typed.
    bool wordsInPageOrder = false;
};

std::vector<std::string> SortedWords(const std::string &text)
{
    std::vector<std::string> words;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find(' ', start), text.size());
        words.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    std::sort(words.begin(), words.end());
    return words;
}

constexpr Script kScripts[] = {
    {"Latin", "Zażółć gęślą jaźń, café"},
    {"Greek", "Καλημέρα κόσμε"},
    {"Cyrillic", "Привет, мир"},
    {"Chinese", "第 3 页 共 10 页"},
    {"Japanese", "こんにちは世界"},
    {"Korean", "안녕하세요 세계"},
    {"Arabic", "مرحبا بالعالم", false, true},
    {"Hebrew", "שלום עולם", false, true},
    {"Devanagari", "नमस्ते दुनिया", false},
    {"Thai", "สวัสดีชาวโลก", false},
};

struct Font {
    const char *name;
    const char *kind;
};

constexpr Font kFonts[] = {
    {"Helvetica", "standard"},
    {"Times-Roman", "standard"},
    {"DejaVu Sans", "TrueType"},
    {"Noto Sans CJK SC", "OpenType/CFF"},
    {"WenQuanYi Zen Hei", "CJK"},
};

TEST(UnicodeText, EveryScriptInEveryKindOfFontIsDrawnWhereItIsPlacedAndExtractsAsTyped)
{
    for (const Font &font : kFonts) {
        for (const Script &script : kScripts) {
            SCOPED_TRACE(std::string(script.name) + " in " + font.name + " (" + font.kind + ")");
            TempDir dir;
            const auto file = dir / "blank.pdf";
            WriteFile(file, BlankPagePdf());
            stamps::StampFindings findings;
            ASSERT_EQ(StampText(file, font.name, script.text, 1, &findings), 1);
            EXPECT_EQ(findings.leftOutCharacters, "");
            EXPECT_EQ(QpdfCheck(file), 0);

            if (script.wordsInPageOrder)
                EXPECT_EQ(SortedWords(Normalized(PdfText(file, 1))), SortedWords(script.text)) << "pdftotext";
            else
                EXPECT_EQ(Normalized(PdfText(file, 1)), script.text) << "pdftotext";
            const auto mupdf = MupdfPageTexts(file);
            ASSERT_EQ(mupdf.size(), 1u);
            if (script.mupdfReadsAsTyped)
                EXPECT_EQ(Normalized(mupdf[0]), script.text) << "mutool";
            else
                EXPECT_FALSE(Normalized(mupdf[0]).empty()) << "mutool";

            for (Rasterizer rasterizer : {Rasterizer::Poppler, Rasterizer::Mupdf, Rasterizer::Ghostscript}) {
                SCOPED_TRACE(RasterizerName(rasterizer));
                const auto raster = RenderPage(file, 1, 72, rasterizer);
                ASSERT_TRUE(raster);
                const InkBox ink = RedInk(*raster);
                ASSERT_TRUE(ink.found) << "nothing drawn";
                // The block is centred on the page; its ink is too, within the glyphs' side
                // bearings and the room above and below the baseline.
                EXPECT_NEAR((ink.xMin + ink.xMax) / 2.0, raster->width / 2.0, 6);
                EXPECT_NEAR((ink.yMin + ink.yMax) / 2.0, raster->height / 2.0, 12);
                EXPECT_LT(ink.yMax - ink.yMin, 48);
            }
        }
    }
}

TEST(UnicodeText, OneFontObjectAndOneSubsetPerFontAndDocument)
{
    TempDir dir;
    const auto file = dir / "pages.pdf";
    WriteFile(file, PlainPdf(3));
    for (int round = 0; round < 2; ++round)
        ASSERT_EQ(StampText(file, "Helvetica", round == 0 ? "第 \\p 页 共 \\c 页" : "第 \\p 页", 0), 1);
    // Each update carries its own fonts; the last one shows one embedded CJK font for its pages.
    const std::string qdf = UncompressedObjects(file, dir.path());
    EXPECT_EQ(Occurrences(qdf, "/FontFile"), 2u) << "one subset per update";
    const std::string text = PdfText(file, 0);
    EXPECT_NE(text.find("第 2 页"), std::string::npos);
    EXPECT_NE(text.find("共 3 页"), std::string::npos);
}

// Embedded TrueType glyphs get one-byte codes first and two-byte codes once those run out; both
// read back in every reader, and a page's codes cost no more than a single-byte font's.
TEST(UnicodeText, GlyphsPastTheOneByteCodesReadBackToo)
{
    std::string text;
    for (char32_t c = 0x4E00; c < 0x4E00 + 180; ++c) {
        text += static_cast<char>(0xE0 | (c >> 12));
        text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (c & 0x3F));
        if ((c - 0x4E00) % 20 == 19)
            text += "\\n";
    }
    TempDir dir;
    const auto file = dir / "blank.pdf";
    WriteFile(file, BlankPagePdf());
    stamps::StampFindings findings;
    ASSERT_EQ(StampText(file, "WenQuanYi Zen Hei", text.c_str(), 1, &findings), 1);
    EXPECT_EQ(findings.leftOutCharacters, "");
    EXPECT_EQ(QpdfCheck(file), 0);
    auto withoutSpace = [](std::string read) {
        std::erase_if(read, [](char c) { return c == ' ' || c == '\n' || c == '\f' || c == '\r'; });
        return read;
    };
    std::string typed = text;
    for (std::size_t at = typed.find("\\n"); at != std::string::npos; at = typed.find("\\n"))
        typed.erase(at, 2);
    EXPECT_EQ(withoutSpace(PdfText(file, 1)), typed) << "pdftotext";
    const auto mupdf = MupdfPageTexts(file);
    ASSERT_EQ(mupdf.size(), 1u);
    EXPECT_EQ(withoutSpace(mupdf[0]), typed) << "mutool";
    for (Rasterizer rasterizer : {Rasterizer::Poppler, Rasterizer::Mupdf, Rasterizer::Ghostscript}) {
        const auto raster = RenderPage(file, 1, 72, rasterizer);
        ASSERT_TRUE(raster);
        EXPECT_TRUE(RedInk(*raster).found) << RasterizerName(rasterizer);
    }
    // The font's own code map, not two-byte glyph ids.
    const std::string qdf = UncompressedObjects(file, dir.path());
    EXPECT_NE(qdf.find("/Encoding "), std::string::npos);
    EXPECT_EQ(qdf.find("/Identity-H"), std::string::npos);
}

// A CID-keyed CFF font (Noto Sans CJK) is embedded with the glyphs shown only, renumbered, each
// under the CID of its one-byte code: a few kilobytes, not the 65,535 empty glyph slots of a
// subset that keeps the font's numbering.
TEST(UnicodeText, CffSubsetsHoldOnlyTheGlyphsShown)
{
    TempDir dir;
    const auto file = dir / "pages.pdf";
    WriteFile(file, PlainPdf(3));
    const auto before = std::filesystem::file_size(file);
    ASSERT_EQ(StampText(file, "Noto Sans CJK SC", "第 \\p 页 共 \\c 页", 1), 1);
    EXPECT_LT(std::filesystem::file_size(file) - before, 30000u);
    EXPECT_EQ(QpdfCheck(file), 0);
    const std::string qdf = UncompressedObjects(file, dir.path());
    EXPECT_NE(qdf.find("/CIDFontType0C"), std::string::npos);
    const auto mupdf = MupdfPageTexts(file);
    ASSERT_EQ(mupdf.size(), 3u);
    EXPECT_NE(Normalized(mupdf[2]).find("第 3 页 共 3 页"), std::string::npos) << mupdf[2];
    EXPECT_NE(Normalized(PdfText(file, 2)).find("共 3"), std::string::npos);
}

// Shaping moves glyphs (kerning here) with numbers in the content: a locale that writes decimal
// commas (the desktop program runs in the user's) must not reach them.
TEST(UnicodeText, ShapedTextIgnoresTheLocale)
{
    const char *old = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = old ? old : "C";
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
        GTEST_SKIP() << "no de_DE.UTF-8 locale here (scripts/install-deps.sh makes one)";
    TempDir dir;
    const auto file = dir / "blank.pdf";
    WriteFile(file, BlankPagePdf());
    const int stamped = StampText(file, "DejaVu Sans", "AVAVA WAVE Ty", 1);
    std::setlocale(LC_NUMERIC, saved.c_str());
    ASSERT_EQ(stamped, 1);
    EXPECT_EQ(QpdfCheck(file), 0);
    const std::string qdf = UncompressedObjects(file, dir.path());
    const std::size_t shown = qdf.find("] TJ");
    ASSERT_NE(shown, std::string::npos) << "kerning moves the glyphs";
    const std::size_t open = qdf.rfind('[', shown);
    const std::string moves = qdf.substr(open, shown - open);
    EXPECT_NE(moves.find('.'), std::string::npos) << moves;
    EXPECT_EQ(Normalized(PdfText(file, 1)), "AVAVA WAVE Ty");
}

TEST(UnicodeText, PathTokensAreTheFileSystemsUtf8)
{
    TempDir dir;
    const auto file = dir / "Łódź café.pdf";
    WriteFile(file, BlankPagePdf());
    ASSERT_EQ(StampText(file, "Helvetica", "\\f", 0), 1);
    EXPECT_EQ(Normalized(PdfText(file, 1)), "Łódź café.pdf");
}

TEST(UnicodeText, AFontSizeThatIsNotPositiveTakesTheDefaultAndSaysSo)
{
    TempDir dir;
    const auto file = dir / "blank.pdf";
    WriteFile(file, BlankPagePdf());
    engine::Stamper stamper;
    ASSERT_EQ(stamper.OpenDocument(file.c_str(), nullptr, nullptr, nullptr, 0), 1);
    unsigned char first = 1;
    stamper.SetParameter(engine::kParamPageSelection, 0, 0, &first, nullptr);
    engine::TextStampParams params;
    engine::InitTextStampParams(params);
    params.fontName = "Helvetica";
    params.text = "Sized";
    params.fontSize = 0;
    engine::StampJob job;
    job.AddTextStamp(params);
    stamper.Process(job, 1, 0);
    ASSERT_EQ(stamper.CloseDocument(), 1);
    EXPECT_TRUE(job.Findings(0).defaultFontSize);
    EXPECT_EQ(Normalized(PdfText(file, 1)), "Sized");
}

TEST(UnicodeText, SymbolAndDingbatsAreDrawnByEveryReader)
{
    for (const char *font : {"Symbol", "ZapfDingbats"}) {
        SCOPED_TRACE(font);
        TempDir dir;
        const auto file = dir / "blank.pdf";
        WriteFile(file, BlankPagePdf());
        ASSERT_EQ(StampText(file, font, "abc", 0), 1);
        for (Rasterizer rasterizer : {Rasterizer::Poppler, Rasterizer::Mupdf, Rasterizer::Ghostscript}) {
            const auto raster = RenderPage(file, 1, 72, rasterizer);
            ASSERT_TRUE(raster);
            EXPECT_TRUE(RedInk(*raster).found) << RasterizerName(rasterizer);
        }
    }
}

TEST(UnicodeText, CharactersNoInstalledFontHasAreLeftOutAndNamed)
{
    TempDir dir;
    const auto file = dir / "blank.pdf";
    WriteFile(file, BlankPagePdf());
    stamps::StampFindings findings;
    // U+10FFFD is a private-use character that no font maps.
    ASSERT_EQ(StampText(file, "Helvetica", "ok \xF4\x8F\xBF\xBD", 0, &findings), 1);
    EXPECT_EQ(findings.leftOutCharacters, "\xF4\x8F\xBF\xBD");
    EXPECT_EQ(Normalized(PdfText(file, 1)), "ok");
}

} // namespace
