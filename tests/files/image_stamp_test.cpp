// Picture stamps drawn through the whole engine on copies of corpus files and rendered with
// pdftoppm: JPEG variants at their own and a custom size, converted pictures upright on pages
// of every rotation, percentage sizes, one image object for every page of a document, links
// over pictures, the frame of a multi-page TIFF, and malformed pictures left out while the
// other stamps are drawn.
#include "app/core/magick_image_converter.h"
#include "tests/files/images_pictures.h"
#include "tests/files/stamp_pictures.h"
#include "tests/support/corpus.h"
#include "tests/support/pdf_checks.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <set>
#include <sstream>

namespace {

using namespace testing_support;
using stamp_pictures::kBlue;
using stamp_pictures::kLime;
using stamp_pictures::kRed;
using stamp_pictures::kYellow;
using stamp_pictures::MakeQuadrants;
using stamp_pictures::Near;
using stamp_pictures::PictureStamp;
using stamp_pictures::Rendering;
using stamp_pictures::Show;
using stamp_pictures::StampAllPages;

constexpr int kWidth = 64;
constexpr int kHeight = 48;
// The plain document: A4, 841.89 points high, its page box 841.
constexpr double kA4Top = 841.89 - 841;

int Stamp(const std::filesystem::path &file, const std::vector<engine::ImageStampParams> &pictures,
          const std::vector<engine::LineStampParams> &lines = {})
{
    return StampAllPages(file, [&](engine::StampJob &job) {
        for (const auto &picture : pictures)
            job.AddImageStamp(picture);
        for (const auto &line : lines)
            job.AddLineStamp(line);
    });
}

// A plain A4 document of that many pages.
std::filesystem::path PlainPages(const TempDir &dir, int pages)
{
    return WritePlainPdf(dir.path(), "plain.pdf", pages);
}

// Checks the four quadrants of a picture drawn with its top left corner at (left, top) of
// the displayed page, `scale` points per pixel.
void ExpectQuadrants(const Rendering &page, double left, double top, double scale, const std::vector<Rgb> &colours,
                     int tolerance)
{
    const double xs[] = {kWidth / 4.0, kWidth * 3 / 4.0};
    const double ys[] = {kHeight / 4.0, kHeight * 3 / 4.0};
    for (int i = 0; i < 4; ++i) {
        const int x = static_cast<int>(left + xs[i % 2] * scale);
        const int y = static_cast<int>(top + ys[i / 2] * scale);
        const Rgb got = page.At(x, y);
        EXPECT_TRUE(Near(got, colours[static_cast<std::size_t>(i)], tolerance))
            << Show(got) << " for " << Show(colours[static_cast<std::size_t>(i)]) << " at " << x << "," << y;
    }
}

// A 16 × 16 baseline JPEG of four CMYK components stored as they are, without an Adobe
// marker: each quadrant one 8 × 8 block of one colour (DC coefficients only). ImageMagick
// cannot write this kind: it stores CMYK as YCCK, which needs the marker.
std::string PlainCmykJpeg(const std::array<std::array<int, 4>, 4> &quadrants)
{
    auto be16 = [](std::size_t v) { return std::string{static_cast<char>(v >> 8), static_cast<char>(v & 0xFF)}; };
    auto segment = [&](int marker, const std::string &body) {
        return std::string{'\xFF', static_cast<char>(marker)} + be16(body.size() + 2) + body;
    };
    std::string quantisation(1, '\0');
    quantisation += std::string(64, '\x01');
    std::string frame = std::string{8} + be16(16) + be16(16) + std::string{4};
    std::string scanHeader{4};
    for (char id = 1; id <= 4; ++id) {
        frame += std::string{id, '\x11', '\0'};
        scanHeader += std::string{id, '\0'};
    }
    scanHeader += std::string{0, 63, 0};
    // DC: the twelve sizes 0 to 11 as 4-bit codes 0000 ... 1011; AC: only the end of block, "0".
    std::string dcTable = std::string{'\x00', 0, 0, 0, 12} + std::string(12, '\0');
    for (char size = 0; size < 12; ++size)
        dcTable += size;
    const std::string acTable = std::string{'\x10', 1} + std::string(15, '\0') + std::string{0};

    std::string data;
    int bits = 0, count = 0;
    auto put = [&](int value, int length) {
        for (int i = length - 1; i >= 0; --i) {
            bits = bits << 1 | ((value >> i) & 1);
            if (++count == 8) {
                data += static_cast<char>(bits);
                if (bits == 0xFF)
                    data += '\0';
                bits = count = 0;
            }
        }
    };
    std::array<int, 4> previous{};
    for (const auto &colour : quadrants) {
        for (std::size_t c = 0; c < 4; ++c) {
            const int dc = 8 * (colour[c] - 128);
            const int diff = dc - previous[c];
            previous[c] = dc;
            int size = 0;
            while ((std::abs(diff) >> size) != 0)
                ++size;
            put(size, 4);
            put(diff >= 0 ? diff : diff + (1 << size) - 1, size);
            put(0, 1); // end of block
        }
    }
    while (count != 0)
        put(1, 1);
    return "\xFF\xD8" + segment(0xDB, quantisation) + segment(0xC0, frame) + segment(0xC4, dcTable) +
           segment(0xC4, acTable) + segment(0xDA, scanHeader) + data + "\xFF\xD9";
}

// The quadrants in CMYK, and as poppler shows those process colours.
const std::array<std::array<int, 4>, 4> kCmykQuadrants = {{{0, 255, 255, 0}, {255, 0, 255, 0}, {255, 255, 0, 0}, {0, 0, 255, 0}}};
const std::vector<Rgb> kCmykShown = {kRed, {0, 166, 80}, {46, 49, 145}, kYellow};

TEST(ImageStamp, JpegPicturesAtTheirOwnAndACustomSize)
{
    const std::vector<Rgb> colours = {kRed, kLime, kBlue, kYellow};
    const struct {
        const char *name;
        bool plainCmyk;                   // made by PlainCmykJpeg, not by convert
        std::vector<std::string> options; // for convert
        std::vector<Rgb> shown;           // empty: the grey levels ImageMagick reads
    } cases[] = {
        {"rgb.jpg", false, {}, colours},
        {"grey.jpg", false, {"-colorspace", "Gray"}, {}},
        // ImageMagick stores CMYK inverted, the Adobe way, and says so in its marker.
        {"cmyk.jpg", false, {"-colorspace", "CMYK"}, kCmykShown},
        {"cmyk-plain.jpg", true, {}, kCmykShown},
        {"progressive.jpg", false, {"-interlace", "JPEG"}, colours},
    };
    for (const auto &c : cases) {
        for (int scale : {1, 2}) {
            SCOPED_TRACE(std::string(c.name) + " at scale " + std::to_string(scale));
            TempDir dir;
            const auto picture = dir / c.name;
            if (c.plainCmyk)
                WriteFile(picture, PlainCmykJpeg(kCmykQuadrants));
            else
                ASSERT_TRUE(MakeQuadrants(picture, kWidth, kHeight, c.options));
            const auto file = PlainPages(dir, 1);
            auto stamp = PictureStamp(picture, engine::kTopLeft);
            stamp.offsetX = 20;
            stamp.offsetY = 30;
            if (scale != 1 || c.plainCmyk) { // the plain file has 16 × 16 pixels
                stamp.width = kWidth * scale;
                stamp.height = kHeight * scale;
            }
            ASSERT_EQ(Stamp(file, {stamp}), 1);
            EXPECT_EQ(QpdfCheck(file), 0);
            const auto page = stamp_pictures::Render(file, 1);
            ASSERT_TRUE(page);
            std::vector<Rgb> expected = c.shown;
            if (expected.empty()) {
                const auto decoded = images_testing::DecodeWithImageMagick(picture.string());
                ASSERT_TRUE(decoded);
                const int s = images_testing::kRenderScale;
                for (int i = 0; i < 4; ++i) {
                    const int x = (i % 2 == 0 ? kWidth / 4 : kWidth * 3 / 4) * s;
                    const int y = (i < 2 ? kHeight / 4 : kHeight * 3 / 4) * s;
                    const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(decoded->width) +
                                            static_cast<std::size_t>(x)) * 3;
                    expected.push_back({decoded->rgb[at], decoded->rgb[at + 1], decoded->rgb[at + 2]});
                }
            }
            // From the top left anchor (1, 1), moved 20 right and 30 down.
            ExpectQuadrants(*page, 21, kA4Top + 31, scale, expected, 40);
        }
    }
}

