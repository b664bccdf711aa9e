// Watermarks: stamps drawn at an opacity, pictures that keep their transparency, vector
// pictures drawn as forms. Every result is rendered by poppler, MuPDF and Ghostscript: the
// page must show through a 50 % stamp and through a logo's transparent parts, a vector
// stamp's edge must sit where its drawing puts it at 600 dpi, an encrypted document stays
// encrypted and renders, and a logo on a thousand pages is written once.
#include "app/core/magick_image_converter.h"
#include "app/core/vector_picture.h"
#include "stamper/stamper.h"
#include "tests/files/cli_program.h"
#include "tests/files/stamp_pictures.h"
#include "tests/support/page_readers.h"
#include "tests/support/pdf_checks.h"
#include "tests/support/test_files.h"
#include "tests/support/stamping.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>

namespace {

using namespace testing_support;
using stamp_pictures::Near;
using stamp_pictures::Show;

constexpr Rasterizer kRasterizers[] = {Rasterizer::Poppler, Rasterizer::Mupdf, Rasterizer::Ghostscript};
constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kBlue{0, 0, 255};

// One A4 page whose left half is black and whose right half is white: what lies under a
// stamp shows in its pixels.
std::filesystem::path HalfBlackPdf(const std::filesystem::path &dir, const std::string &name = "half.pdf")
{
    const std::string content = "0 g 0 0 297 842 re f";
    const auto file = dir / name;
    WriteFile(file, ClassicPdf({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                                {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
                                {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R >>"},
                                {4, "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
                                        "\nendstream"}}));
    return file;
}

// Runs a program and fails the test when it does not succeed.
void RunOk(const std::vector<std::string> &argv)
{
    const auto result = RunProgram(argv);
    ASSERT_EQ(result.exitCode, 0) << argv.front() << ": " << result.output;
}

// Opens, selects every page, lets `fill` add stamps, writes: 1 on success.
int Stamp(const std::filesystem::path &file, const std::function<void(engine::StampJob &)> &fill,
          const char *password = nullptr)
{
    testing_support::EveryPageOptions options;
    options.userPassword = password ? password : "";
    return testing_support::StampEveryPage(file, fill, options);
}

// The picture converted as a stamp run converts it; the size it reports.
app::ConversionResult ConvertPicture(const std::filesystem::path &picture, const std::filesystem::path &target,
                                     bool keepTransparency = true, int page = 1)
{
    WriteFile(target, "");
    app::MagickImageConverter converter;
    app::PictureOptions options;
    options.keepTransparency = keepTransparency;
    options.page = page;
    return converter.Convert(picture, target, options);
}

engine::ImageStampParams PictureAt(const std::filesystem::path &converted, const app::ConversionResult &result,
                                   int position)
{
    engine::ImageStampParams params = stamp_pictures::PictureStamp(converted, position);
    params.width = result.size.width;
    params.height = result.size.height;
    params.tiffPage = result.page;
    return params;
}

std::size_t Count(const std::string &text, const std::string &what)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

TEST(Watermark, ThePageShowsThroughAStampAtHalfOpacity)
{
    TempDir dir;
    // A solid blue picture of 200 × 100 pixels, centred: over the black half from x 197 to
    // 297, over the white half from 297 to 397.
    const auto picture = dir / "blue.png";
    RunOk({"convert", "-size", "200x100", "xc:#0000FF", "PNG24:" + picture.string()});
    const auto converted = dir / "blue.converted";
    const auto conversion = ConvertPicture(picture, converted);
    ASSERT_EQ(conversion.outcome, app::ConversionOutcome::Converted) << conversion.message;
    // The same as a vector picture: cairo's page sets an opacity of 1 itself.
    WriteFile(dir / "blue.svg", "<svg xmlns='http://www.w3.org/2000/svg' width='200' height='100'>"
                                "<rect width='200' height='100' fill='#0000FF'/></svg>");
    const auto vector = dir / "blue-svg.converted";
    const auto vectorConversion = ConvertPicture(dir / "blue.svg", vector);
    ASSERT_EQ(vectorConversion.outcome, app::ConversionOutcome::Converted) << vectorConversion.message;

    enum Kind { Line, Picture, Vector };
    const struct {
        const char *name;
        Kind kind;
        int opacity;
        int y;                        // a row of the stamp, from the top at 72 dpi
        Rgb overBlack, overWhite;
    } cases[] = {
        {"red line, 50 %", Line, 50, 421, {128, 0, 0}, {255, 128, 128}},
        {"red line, opaque", Line, 100, 421, {255, 0, 0}, {255, 0, 0}},
        {"blue picture, 50 %", Picture, 50, 421, {0, 0, 128}, {128, 128, 255}},
        {"blue picture, opaque", Picture, 100, 421, kBlue, kBlue},
        {"blue SVG, 50 %", Vector, 50, 421, {0, 0, 128}, {128, 128, 255}},
        {"blue SVG, opaque", Vector, 100, 421, kBlue, kBlue},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto pdf = HalfBlackPdf(dir.path(), std::to_string(c.kind) + "-" + std::to_string(c.opacity) + ".pdf");
        ASSERT_EQ(Stamp(pdf, [&](engine::StampJob &job) {
                      if (c.kind == Line) {
                          auto line = stamp_pictures::LineStamp(engine::kCenter, 40, 0x0000FF);
                          line.widthPercent = 80;
                          line.opacity = c.opacity;
                          job.AddLineStamp(line);
                      } else {
                          auto image = c.kind == Picture ? PictureAt(converted, conversion, engine::kCenter)
                                                         : PictureAt(vector, vectorConversion, engine::kCenter);
                          image.opacity = c.opacity;
                          job.AddImageStamp(image);
                      }
                  }),
                  1);
        EXPECT_EQ(QpdfCheck(pdf), 0);
        // One graphics state for the value, and none for an opaque stamp (the vector picture's
        // own is copied with it).
        EXPECT_EQ(Count(ReadFile(pdf), "/Type/ExtGState/CA"), c.opacity < 100 ? 1u : 0u);
        for (Rasterizer rasterizer : kRasterizers) {
            SCOPED_TRACE(RasterizerName(rasterizer));
            const auto page = RenderPage(pdf, 1, 72, rasterizer);
            ASSERT_TRUE(page);
            EXPECT_TRUE(Near(page->At(250, c.y), c.overBlack, 12)) << Show(page->At(250, c.y));
            EXPECT_TRUE(Near(page->At(350, c.y), c.overWhite, 12)) << Show(page->At(350, c.y));
        }
    }
}

// A 45° "CONFIDENTIAL" at 40 % over text: both texts are extracted, and no pixel of the
// stamp is the stamp's full red, in every renderer.
TEST(Watermark, TextAtFortyPercentLeavesThePageTextReadable)
{
    TempDir dir;
    const auto pdf = WritePlainPdf(dir.path(), "plain.pdf", 3);
    ASSERT_EQ(Stamp(pdf, [](engine::StampJob &job) {
                  engine::TextStampParams text;
                  engine::InitTextStampParams(text);
                  text.fontName = "Helvetica-Bold";
                  text.text = "CONFIDENTIAL";
                  text.fontSize = 72;
                  text.rotation = 45;
                  text.positionX = text.positionY = engine::kCenter;
                  text.opacity = 40;
                  job.AddTextStamp(text);
                  text.text = "COPY";
                  text.positionX = text.positionY = engine::kBottomCenter;
                  text.rotation = 0;
                  job.AddTextStamp(text);
              }),
              1);
    EXPECT_EQ(QpdfCheck(pdf), 0);
    const std::string bytes = ReadFile(pdf);
    EXPECT_EQ(Count(bytes, "/Type/ExtGState"), 1u) << "one graphics state per value and document";
    const auto texts = MupdfPageTexts(pdf);
    ASSERT_EQ(texts.size(), 3u);
    for (int page = 1; page <= 3; ++page) {
        const std::string text = PdfText(pdf, page);
        EXPECT_NE(text.find("Page " + std::to_string(page) + " of 3"), std::string::npos) << text;
        // pdftotext puts each letter of the turned text on a line of its own.
        std::string letters;
        for (char c : text)
            if (c != '\n' && c != ' ')
                letters += c;
        EXPECT_NE(letters.find("CONFIDENTIAL"), std::string::npos) << text;
        EXPECT_NE(texts[static_cast<std::size_t>(page - 1)].find("CONFIDENTIAL"), std::string::npos);
    }
    for (Rasterizer rasterizer : kRasterizers) {
        SCOPED_TRACE(RasterizerName(rasterizer));
        const auto page = RenderPage(pdf, 2, 72, rasterizer);
        ASSERT_TRUE(page);
        int reddish = 0, fullRed = 0;
        for (int y = 0; y < page->height; ++y) {
            for (int x = 0; x < page->width; ++x) {
                const Rgb c = page->At(x, y);
                if (c.r > 200 && c.g < c.r - 60) {
                    ++reddish;
                    fullRed += c.g < 60;
                }
            }
        }
        EXPECT_GT(reddish, 500) << "the stamps are drawn";
        EXPECT_EQ(fullRed, 0) << "no pixel of a 40 % stamp is full red";
    }
}

// --opacity: the quick text stamp's, or every stamp of the profile's; "40%" is taken too.
TEST(Watermark, OpacityFromTheCommandLine)
{
    cli_program::Home home;
    TempDir dir;
    const auto quick = HalfBlackPdf(dir.path(), "quick.pdf");
    auto result = cli_program::RunCli(home, {"--text", "CONFIDENTIAL", "--size", "60", "--position", "center",
                                             "--opacity", "40%", "--mode", "overwrite", quick.string()});
    ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
    const std::string bytes = ReadFile(quick);
    EXPECT_EQ(Count(bytes, "/Type/ExtGState/CA 0.4/ca 0.4"), 1u);

    // The profile's line stamp, half opaque: red over black becomes dark red.
    home.WriteProfile("[Set]\nmode=0\nstCount=1\n"
                      "[st0]\nscheck=1\nstype=2\nspos=4\nslw=40\nslcolor=255\nslzoom=80\n");
    const auto profiled = HalfBlackPdf(dir.path(), "profiled.pdf");
    result = cli_program::RunCli(home, {"--opacity", "50", profiled.string()});
    ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
    const auto page = RenderPage(profiled, 1, 72, Rasterizer::Poppler);
    ASSERT_TRUE(page);
    EXPECT_TRUE(Near(page->At(250, 421), {128, 0, 0}, 12)) << Show(page->At(250, 421));
    EXPECT_TRUE(Near(page->At(350, 421), {255, 128, 128}, 12)) << Show(page->At(350, 421));
}

struct TransparencyCase {
    const char *file;                 // made by convert
    std::vector<std::string> make;    // convert's arguments before the output name
    std::string format;               // before the output name
};

// Pictures whose right half is transparent, on the half-black page's black half: the left
// half is blue, the right half shows the black page; laid on white when asked.
TEST(Watermark, APicturesTransparentPartsShowThePage)
{
    const std::vector<std::string> halfClear = {"-size", "80x40", "xc:none", "-fill", "#0000FF", "-draw",
                                                "rectangle 0,0 39,39"};
    auto with = [&](std::vector<std::string> more) {
        std::vector<std::string> all = halfClear;
        all.insert(all.end(), more.begin(), more.end());
        return all;
    };
    const TransparencyCase cases[] = {
        {"alpha.png", halfClear, "PNG32:"},
        {"palette.png", halfClear, "PNG8:"},
        {"key.gif", halfClear, ""},
        {"alpha.tif", halfClear, ""},
        {"alpha.tga", halfClear, ""},
        {"alpha.webp", with({"-define", "webp:lossless=true"}), ""},
        {"alpha.bmp", halfClear, "BMP:"},
        {"soft.png", with({"-channel", "A", "-evaluate", "multiply", "1"}), "PNG32:"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        TempDir dir;
        const auto picture = dir / c.file;
        std::vector<std::string> argv = {"convert"};
        argv.insert(argv.end(), c.make.begin(), c.make.end());
        argv.push_back(c.format + picture.string());
        RunOk(argv);
        for (bool keep : {true, false}) {
            SCOPED_TRACE(keep ? "kept" : "laid on white");
            const auto converted = dir / (keep ? "kept" : "white");
            const auto conversion = ConvertPicture(picture, converted, keep);
            ASSERT_EQ(conversion.outcome, app::ConversionOutcome::Converted) << conversion.message;
            EXPECT_EQ(conversion.kind, app::ConvertedKind::Png) << "drawings are written losslessly";
            const auto pdf = HalfBlackPdf(dir.path(), keep ? "kept.pdf" : "white.pdf");
            ASSERT_EQ(Stamp(pdf, [&](engine::StampJob &job) {
                          auto image = PictureAt(converted, conversion, 100);
                          job.AddImageStamp(image);
                      }),
                      1);
            EXPECT_EQ(QpdfCheck(pdf), 0);
            // The picture from (100, 100): blue from x 100 to 140, its clear half to 180.
            for (Rasterizer rasterizer : kRasterizers) {
                SCOPED_TRACE(RasterizerName(rasterizer));
                const auto page = RenderPage(pdf, 1, 72, rasterizer);
                ASSERT_TRUE(page);
                EXPECT_TRUE(Near(page->At(120, 120), kBlue, 8)) << Show(page->At(120, 120));
                const Rgb clear = page->At(160, 120);
                EXPECT_TRUE(Near(clear, keep ? kBlack : kWhite, 8)) << Show(clear);
            }
        }
    }
}

// JPEG bytes reach the document as they are; a drawing is drawn exactly, not blurred.
TEST(Watermark, JpegStaysJpegAndDrawingsStayExact)
{
    TempDir dir;
    const auto jpeg = dir / "photo.jpg";
    RunOk({"convert", "-size", "64x48", "plasma:fractal", "-seed", "7", "-quality", "70", jpeg.string()});
    const auto jpegTarget = dir / "photo.converted";
    const auto jpegResult = ConvertPicture(jpeg, jpegTarget);
    ASSERT_EQ(jpegResult.outcome, app::ConversionOutcome::Converted) << jpegResult.message;
    EXPECT_EQ(jpegResult.kind, app::ConvertedKind::Jpeg);
    EXPECT_EQ(ReadFile(jpegTarget), ReadFile(jpeg)) << "the JPEG bytes are not coded again";

    // Thin lines of pure colours: a JPEG would smear them.
    const auto drawing = dir / "lines.bmp";
    RunOk({"convert", "-size", "64x48", "xc:white", "-fill", "#FF0000", "-draw", "rectangle 10,0 11,47", "-fill",
         "#00FF00", "-draw", "rectangle 30,0 30,47", drawing.string()});
    const auto drawingTarget = dir / "lines.converted";
    const auto drawingResult = ConvertPicture(drawing, drawingTarget);
    ASSERT_EQ(drawingResult.outcome, app::ConversionOutcome::Converted) << drawingResult.message;
    EXPECT_EQ(drawingResult.kind, app::ConvertedKind::Png);
    const auto pdf = WritePlainPdf(dir.path(), "plain.pdf");
    ASSERT_EQ(Stamp(pdf, [&](engine::StampJob &job) {
                  auto image = PictureAt(drawingTarget, drawingResult, 100);
                  image.width = 64 * 4;  // four points a pixel
                  image.height = 48 * 4;
                  job.AddImageStamp(image);
              }),
              1);
    const auto page = RenderPage(pdf, 1, 72, Rasterizer::Poppler);
    ASSERT_TRUE(page);
    EXPECT_TRUE(Near(page->At(100 + 4 * 10 + 4, 150), {255, 0, 0}, 2)) << Show(page->At(144, 150));
    EXPECT_TRUE(Near(page->At(100 + 4 * 30 + 2, 150), {0, 255, 0}, 2)) << Show(page->At(222, 150));
    EXPECT_TRUE(Near(page->At(100 + 4 * 20, 150), kWhite, 2)) << Show(page->At(180, 150));
}

// An enhanced metafile: a blue rectangle from (10, 10) to (110, 60) on a picture of 200 × 100,
// framed by the default pen.
std::string EnhancedMetafile()
{
    auto dword = [](std::uint32_t v) {
        std::string s;
        for (int i = 0; i < 4; ++i)
            s += static_cast<char>((v >> (8 * i)) & 0xFF);
        return s;
    };
    const std::string records = dword(39) + dword(24) + dword(1) + dword(0) + dword(0x00FF0000) + dword(0) + // brush
                                dword(37) + dword(12) + dword(1) +                                         // select
                                dword(43) + dword(24) + dword(10) + dword(10) + dword(110) + dword(60) +   // rectangle
                                dword(14) + dword(20) + dword(0) + dword(16) + dword(20);                 // end
    const std::string header = dword(1) + dword(88) + dword(0) + dword(0) + dword(199) + dword(99) + dword(0) +
                               dword(0) + dword(7055) + dword(3527) + dword(0x464D4520) + dword(0x10000) +
                               dword(static_cast<std::uint32_t>(88 + records.size())) + dword(5) + dword(2) +
                               dword(0) + dword(0) + dword(0) + dword(1024) + dword(768) + dword(361) + dword(271);
    return header + records;
}

// Vector pictures drawn as forms: no image in the document, the drawing's edge where it
// lies at 600 dpi (a raster copy of one pixel a point would put it on a whole point).
TEST(Watermark, VectorStampsAreFormsSharpAtAnyZoom)
{
    TempDir dir;
    // A blue rectangle whose left edge lies at 20.5 points on a picture of 200 × 100.
    const std::string svg = "<svg xmlns='http://www.w3.org/2000/svg' width='200' height='100'>"
                            "<rect x='20.5' y='10' width='100' height='50' fill='#0000FF'/></svg>";
    WriteFile(dir / "logo.svg", svg);
    WriteFile(dir / "logo.emf", EnhancedMetafile());
    // A PDF of two pages whose second page holds the rectangle.
    ASSERT_EQ(app::SvgToPdf(svg, (dir / "one.pdf").string()).error, "");
    RunOk({"qpdf", "--empty", "--pages", (dir / "one.pdf").string(), (dir / "one.pdf").string(), "--",
         (dir / "logo.pdf").string()});

    const struct {
        const char *file;
        int page;
        double edge; // the rectangle's left edge, in points from the picture's left
    } cases[] = {{"logo.svg", 1, 20.5}, {"logo.pdf", 2, 20.5},
                 // The metafile's default pen, one unit wide and black, frames the blue from 9.5 to 10.5.
                 {"logo.emf", 1, 10.5}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        const auto converted = dir / (std::string(c.file) + ".converted");
        const auto conversion = ConvertPicture(dir / c.file, converted, true, c.page);
        ASSERT_EQ(conversion.outcome, app::ConversionOutcome::Converted) << conversion.message;
        EXPECT_EQ(conversion.kind, app::ConvertedKind::Pdf);
        EXPECT_EQ(conversion.page, c.page);
        const auto pdf = WritePlainPdf(dir.path(), "stamped.pdf");
        ASSERT_EQ(Stamp(pdf, [&](engine::StampJob &job) {
                      auto image = PictureAt(converted, conversion, 100);
                      job.AddImageStamp(image);
                  }),
                  1);
        EXPECT_EQ(QpdfCheck(pdf), 0);
        EXPECT_TRUE(stamp_pictures::ListImages(pdf).empty()) << "drawn as vectors, not pixels";
        for (Rasterizer rasterizer : kRasterizers) {
            SCOPED_TRACE(RasterizerName(rasterizer));
            const auto page = RenderPage(pdf, 1, 600, rasterizer);
            ASSERT_TRUE(page);
            // The row through the rectangle's middle: (100 + 10 + 25) points from the top.
            const int row = static_cast<int>((100 + 10 + 25) * 600 / 72.0);
            int firstBlue = -1;
            for (int x = 0; x < page->width && firstBlue < 0; ++x) {
                if (Near(page->At(x, row), kBlue, 60))
                    firstBlue = x;
            }
            const double expected = (100 + c.edge) * 600 / 72.0;
            EXPECT_NEAR(firstBlue, expected, 2.5) << "first blue pixel of the row";
        }
    }
}

// An encrypted document stamped with a vector picture (whose text and font come along), a logo
// with a soft mask and a 50 % text stamp stays encrypted with its own password, and every
// renderer draws them.
TEST(Watermark, EncryptedTargetStaysEncryptedAndRenders)
{
    TempDir dir;
    const std::string svg = "<svg xmlns='http://www.w3.org/2000/svg' width='200' height='100'>"
                            "<rect x='0' y='0' width='200' height='60' fill='#0000FF'/>"
                            "<text x='10' y='90' font-family='DejaVu Sans' font-size='20'>Seal</text></svg>";
    WriteFile(dir / "seal.svg", svg);
    const auto converted = dir / "seal.converted";
    const auto conversion = ConvertPicture(dir / "seal.svg", converted);
    ASSERT_EQ(conversion.outcome, app::ConversionOutcome::Converted) << conversion.message;
    // A logo whose right half is clear: its soft mask is a stream to encrypt as well.
    RunOk({"convert", "-size", "80x40", "xc:none", "-fill", "#0000FF", "-draw", "rectangle 0,0 39,39",
           "PNG32:" + (dir / "logo.png").string()});
    const auto logo = dir / "logo.converted";
    const auto logoConversion = ConvertPicture(dir / "logo.png", logo);
    ASSERT_EQ(logoConversion.outcome, app::ConversionOutcome::Converted) << logoConversion.message;
    const auto plain = WritePlainPdf(dir.path(), "plain.pdf", 2);
    const struct {
        const char *name;
        std::vector<std::string> encryption;
    } cases[] = {
        {"AES-256", {"256"}},
        {"AES-128", {"128", "--use-aes=y"}},
        {"RC4-128", {"128", "--use-aes=n"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto locked = dir / (std::string(c.name) + ".pdf");
        std::vector<std::string> argv = {"qpdf", "--allow-weak-crypto", "--encrypt", "user", "owner"};
        argv.insert(argv.end(), c.encryption.begin(), c.encryption.end());
        argv.insert(argv.end(), {"--", plain.string(), locked.string()});
        RunOk(argv);
        ASSERT_EQ(Stamp(locked,
                        [&](engine::StampJob &job) {
                            auto image = PictureAt(converted, conversion, 100);
                            job.AddImageStamp(image);
                            auto clearHalf = PictureAt(logo, logoConversion, 300);
                            job.AddImageStamp(clearHalf);
                            engine::TextStampParams text;
                            engine::InitTextStampParams(text);
                            text.text = "DRAFT";
                            text.fontSize = 60;
                            text.positionX = text.positionY = engine::kBottomCenter;
                            text.opacity = 50;
                            job.AddTextStamp(text);
                        },
                        "user"),
                  1);
        EXPECT_EQ(QpdfCheck(locked, "user"), 0);
        EXPECT_EQ(PdfinfoField(locked, "Encrypted", "user").substr(0, 3), "yes");
        EXPECT_NE(PdfText(locked, 1, "user").find("Seal"), std::string::npos) << "the form's text, decrypted";
        for (Rasterizer rasterizer : kRasterizers) {
            SCOPED_TRACE(RasterizerName(rasterizer));
            const auto pages = RenderPages(locked, 72, rasterizer, "user");
            ASSERT_EQ(pages.size(), 2u);
            for (const auto &page : pages) {
                EXPECT_TRUE(Near(page.At(150, 120), kBlue, 12)) << Show(page.At(150, 120));
                // The logo from (300, 300): blue, then the white page through its clear half.
                EXPECT_TRUE(Near(page.At(320, 320), kBlue, 12)) << Show(page.At(320, 320));
                EXPECT_TRUE(Near(page.At(360, 320), kWhite, 12)) << Show(page.At(360, 320));
            }
        }
    }
}

// A transparent logo on each of a thousand pages is one image (and one soft mask) in the
// document: the file grows by about one copy of the logo plus what every page needs anyway.
TEST(Watermark, ALogoOnAThousandPagesIsWrittenOnce)
{
    TempDir dir;
    const auto logo = dir / "logo.png";
    // Noise does not compress: the logo's copies would show in the size.
    RunOk({"convert", "-size", "160x120", "xc:none", "-seed", "3", "+noise", "Random", "-fill", "none", "-channel",
         "A", "-fx", "i<80?1:0", "PNG32:" + logo.string()});
    const auto converted = dir / "logo.converted";
    const auto conversion = ConvertPicture(logo, converted);
    ASSERT_EQ(conversion.outcome, app::ConversionOutcome::Converted) << conversion.message;
    const auto logoBytes = std::filesystem::file_size(converted);
    ASSERT_GT(logoBytes, 20000u);

    constexpr int kPages = 1000;
    const auto pdf = WritePlainPdf(dir.path(), "thousand.pdf", kPages);
    const auto before = std::filesystem::file_size(pdf);
    ASSERT_EQ(Stamp(pdf, [&](engine::StampJob &job) {
                  auto image = PictureAt(converted, conversion, engine::kBottomRight);
                  image.opacity = 60;
                  job.AddImageStamp(image);
              }),
              1);
    const auto growth = std::filesystem::file_size(pdf) - before;
    EXPECT_EQ(QpdfCheck(pdf), 0);
    const auto images = stamp_pictures::ListImages(pdf);
    ASSERT_EQ(images.size(), static_cast<std::size_t>(kPages));
    for (const auto &image : images)
        EXPECT_EQ(image.object, images.front().object);
    // Each page's own share (its new dictionary, a content stream, table entries) stays
    // far below the logo's size; one copy per page would be a thousand logos.
    constexpr std::uint64_t kPerPage = 1024;
    EXPECT_LT(growth, 2 * logoBytes + kPages * kPerPage) << "logo " << logoBytes << " bytes";
    EXPECT_GT(growth, logoBytes / 2);
}

} // namespace
