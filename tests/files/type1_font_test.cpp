// Stamps in families that are installed only as Type 1 fonts: fontconfig is pointed, per test,
// at a folder holding a copy of one .t1 or .pfb file of fonts-urw-base35 (and, where a test needs
// fallbacks, at the TrueType fonts that have the rest). Each output is checked with qpdf, three
// renderers and two text extractors.
#include "cli_program.h"
#include "compose/text_shaper.h"
#include "fonts/type1_font.h"
#include "platform/system_fonts.h"
#include "stamper/stamper.h"
#include "tests/support/page_readers.h"
#include "tests/support/pdf_checks.h"
#include "tests/support/stamping.h"
#include "tests/support/test_files.h"

#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>

namespace {

using namespace testing_support;

constexpr const char *kRomanT1 = "/usr/share/fonts/type1/urw-base35/NimbusRoman-Regular.t1";
constexpr const char *kSansPfb = "/usr/share/fonts/X11/Type1/NimbusSans-Regular.pfb";
constexpr const char *kFallbackFolders[] = {"/usr/share/fonts/truetype/dejavu", "/usr/share/fonts/truetype/wqy"};

// Fontconfig sees only the fonts a test gives it, until the test ends.
class OnlyTheseFonts {
public:
    OnlyTheseFonts(const std::filesystem::path &dir, const std::vector<std::filesystem::path> &fonts,
                   bool withFallbacks)
    {
        const auto folder = dir / "fonts";
        std::filesystem::create_directories(folder);
        for (const auto &font : fonts)
            std::filesystem::copy_file(font, folder / font.filename());
        std::string conf = "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n";
        conf += "<dir>" + folder.string() + "</dir>\n";
        if (withFallbacks) {
            for (const char *fallback : kFallbackFolders)
                conf += std::string("<dir>") + fallback + "</dir>\n";
        }
        conf += "<cachedir>" + (dir / "cache").string() + "</cachedir>\n</fontconfig>\n";
        WriteFile(dir / "fonts.conf", conf);
        if (const char *old = std::getenv("FONTCONFIG_FILE"))
            old_ = old;
        setenv("FONTCONFIG_FILE", (dir / "fonts.conf").c_str(), 1);
        FcInitReinitialize();
    }
    ~OnlyTheseFonts()
    {
        if (old_)
            setenv("FONTCONFIG_FILE", old_->c_str(), 1);
        else
            unsetenv("FONTCONFIG_FILE");
        FcInitReinitialize();
    }
    OnlyTheseFonts(const OnlyTheseFonts &) = delete;
    OnlyTheseFonts &operator=(const OnlyTheseFonts &) = delete;

private:
    std::optional<std::string> old_;
};

#define NEEDS_FONT(path)                                                                                     \
    if (!std::filesystem::exists(path))                                                                      \
    GTEST_SKIP() << "the Type 1 font " << (path) << " (fonts-urw-base35) is not installed"

std::string BlankPdf(int pages = 1)
{
    std::string kids;
    std::map<int, std::string> objects{{1, "<< /Type /Catalog /Pages 2 0 R >>"}};
    for (int page = 0; page < pages; ++page) {
        kids += std::to_string(3 + page) + " 0 R ";
        objects[3 + page] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << >> >>";
    }
    objects[2] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>";
    return ClassicPdf(objects);
}

engine::TextStampParams TextParams(const char *font, const char *text)
{
    engine::TextStampParams params;
    engine::InitTextStampParams(params);
    params.fontName = font;
    params.text = text;
    params.positionX = params.positionY = engine::kCenter;
    params.fontSize = 24;
    params.color = 0x0000FF; // red
    params.embedFont = 1;
    return params;
}

int StampText(const std::filesystem::path &file, const char *font, const char *text,
              stamps::StampFindings *findings = nullptr)
{
    EveryPageOptions options;
    options.processed = [findings](const engine::StampJob &job) {
        if (findings)
            *findings = job.Findings(0);
    };
    return StampEveryPage(file, [&](engine::StampJob &job) { job.AddTextStamp(TextParams(font, text)); }, options);
}

// Every renderer draws the stamp centred on the page, where placement puts it; with a width, as
// wide as that (within the side bearings of the first and last glyph).
void ExpectInkCentred(const std::filesystem::path &file, std::optional<double> width = std::nullopt)
{
    for (Rasterizer rasterizer : {Rasterizer::Poppler, Rasterizer::Mupdf, Rasterizer::Ghostscript}) {
        SCOPED_TRACE(RasterizerName(rasterizer));
        const auto raster = RenderPage(file, 1, 72, rasterizer);
        ASSERT_TRUE(raster);
        const InkBox ink = RedInk(*raster);
        ASSERT_TRUE(ink.found) << "nothing drawn";
        EXPECT_NEAR((ink.xMin + ink.xMax) / 2.0, raster->width / 2.0, 6);
        EXPECT_NEAR((ink.yMin + ink.yMax) / 2.0, raster->height / 2.0, 12);
        EXPECT_LT(ink.yMax - ink.yMin, 48);
        if (width) {
            EXPECT_NEAR(ink.xMax - ink.xMin + 1, *width, 5);
        }
    }
}

// The advance of a text at 24 points in a Type 1 font file, as the font itself gives it.
double TextWidthAt24(const char *fontFile, const std::string &text)
{
    const std::string bytes = ReadFile(fontFile);
    const auto font = fonts::Type1Font::Load(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    if (!font)
        return 0;
    double width = 0;
    for (const compose::DecodedCharacter &c : compose::DecodeUtf8(text)) {
        if (const fonts::Type1Glyph *glyph = (*font)->GlyphFor(c.value))
            width += glyph->width * 24 / 1000.0;
    }
    return width;
}

struct FontFile {
    const char *form;
    const char *path;
    const char *family;
    const char *postScriptName;
    const char *text;
    const char *glyph; // a glyph the text names by its name in the font
    bool toUnicode;    // glyph names alone would not give the text back
};

constexpr FontFile kFontFiles[] = {
    {".t1 (binary after eexec)", kRomanT1, "Nimbus Roman", "NimbusRoman-Regular", "Grüße: é ü ß ł Ő", "/lslash", true},
    {".pfb (segments)", kSansPfb, "Nimbus Sans", "NimbusSans-Regular", "Grüße: é ü ß ł Ő", "/Ohungarumlaut", true},
    {"symbol font", "/usr/share/fonts/type1/urw-base35/D050000L.t1", "D050000L", "D050000L", "✈✓✔", "/a118", true},
    // Names of the common Latin sets, and "uniXXXX" names, give the text back by themselves.
    {"common names", kRomanT1, "Nimbus Roman", "NimbusRoman-Regular", "Page 12, café", "/eacute", false},
    {"uniXXXX names", kRomanT1, "Nimbus Roman", "NimbusRoman-Regular", "5 \u2126 \u03A9", "/uni2126", false},
};

TEST(Type1Font, TextIsEmbeddedDrawnWhereItIsPlacedAndExtractsAsTyped)
{
    for (const FontFile &font : kFontFiles) {
        SCOPED_TRACE(font.form);
        NEEDS_FONT(font.path);
        TempDir dir;
        OnlyTheseFonts fonts(dir.path(), {font.path}, false);
        const auto file = dir / "blank.pdf";
        WriteFile(file, BlankPdf());
        stamps::StampFindings findings;
        ASSERT_EQ(StampText(file, font.family, font.text, &findings), 1);
        EXPECT_EQ(findings.leftOutCharacters, "");
        EXPECT_EQ(QpdfCheck(file), 0);

        const std::string objects = UncompressedObjects(file, file.parent_path());
        EXPECT_EQ(Occurrences(objects, "/BaseFont /" + std::string(font.postScriptName)), 1u);
        EXPECT_EQ(Occurrences(objects, "/FontFile "), 1u);
        EXPECT_NE(objects.find("/Length3 "), std::string::npos);
        EXPECT_NE(objects.find("/Differences"), std::string::npos);
        EXPECT_NE(objects.find(font.glyph), std::string::npos);
        EXPECT_EQ(Occurrences(objects, "/FontFile2"), 0u) << "no fallback font needed";
        EXPECT_EQ(objects.find("/ToUnicode") != std::string::npos, font.toUnicode);
        const std::string fontList = RunProgram({"pdffonts", file.string()}).output;
        EXPECT_NE(fontList.find(std::string(font.postScriptName) + "  "), std::string::npos) << fontList;
        EXPECT_NE(fontList.find("Type 1 "), std::string::npos) << fontList;

        EXPECT_EQ(CollapsedSpaces(PdfText(file, 1)), font.text) << "pdftotext";
        const auto mupdf = MupdfPageTexts(file);
        ASSERT_EQ(mupdf.size(), 1u);
        EXPECT_EQ(CollapsedSpaces(mupdf[0]), font.text) << "mutool";
        ExpectInkCentred(file, TextWidthAt24(font.path, font.text));
    }
}

TEST(Type1Font, PlatteroCliStampsInTheFamily)
{
    NEEDS_FONT(kRomanT1);
    TempDir dir;
    OnlyTheseFonts fonts(dir.path(), {kRomanT1}, false);
    const auto file = dir / "blank.pdf";
    WriteFile(file, BlankPdf());
    cli_program::Home home;
    const auto result = cli_program::RunCli(home, {"--font", "Nimbus Roman", "--text", "Grüße ł", "--mode", "overwrite",
                                                   file.string()},
                                            {{"FONTCONFIG_FILE", (dir / "fonts.conf").string()}});
    ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
    EXPECT_EQ(result.err.find("not installed"), std::string::npos) << result.err;
    EXPECT_EQ(QpdfCheck(file), 0);
    EXPECT_EQ(Occurrences(UncompressedObjects(file, file.parent_path()), "/FontFile "), 1u);
    EXPECT_EQ(CollapsedSpaces(PdfText(file, 1)), "Grüße ł");
}

TEST(Type1Font, TheEditorOffersTheFamilyAndItsStyles)
{
    NEEDS_FONT(kRomanT1);
    const std::filesystem::path italic = "/usr/share/fonts/type1/urw-base35/NimbusRoman-Italic.t1";
    NEEDS_FONT(italic);
    TempDir dir;
    OnlyTheseFonts fonts(dir.path(), {kRomanT1, italic}, false);
    const std::vector<std::string> families = platform::InstalledFontFamilies();
    EXPECT_EQ(families, std::vector<std::string>{"Nimbus Roman"});
    const std::vector<std::string> faces = platform::InstalledFaceNames();
    EXPECT_EQ(faces, (std::vector<std::string>{"Nimbus Roman", "Nimbus Roman Italic"}));
}

TEST(Type1Font, TwoStampsOnSeveralPagesShareOneFontObject)
{
    NEEDS_FONT(kRomanT1);
    TempDir dir;
    OnlyTheseFonts fonts(dir.path(), {kRomanT1}, false);
    const auto file = dir / "pages.pdf";
    WriteFile(file, BlankPdf(3));
    ASSERT_EQ(StampEveryPage(file,
                             [](engine::StampJob &job) {
                                 job.AddTextStamp(TextParams("Nimbus Roman", "Seite \\p von \\c"));
                                 engine::TextStampParams footer = TextParams("Nimbus Roman", "Größe ł");
                                 footer.positionY = 700; // points from the top
                                 job.AddTextStamp(footer);
                             }),
              1);
    EXPECT_EQ(QpdfCheck(file), 0);
    const std::string objects = UncompressedObjects(file, file.parent_path());
    EXPECT_EQ(Occurrences(objects, "/BaseFont /NimbusRoman-Regular"), 1u);
    EXPECT_EQ(Occurrences(objects, "/FontFile "), 1u);
    for (int page = 1; page <= 3; ++page) {
        const std::string pageText = CollapsedSpaces(PdfText(file, page));
        EXPECT_NE(pageText.find("Seite " + std::to_string(page) + " von 3"), std::string::npos) << pageText;
        EXPECT_NE(pageText.find("Größe ł"), std::string::npos) << pageText;
    }
}

TEST(Type1Font, CharactersTheFontLacksComeOutInTheFallback)
{
    NEEDS_FONT(kRomanT1);
    TempDir dir;
    OnlyTheseFonts fonts(dir.path(), {kRomanT1}, true);
    const auto file = dir / "blank.pdf";
    WriteFile(file, BlankPdf());
    const std::string text = "Preis 5 € 中文";
    stamps::StampFindings findings;
    ASSERT_EQ(StampText(file, "Nimbus Roman", text.c_str(), &findings), 1);
    EXPECT_EQ(findings.leftOutCharacters, "");
    EXPECT_EQ(QpdfCheck(file), 0);
    const std::string objects = UncompressedObjects(file, file.parent_path());
    EXPECT_EQ(Occurrences(objects, "/FontFile "), 1u) << "the Type 1 font";
    EXPECT_EQ(Occurrences(objects, "/FontFile2"), 1u) << "the fallback for 中文";
    EXPECT_EQ(CollapsedSpaces(PdfText(file, 1)), text);
    const auto mupdf = MupdfPageTexts(file);
    ASSERT_EQ(mupdf.size(), 1u);
    EXPECT_EQ(CollapsedSpaces(mupdf[0]), text);
    ExpectInkCentred(file);
}

TEST(Type1Font, MoreCharactersThanOneSimpleFontHoldsGoToTheFallback)
{
    NEEDS_FONT(kRomanT1);
    TempDir dir;
    OnlyTheseFonts fonts(dir.path(), {kRomanT1}, true);
    const auto file = dir / "blank.pdf";
    WriteFile(file, BlankPdf());
    // 300 letters that Nimbus Roman has (Latin, Greek, Cyrillic), in lines of 25.
    const std::pair<char32_t, char32_t> ranges[] = {{U'A', U'Z'}, {U'a', U'z'}, {0x100, 0x17F},
                                                    {0x391, 0x3A1}, {0x3A3, 0x3C9},  {0x410, 0x44F}};
    std::string text;
    std::string expected;
    int count = 0;
    for (const auto &[first, last] : ranges) {
        for (char32_t c = first; c <= last && count < 300; ++c, ++count) {
            compose::AppendUtf8(text, c);
            compose::AppendUtf8(expected, c);
            if (count % 25 == 24) {
                text += "\\n";
                expected += " ";
            }
        }
    }
    ASSERT_EQ(count, 300);
    stamps::StampFindings findings;
    engine::TextStampParams params = TextParams("Nimbus Roman", text.c_str());
    params.fontSize = 10;
    EveryPageOptions options;
    options.processed = [&](const engine::StampJob &job) { findings = job.Findings(0); };
    ASSERT_EQ(StampEveryPage(file, [&](engine::StampJob &job) { job.AddTextStamp(params); }, options), 1);
    EXPECT_EQ(findings.leftOutCharacters, "");
    EXPECT_EQ(QpdfCheck(file), 0);
    const std::string objects = UncompressedObjects(file, file.parent_path());
    EXPECT_EQ(Occurrences(objects, "/FontFile "), 1u);
    EXPECT_GE(Occurrences(objects, "/FontFile2"), 1u) << "the characters beyond the simple font's codes";
    EXPECT_EQ(CollapsedSpaces(PdfText(file, 1)), CollapsedSpaces(expected));
    EXPECT_EQ(PdfText(file, 1).find('?'), std::string::npos);
}

TEST(Type1Font, ADamagedFontFileThatFontconfigStillListsFallsBack)
{
    NEEDS_FONT(kRomanT1);
    TempDir dir;
    OnlyTheseFonts fonts(dir.path(), {kRomanT1}, true);
    // Cut short after fontconfig cached it: fontconfig goes on naming the file for the family.
    const auto copy = dir / "fonts" / "NimbusRoman-Regular.t1";
    std::filesystem::resize_file(copy, std::filesystem::file_size(copy) / 3);
    FcInitReinitialize();
    const auto face = platform::MatchFontFace("Nimbus Roman");
    ASSERT_TRUE(face);
    ASSERT_EQ(face->file, copy.string());

    const auto file = dir / "blank.pdf";
    WriteFile(file, BlankPdf());
    const std::string text = "Grüße ł";
    stamps::StampFindings findings;
    ASSERT_EQ(StampText(file, "Nimbus Roman", text.c_str(), &findings), 1);
    EXPECT_FALSE(findings.skipped);
    EXPECT_EQ(QpdfCheck(file), 0);
    EXPECT_EQ(Occurrences(UncompressedObjects(file, file.parent_path()), "/FontFile "), 0u) << "the damaged program is not embedded";
    EXPECT_EQ(CollapsedSpaces(PdfText(file, 1)), text);
    ExpectInkCentred(file);
}

} // namespace