// The quadrant picture converted from each format stands upright at the top left of pages
// with /Rotate 90, 180, 270 and 360.
TEST(ImageStamp, ConvertedPicturesStandUprightOnRotatedPages)
{
    PLATTERO_NEEDS_CORPUS();
    app::MagickImageConverter converter;
    for (const char *name : {"logo.png", "logo.bmp", "logo.gif", "logo.tif", "logo.tga"}) {
        SCOPED_TRACE(name);
        TempDir dir;
        const auto picture = dir / name;
        // A Targa file that says its rows start at the top, as the format defines.
        ASSERT_TRUE(MakeQuadrants(picture, kWidth, kHeight,
                                  std::string(name).ends_with(".tga") ? std::vector<std::string>{"-orient", "TopLeft"}
                                                                      : std::vector<std::string>{}));
        const auto jpeg = dir / "converted.jpg";
        ASSERT_EQ(converter.Convert(picture, jpeg).outcome, app::ConversionOutcome::Converted);
        const auto file = CopyCorpusFile("rotate-own-90-180-270-360.pdf", dir.path());
        ASSERT_EQ(Stamp(file, {PictureStamp(jpeg, engine::kTopLeft)}), 1);
        EXPECT_EQ(QpdfCheck(file), 0);
        for (int number = 1; number <= 4; ++number) {
            SCOPED_TRACE(number);
            const auto page = stamp_pictures::Render(file, number);
            ASSERT_TRUE(page);
            // Anchored 1 point from the top and left edges of the displayed page (crop
            // boxes round to whole points, so allow a point more).
            const ColorBox red = RedBox(file, number, 72);
            ASSERT_TRUE(red.found);
            EXPECT_NEAR(red.xMin, 1, 2);
            EXPECT_NEAR(red.yMin, 1, 2);
            ExpectQuadrants(*page, red.xMin, red.yMin, 1, {kRed, kLime, kBlue, kYellow}, 40);
        }
    }
}

