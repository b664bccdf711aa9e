// Text in a double-byte font with "Embed font" off: written in the code page of the font's
// predefined CMap, with the widths of the CIDs it shows, and no font program. Readers extract it
// as typed and draw it where placement put it; what the code page lacks goes to the face embedded.
#include "platform/system_fonts.h"
#include "stamper/stamper.h"
#include "tests/support/page_readers.h"
#include "tests/support/pdf_checks.h"
#include "tests/support/stamping.h"
#include "tests/support/test_files.h"

#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace testing_support;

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

void CheckCodePageText(const CodePageCase &c)
{
    SCOPED_TRACE(c.name);
    TempDir dir;
    const auto file = dir / "blank.pdf";
    WriteFile(file, BlankPagePdf());
    ASSERT_EQ(StampRightAligned(file, c.font, c.text, 0), 1);
    EXPECT_EQ(QpdfCheck(file), 0);

    // pdffonts: the font with the predefined CMap, not embedded; the face embedded only for
    // what the code page lacks.
    const CommandResult fonts = RunProgram({"pdffonts", file.string()});
    ASSERT_EQ(fonts.exitCode, 0);
    EXPECT_EQ(Occurrences(fonts.output, std::string(c.cmap) + " "), 1u) << fonts.output;
    EXPECT_TRUE(std::regex_search(fonts.output, std::regex(std::string(c.cmap) + " +no +no +no ")))
        << fonts.output;
    EXPECT_EQ(Occurrences(fonts.output, " yes yes yes "), c.someEmbedded ? 1u : 0u) << fonts.output;
    const std::string objects = UncompressedObjects(file, dir.path());
    EXPECT_EQ(Occurrences(objects, "/FontFile"), c.someEmbedded ? 1u : 0u);
    // Its CID font has widths (as the embedded one has).
    EXPECT_EQ(Occurrences(objects, "/W ["), c.someEmbedded ? 2u : 1u);

    EXPECT_EQ(CollapsedSpaces(PdfText(file, 1)), c.text) << "pdftotext";
    const auto mupdf = MupdfPageTexts(file);
    ASSERT_EQ(mupdf.size(), 1u);
    EXPECT_EQ(CollapsedSpaces(mupdf[0]), c.text) << "mutool";

    // The same text with the face embedded is drawn by the face's own advances: the ink of
    // both starts at the same place (within the side bearings of the reader's stand-in font),
    // and ends at the placed right edge. Ghostscript is not asked: without a CID font map of its
    // own it has no stand-in for a collection's ideographs, which a font left out of the file needs.
    const auto embeddedFile = dir / "embedded.pdf";
    WriteFile(embeddedFile, BlankPagePdf());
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

TEST(CjkCodePage, TextGoesInTheCodePageWithWidthsReadersAdvanceBy)
{
    for (const CodePageCase &c : kCases)
        CheckCodePageText(c);
}

TEST(CjkCodePage, OneFontObjectWhoseWidthsCoverEveryStampOfTheDocument)
{
    TempDir dir;
    const auto file = dir / "pages.pdf";
    WriteFile(file, PlainPdf(3));
    engine::TextStampParams top;
    engine::InitTextStampParams(top);
    top.fontName = "WenQuanYi Zen Hei";
    top.text = "第 \\p 页 共 \\c 页";
    top.positionX = top.positionY = engine::kBottomLeft;
    top.embedFont = 0;
    engine::TextStampParams bottom = top;
    bottom.text = "机密 Draft";
    bottom.positionX = bottom.positionY = engine::kBottomRight;
    ASSERT_EQ(StampEveryPage(file, [&](engine::StampJob &job) {
                  job.AddTextStamp(top);
                  job.AddTextStamp(bottom);
              }), 1);
    EXPECT_EQ(QpdfCheck(file), 0);
    const CommandResult fonts = RunProgram({"pdffonts", file.string()});
    EXPECT_EQ(Occurrences(fonts.output, "GBKp-EUC-H "), 1u) << fonts.output;
    EXPECT_EQ(Occurrences(fonts.output, " yes "), 0u) << fonts.output;
    for (int page = 1; page <= 3; ++page) {
        const std::string text = CollapsedSpaces(PdfText(file, page));
        EXPECT_NE(text.find("第 " + std::to_string(page) + " 页 共 3 页"), std::string::npos) << text;
        EXPECT_NE(text.find("机密 Draft"), std::string::npos) << text;
    }
    // One width per CID shown: 第 页 共 机 密, the digits 1 2 3, space, D r a f t.
    const std::string objects = UncompressedObjects(file, dir.path());
    const std::size_t widths = objects.find("/W [");
    ASSERT_NE(widths, std::string::npos);
    const std::string list = objects.substr(widths, objects.find("\n  ]", widths) - widths);
    std::size_t numbers = 0;
    for (std::size_t at = list.find_first_of("0123456789"); at != std::string::npos;
         at = list.find_first_of("0123456789", list.find_first_not_of("0123456789", at)))
        ++numbers;
    std::size_t runs = Occurrences(list, "[") - 1; // each run: its first CID, then its widths
    EXPECT_EQ(numbers - runs, 14u) << list;
}

TEST(CjkCodePage, EncryptedDocumentsKeepTheTextReadable)
{
    TempDir dir;
    const auto plain = dir / "plain.pdf";
    const auto file = dir / "encrypted.pdf";
    WriteFile(plain, BlankPagePdf());
    ASSERT_EQ(RunProgram({"qpdf", "--encrypt", "user", "owner", "128", "--use-aes=y", "--", plain.string(),
                          file.string()})
                  .exitCode,
              0);
    engine::TextStampParams params;
    engine::InitTextStampParams(params);
    params.fontName = "WenQuanYi Zen Hei";
    params.text = "机密文件 Confidential";
    params.embedFont = 0;
    EveryPageOptions options;
    options.ownerPassword = "owner";
    options.userPassword = "user";
    ASSERT_EQ(StampEveryPage(file, [&](engine::StampJob &job) { job.AddTextStamp(params); }, options), 1);
    EXPECT_EQ(QpdfCheck(file, "user"), 0);
    EXPECT_EQ(CollapsedSpaces(PdfText(file, 1, "user")), "机密文件 Confidential");
    const CommandResult fonts = RunProgram({"pdffonts", "-upw", "user", file.string()});
    EXPECT_TRUE(std::regex_search(fonts.output, std::regex("GBKp-EUC-H +no "))) << fonts.output;
}

// A face of the installed Noto Sans CJK collection registered for the length of a test as an
// application font under another family name, claiming one double-byte code page only: no
// installed font on the test machines reports Hangul or Big5 as its only set.
class OneCodePageFont {
public:
    OneCodePageFont(int collectionIndex, const std::string &family, const std::string &newFamily, int codePageBit)
    {
        const std::string collection = ReadFile("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc");
        const std::vector<std::uint8_t> ttc(collection.begin(), collection.end());
        auto face = platform::ExtractCollectionFace(ttc, collectionIndex);
        if (!face || family.size() != newFamily.size())
            return;
        std::string bytes(face->begin(), face->end());
        const auto u16 = [&](std::size_t at) {
            return static_cast<std::size_t>((static_cast<unsigned char>(bytes[at]) << 8) |
                                            static_cast<unsigned char>(bytes[at + 1]));
        };
        const auto u32 = [&](std::size_t at) { return (u16(at) << 16) | u16(at + 2); };
        bool renamed = false, patched = false;
        for (std::size_t i = 0; i < u16(4); ++i) {
            const std::size_t record = 12 + 16 * i;
            const std::string tag = bytes.substr(record, 4);
            const std::size_t offset = u32(record + 8), length = u32(record + 12);
            if (tag == "OS/2" && length >= 86) {
                // ulCodePageRange1: Latin 1 and the one double-byte code page.
                const std::uint32_t pages = 1u | (1u << codePageBit);
                for (int k = 0; k < 4; ++k)
                    bytes[offset + 78 + k] = static_cast<char>(pages >> (24 - 8 * k));
                patched = true;
            } else if (tag == "name") {
                // The family in the name strings, as UTF-16BE and as single bytes.
                std::string wide, newWide;
                for (std::size_t k = 0; k < family.size(); ++k) {
                    wide += std::string(1, '\0') + family[k];
                    newWide += std::string(1, '\0') + newFamily[k];
                }
                for (const auto &[from, to] : {std::pair{wide, newWide}, std::pair{family, newFamily}}) {
                    for (std::size_t at = bytes.find(from, offset); at != std::string::npos && at < offset + length;
                         at = bytes.find(from, at + 1)) {
                        bytes.replace(at, to.size(), to);
                        renamed = true;
                    }
                }
            }
        }
        if (!renamed || !patched)
            return;
        path_ = dir_ / (newFamily + ".otf");
        WriteFile(path_, bytes);
        registered_ = FcConfigAppFontAddFile(nullptr, reinterpret_cast<const FcChar8 *>(path_.c_str()));
    }
    ~OneCodePageFont() { FcConfigAppFontClear(nullptr); }
    OneCodePageFont(const OneCodePageFont &) = delete;
    OneCodePageFont &operator=(const OneCodePageFont &) = delete;

    bool registered() const { return registered_; }

private:
    TempDir dir_;
    std::filesystem::path path_;
    bool registered_ = false;
};

// The Big5 texts end in an ideograph: MuPDF's stand-in font for the collection draws half-width
// digits with other side bearings than the face, and the ink's end is checked.
TEST(CjkCodePage, HangulAndBig5FontsTakeTheirOwnCodePages)
{
    {
        OneCodePageFont hangul(1, "Noto Sans CJK KR", "Hangul Test Face", 19);
        ASSERT_TRUE(hangul.registered());
        const auto face = platform::MatchFontFace("Hangul Test Face");
        ASSERT_TRUE(face);
        ASSERT_EQ(platform::WindowsCharset(face->data), platform::kHangulCharset);
        CheckCodePageText({"Korean", "Hangul Test Face", "안녕하세요 세계 Seoul 2024", "KSCms-UHC-H"});
    }
    {
        OneCodePageFont big5(3, "Noto Sans CJK TC", "Big Five Test TC", 20);
        ASSERT_TRUE(big5.registered());
        const auto face = platform::MatchFontFace("Big Five Test TC");
        ASSERT_TRUE(face);
        ASSERT_EQ(platform::WindowsCharset(face->data), platform::kChineseBig5Charset);
        CheckCodePageText({"Traditional Chinese", "Big Five Test TC", "臺灣 Taipei 101 國語", "ETen-B5-H"});
        CheckCodePageText({"Tilde in Big5", "Big Five Test TC", "臺灣 ~1 國", "ETen-B5-H", true});
    }
}

} // namespace
