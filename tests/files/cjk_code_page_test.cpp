// Text in a double-byte font with "Embed font" off: written in the code page of the font's
// predefined CMap, with the widths of the CIDs it shows, and no font program. Readers extract it
// as typed and draw it where placement put it; what the code page lacks goes to the face embedded.
#include "stamper/stamper.h"
#include "tests/support/page_readers.h"
#include "tests/support/pdf_checks.h"
#include "tests/support/stamping.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>

namespace {

using namespace testing_support;

std::string BlankPdf()
{
    return ClassicPdf({
        {1, "<< /Type /Catalog /Pages 2 0 R >>"},
        {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
        {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << >> >>"},
    });
}

// Right of the page's centre line, 100 points in from the right edge (the placement margin is 1).
constexpr int kOffsetFromRight = 100;
constexpr int kRightEdge = 595 - 1 - kOffsetFromRight;

int StampRightAligned(const std::filesystem::path &file, const std::string &font, const std::string &text, int embed)
{
    engine::TextStampParams params;
    engine::InitTextStampParams(params);
    params.fontName = font.c_str();
    params.text = text.c_str();
    params.positionX = params.positionY = engine::kCenterRight;
    params.alignment = engine::kAlignRight;
    params.offsetX = -kOffsetFromRight;
    params.fontSize = 24;
    params.color = 0x0000FF; // red
    params.embedFont = embed;
    return StampEveryPage(file, [&](engine::StampJob &job) { job.AddTextStamp(params); });
}

std::string Normalized(const std::string &text)
{
    std::string out;
    bool space = false;
    for (char c : text) {
        if (c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f') {
            space = !out.empty();
            continue;
        }
        if (space)
            out.push_back(' ');
        space = false;
        out.push_back(c);
    }
    return out;
}

// The file as qpdf writes it uncompressed, so its objects can be read as text.
std::string Uncompressed(const TempDir &dir, const std::filesystem::path &file)
{
    const auto out = dir / "qdf.pdf";
    RunProgram({"qpdf", "--qdf", "--object-streams=disable", file.string(), out.string()});
    return ReadFile(out);
}

std::size_t Count(const std::string &text, const std::string &what)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

struct InkBox {
    bool found = false;
    int xMin = 1 << 30, xMax = -1;
};

InkBox RedInk(const Raster &raster)
{
    InkBox box;
    for (int y = 0; y < raster.height; ++y) {
        for (int x = 0; x < raster.width; ++x) {
            const Rgb c = raster.At(x, y);
            if (c.r > 150 && c.g < 110 && c.b < 110) {
                box.found = true;
                box.xMin = std::min(box.xMin, x);
                box.xMax = std::max(box.xMax, x);
            }
        }
    }
    return box;
}

struct CodePageCase {
    const char *name;
    const char *font;
    const char *text;
    const char *cmap; // the predefined CMap the font's Windows character set names
    // Characters the code page lacks, drawn with the face embedded (a subset is then written).
    bool someEmbedded = false;
};

constexpr CodePageCase kCases[] = {
    {"Simplified Chinese, WenQuanYi", "WenQuanYi Zen Hei", "第 3 页 共 10 页 café", "GBKp-EUC-H"},
    {"Simplified Chinese, Noto (CFF)", "Noto Sans CJK SC", "统一码 Zürich 2024 à", "GBKp-EUC-H"},
    {"Japanese in a GB2312 face", "Noto Sans CJK JP", "こんにちは世界 Café", "GBKp-EUC-H"},
    {"Traditional Chinese in a Shift-JIS face", "Noto Sans CJK TC", "臺灣 東京 Tokyo 5", "90ms-RKSJ-H"},
    {"Latin letter GBK lacks", "WenQuanYi Zen Hei", "第 1 页 Győr", "GBKp-EUC-H", true},
    {"Backslash in Shift-JIS", "Noto Sans CJK TC", "東京 C:\\x ~", "90ms-RKSJ-H", true},
};

TEST(CjkCodePage, TextGoesInTheCodePageWithWidthsReadersAdvanceBy)
{
    for (const CodePageCase &c : kCases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const auto file = dir / "blank.pdf";
        WriteFile(file, BlankPdf());
        ASSERT_EQ(StampRightAligned(file, c.font, c.text, 0), 1);
        EXPECT_EQ(QpdfCheck(file), 0);

        // pdffonts: the font with the predefined CMap, not embedded; the face embedded only for
        // what the code page lacks.
        const CommandResult fonts = RunProgram({"pdffonts", file.string()});
        ASSERT_EQ(fonts.exitCode, 0);
        EXPECT_EQ(Count(fonts.output, std::string(c.cmap) + " "), 1u) << fonts.output;
        EXPECT_TRUE(std::regex_search(fonts.output, std::regex(std::string(c.cmap) + " +no +no +no ")))
            << fonts.output;
        EXPECT_EQ(Count(fonts.output, "Identity-H"), c.someEmbedded ? 1u : 0u) << fonts.output;
        const std::string objects = Uncompressed(dir, file);
        EXPECT_EQ(Count(objects, "/FontFile"), c.someEmbedded ? 1u : 0u);
        // Its CID font has widths (as the embedded one has).
        EXPECT_EQ(Count(objects, "/W ["), c.someEmbedded ? 2u : 1u);

        EXPECT_EQ(Normalized(PdfText(file, 1)), c.text) << "pdftotext";
        const auto mupdf = MupdfPageTexts(file);
        ASSERT_EQ(mupdf.size(), 1u);
        EXPECT_EQ(Normalized(mupdf[0]), c.text) << "mutool";

        // The same text with the face embedded is drawn by the face's own advances: the ink of
        // both starts at the same place (within the side bearings of the reader's stand-in font),
        // and ends at the placed right edge.
        const auto embeddedFile = dir / "embedded.pdf";
        WriteFile(embeddedFile, BlankPdf());
        ASSERT_EQ(StampRightAligned(embeddedFile, c.font, c.text, 1), 1);
        for (Rasterizer rasterizer : {Rasterizer::Poppler, Rasterizer::Mupdf}) {
            SCOPED_TRACE(RasterizerName(rasterizer));
            const auto raster = RenderPage(file, 1, 72, rasterizer);
            const auto embeddedRaster = RenderPage(embeddedFile, 1, 72, rasterizer);
            ASSERT_TRUE(raster && embeddedRaster);
            const InkBox ink = RedInk(*raster);
            const InkBox embeddedInk = RedInk(*embeddedRaster);
            ASSERT_TRUE(ink.found && embeddedInk.found) << "nothing drawn";
            EXPECT_NEAR(ink.xMax, kRightEdge, 3);
            EXPECT_NEAR(ink.xMin, embeddedInk.xMin, 4);
        }
    }
}

} // namespace