TEST(ImageStamp, PercentageSizes)
{
    // A 200 × 100 PNG drawn by the engine's own PNG reader; the red quadrant is a quarter.
    const struct {
        const char *name;
        int width, height, widthPercent, heightPercent;
        int drawnWidth, drawnHeight;
    } cases[] = {
        {"half width, quarter height", 0, 0, 50, 25, 100, 25},
        {"a given width wins over its percentage", 300, 0, 50, 0, 300, 100},
        {"given width, height at its pixels", 100, 0, 0, 0, 100, 100},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const auto picture = dir / "wide.png";
        ASSERT_TRUE(MakeQuadrants(picture, 200, 100, {}, "PNG24:"));
        const auto file = PlainPages(dir, 1);
        auto stamp = PictureStamp(picture, engine::kCenter);
        stamp.width = c.width;
        stamp.height = c.height;
        stamp.widthPercent = c.widthPercent;
        stamp.heightPercent = c.heightPercent;
        ASSERT_EQ(Stamp(file, {stamp}), 1);
        const ColorBox red = RedBox(file, 1, 72);
        ASSERT_TRUE(red.found);
        EXPECT_NEAR(red.xMax - red.xMin + 1, c.drawnWidth / 2, 1);
        EXPECT_NEAR(red.yMax - red.yMin + 1, c.drawnHeight / 2, 1);
        // Centred: the red quadrant ends at the page box's centre.
        EXPECT_NEAR(red.xMax + 1, 595 / 2, 2);
        EXPECT_NEAR(red.yMax + 1, kA4Top + 841 / 2, 2);
    }
}

// A picture drawn twice on each of 50 pages is written once: every page draws the same image
// object, and the file grows by the picture and a few hundred bytes per drawing.
TEST(ImageStamp, OneImageObjectForEveryPageOfTheDocument)
{
    TempDir dir;
    const auto file = PlainPages(dir, 50);
    const auto before = std::filesystem::file_size(file);
    const auto picture = dir / "noise.jpg";
    ASSERT_TRUE(images_testing::Convert({"-seed", "1", "-size", "200x150", "xc:gray", "+noise", "Random",
                                         picture.string()}));
    const auto pictureSize = std::filesystem::file_size(picture);
    ASSERT_GT(pictureSize, 10000u);
    auto second = PictureStamp(picture, engine::kBottomRight); // the same file, drawn twice per page
    second.width = 100;
    second.height = 75;
    ASSERT_EQ(Stamp(file, {PictureStamp(picture, engine::kTopLeft), second}), 1);
    EXPECT_EQ(QpdfCheck(file), 0);

    const auto listed = stamp_pictures::ListImages(file);
    ASSERT_EQ(listed.size(), 100u);
    std::set<int> pages, objects;
    for (const auto &image : listed) {
        pages.insert(image.page);
        objects.insert(image.object);
        EXPECT_EQ(image.width, 200);
        EXPECT_EQ(image.height, 150);
    }
    EXPECT_EQ(pages.size(), 50u);
    EXPECT_EQ(objects.size(), 1u) << "one image object";
    const auto growth = std::filesystem::file_size(file) - before;
    // A picture per drawing would add 100 pictures; two stamps cost about 1200 bytes a page.
    EXPECT_LT(growth, pictureSize + 50 * 2000) << "grew by " << growth;
}

TEST(ImageStamp, LinksOverPictures)
{
    TempDir dir;
    const auto file = PlainPages(dir, 2);
    const auto picture = dir / "logo.png";
    ASSERT_TRUE(MakeQuadrants(picture, kWidth, kHeight, {}, "PNG24:"));
    auto web = PictureStamp(picture, engine::kTopLeft);
    web.action = engine::kActionWebLink;
    web.link = "https://example.com/a(b)";
    auto goTo = PictureStamp(picture, engine::kBottomRight);
    goTo.action = engine::kActionGoToPage;
    goTo.targetPage = 9; // clamped to the last page
    goTo.rotation = 90;
    ASSERT_EQ(Stamp(file, {web, goTo}), 1);
    EXPECT_EQ(QpdfCheck(file), 0);

    auto show = [&](const std::string &what) {
        return RunProgram({"qpdf", "--show-object=" + what, file.string()}).output;
    };
    const int page1 = PageObjectNumber(file, 1);
    const int page2 = PageObjectNumber(file, 2);
    ASSERT_GT(page1, 0);
    const std::string pageText = show(std::to_string(page1));
    const std::size_t annots = pageText.find("/Annots [ ");
    ASSERT_NE(annots, std::string::npos) << pageText;
    std::istringstream refs(pageText.substr(annots + 10));
    int first = 0, second = 0, generation = 0;
    std::string r;
    refs >> first >> generation >> r >> second;
    const std::string webLink = show(std::to_string(first));
    const std::string pageLink = show(std::to_string(second));
    EXPECT_NE(webLink.find("/URI (https://example.com/a\\(b\\))"), std::string::npos) << webLink;
    // The picture's own rectangle: 64 × 48 from the top left anchor of the 595 × 841 box.
    EXPECT_NE(webLink.find("/Rect [ 1 792 65 840 ]"), std::string::npos) << webLink;
    EXPECT_NE(pageLink.find("/Dest [ " + std::to_string(page2) + " 0 R /XYZ null null 0 ]"), std::string::npos)
        << pageLink;
    // Turned by 90: the placed box, 48 × 64 at the bottom right.
    EXPECT_NE(pageLink.find("/Rect [ 546 1 594 65 ]"), std::string::npos) << pageLink;
}

TEST(ImageStamp, TiffPageChoosesTheFrame)
{
    TempDir dir;
    const auto picture = dir / "frames.tif";
    ASSERT_TRUE(images_testing::Convert({"-size", "64x48", "xc:#FF0000", "xc:#0000FF", "-depth", "8", picture.string()}));
    const auto file = PlainPages(dir, 1);
    auto first = PictureStamp(picture, engine::kTopLeft);
    auto second = PictureStamp(picture, engine::kBottomLeft);
    second.tiffPage = 2;
    ASSERT_EQ(Stamp(file, {first, second}), 1);
    const auto page = stamp_pictures::Render(file, 1);
    ASSERT_TRUE(page);
    EXPECT_TRUE(Near(page->At(30, 30), kRed, 30)) << Show(page->At(30, 30));
    EXPECT_TRUE(Near(page->At(30, page->height - 25), kBlue, 30)) << Show(page->At(30, page->height - 25));
    EXPECT_EQ(stamp_pictures::ListImages(file).size(), 2u) << "two frames, two objects";
}

TEST(ImageStamp, MalformedPicturesAreLeftOutWhileTheOtherStampsAreDrawn)
{
    TempDir dir;
    const auto good = dir / "good.jpg";
    ASSERT_TRUE(MakeQuadrants(good, kWidth, kHeight));
    const std::vector<std::pair<std::string, std::string>> malformed = {
        {"no-frame.jpg", std::string("\xFF\xD8\xFF\xD9", 4) + std::string(20, '\0')},
        {"bad-header.png", "\x89PNG\r\n\x1A\n" + std::string(40, '\xEE')},
        {"bad.gif", "GIF89a" + std::string(30, '\xFF')},
        {"bad.tif", std::string("II*\0", 4) + std::string(40, '\x7F')},
        {"picture.bmp", "BM" + std::string(60, '\0')},
        {"short.png", "\x89PNG"},
    };
    std::vector<std::filesystem::path> files;
    for (const auto &[name, bytes] : malformed) {
        files.push_back(dir / name);
        WriteFile(files.back(), bytes);
    }
    files.push_back(dir / "missing.jpg");
    std::vector<engine::ImageStampParams> pictures;
    for (const auto &path : files)
        pictures.push_back(PictureStamp(path, engine::kCenter));
    pictures.push_back(PictureStamp(good, engine::kTopLeft));
    const auto file = PlainPages(dir, 1);
    ASSERT_EQ(Stamp(file, pictures, {stamp_pictures::LineStamp(engine::kBottomCenter, 4)}), 1);
    EXPECT_EQ(QpdfCheck(file), 0);
    EXPECT_EQ(stamp_pictures::ListImages(file).size(), 1u);
    const auto page = stamp_pictures::Render(file, 1);
    ASSERT_TRUE(page);
    ExpectQuadrants(*page, 1, kA4Top + 1, 1, {kRed, kLime, kBlue, kYellow}, 40);
    const ColorBox line = RedBox(file, 1, 72);
    EXPECT_GE(line.yMax, line.pageHeight - 3) << "the line is drawn";
    EXPECT_GE(line.xMax, line.pageWidth - 3);
}

} // namespace
