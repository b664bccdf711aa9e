// Image stamps: the kind from the first bytes, the drawn size and scale factors, the
// placement and link rectangle, and the operators, the size limit, the skipped cases
// and the one image object per document.
#include "compose/document_resources.h"
#include "compose/drawing.h"
#include "compose/image_stamp.h"
#include "stamper/stamp_job.h"
#include "tests/support/test_files.h"
#include "tests/unit/images_jpeg_bytes.h"
#include "writer/content_stream.h"
#include "writer/file_handle.h"
#include "writer/writer.h"
#include "writer/writer_state.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>

namespace {

using compose::PageBox;

// Checks the image stamp code from the first bytes of a picture to the written operators. Three
// table tests call the steps one by one: bytes to kind, parameters to drawn size, drawn size and
// page box to link and image position. The ImageDrawing tests then run DrawImageStamp on files in
// a temporary folder and look at the operators, annotations, streams and image objects. Written()
// ends the content stream, so drawings whose operators are checked come before it.
const PageBox kA4{0, 0, 595, 842, 0};

// Puts one code in both position fields, because an anchor needs the same code in each. Only the
// pointer to source is kept, so the string behind it has to outlive the parameters.
engine::ImageStampParams Picture(const char *source, int position = engine::kTopLeft)
{
    engine::ImageStampParams params;
    engine::InitImageStampParams(params);
    params.source = source;
    params.positionX = params.positionY = position;
    return params;
}

TEST(ComposeImageStamp, KindFromTheFirstBytes)
{
    const struct {
        std::string bytes;
        compose::ImageKind kind;
    } cases[] = {
        {"II*\0", compose::ImageKind::Tiff},
        {"MM\0*", compose::ImageKind::Tiff},
        {"\xFF\xD8\xFF\xE0", compose::ImageKind::Jpeg},
        {"GIF89a", compose::ImageKind::Gif},
        {"\x89PNG\r\n\x1A\n", compose::ImageKind::Png},
        {"BM6\0\0\0", compose::ImageKind::None},
        {"\x89PNX", compose::ImageKind::None},
        {"\xFF\xD9", compose::ImageKind::None},
        {"", compose::ImageKind::None},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(compose::ImageKindOf(c.bytes), c.kind);
    }
    EXPECT_EQ(compose::LoaderType(compose::ImageKind::Tiff), "tiff");
    EXPECT_EQ(compose::LoaderType(compose::ImageKind::None), "");
}

// The two sides are worked out separately: a given size comes first, then the percentage, then the
// pixel size. Width 300 on 200 pixels gives the scale 1.5. A given width equal to the pixel width
// counts as not given, so 200 with 50 percent gives 100.
TEST(ComposeImageStamp, DrawnSizeAndScaleFactors)
{
    auto params = [](int width, int height, int widthPercent, int heightPercent) {
        engine::ImageStampParams p = Picture("x");
        p.width = width;
        p.height = height;
        p.widthPercent = widthPercent;
        p.heightPercent = heightPercent;
        return p;
    };
    // A picture of 200 × 100 pixels.
    const struct {
        const char *name;
        engine::ImageStampParams params;
        // Sizes are cut to whole numbers. For the largest percentage the width stops at 1 << 24 =
        // 16777216, but the scale is still the percentage over 100, about 21474836, not the capped
        // width over 200.
        compose::DrawnSize size;
    } cases[] = {
        {"its own size", params(0, 0, 0, 0), {200, 100, 1, 1}},
        {"width 100", params(100, 0, 0, 0), {100, 100, 0.5f, 1}},
        {"width percentage 50", params(0, 0, 50, 0), {100, 100, 0.5f, 1}},
        {"a given width ignores the percentage", params(300, 0, 50, 0), {300, 100, 1.5f, 1}},
        {"a given width equal to the pixels leaves the scale at 1", params(200, 0, 50, 0), {100, 100, 0.5f, 1}},
        {"height percentage 25", params(0, 0, 0, 25), {200, 25, 1, 0.25f}},
        {"a given height ignores the percentage", params(0, 50, 0, 10), {200, 50, 1, 0.5f}},
        {"percentage truncated", params(0, 0, 33, 0), {66, 100, 0.33f, 1}},
        {"absurd percentage stays in range", params(0, 0, 2147483647, 0), {1 << 24, 100, 21474836.0f, 1}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const compose::DrawnSize size = compose::DrawnImageSize(200, 100, engine::PictureStampFrom(c.params));
        EXPECT_EQ(size.width, c.size.width);
        EXPECT_EQ(size.height, c.size.height);
        EXPECT_FLOAT_EQ(size.sx, c.size.sx);
        EXPECT_FLOAT_EQ(size.sy, c.size.sy);
    }
}

// Anchored boxes keep 1 point from the edge: at the top left the bottom is 842 - 50 - 1 = 791. The
// centred row gives (595 - 100) / 2 + 10 + 5 = 262 and (842 - 50) / 2 + 20 - 7 = 409; offsetY is
// subtracted because it counts downwards while page y grows upwards.
TEST(ComposeImageStamp, PlacementLinkAndImagePosition)
{
    auto with = [](engine::ImageStampParams p, auto change) {
        change(p);
        return p;
    };
    const struct {
        const char *name;
        PageBox page;
        compose::DrawnSize size;
        engine::ImageStampParams params;
        int angle;
        // Left, bottom, right and top in page space. At a total turn of 90 the 100 × 50 picture
        // fills a box of 50 × 100, hence 1 to 51 and 741 to 841.
        std::array<double, 4> link;
        // The image's lower left corner inside the scaled frame. In the last row half the width,
        // 50, is divided by sx = 2, and half the height, 25, by sy = 1, so both come to -25.
        double x, y;
    } cases[] = {
        {"top left", kA4, {100, 50, 1, 1}, Picture("x"), 0, {1, 791, 101, 841}, 1, 791},
        {"explicit 0 becomes 1", kA4, {100, 50, 1, 1}, Picture("x", 0), 0, {1, 791, 101, 841}, 1, 791},
        // The position is divided by the scale, so that the scaled frame puts it in place.
        {"twice the pixel size", kA4, {100, 50, 2, 2}, Picture("x"), 0, {1, 791, 101, 841}, 0.5, 395.5},
        {"centre, crop origin, offsets", PageBox{10, 20, 595, 842, 0}, {100, 50, 1, 1},
         with(Picture("x", engine::kCenter), [](auto &p) { p.offsetX = 5; p.offsetY = 7; }), 0, {262, 409, 362, 459},
         262, 409},
        // Turned: the link covers the placed box, the image is centred on the frame origin.
        {"rotation 90", kA4, {100, 50, 1, 1}, with(Picture("x"), [](auto &p) { p.rotation = 90; }), 90,
         {1, 741, 51, 841}, -50, -25},
        {"top left on /Rotate 90", PageBox{0, 0, 595, 842, 90}, {100, 50, 2, 1}, Picture("x"), 90, {1, 1, 51, 101},
         -25, -25},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const compose::ImagePlacement p = compose::PlaceImageStamp(c.page, c.size, engine::PictureStampFrom(c.params));
        EXPECT_EQ(p.angle, c.angle);
        for (std::size_t i = 0; i < 4; ++i)
            EXPECT_DOUBLE_EQ(p.link[i], c.link[i]) << i;
        EXPECT_DOUBLE_EQ(p.x, c.x);
        EXPECT_DOUBLE_EQ(p.y, c.y);
    }
}

// A writer with an A4 page open, streams uncompressed, and pictures in a folder.
class ImageDrawing : public ::testing::Test {
protected:
    void SetUp() override
    {
        w = writer::CreateWriter();
        writer::ResetWriter(w);
        // The handle gets the address of bytes, so the string must outlive the writer. It does,
        // because TearDown deletes the writer before the fixture's members are destroyed.
        w->file = writer::MakeMemoryHandle(&bytes);
        w->fileName = "memory";
        w->compressLevel = 0;
        w->page.width = 595;
        w->page.height = 842;
        w->pageCount = 3;
        compose::ResetGraphicsState(w);
        writer::BeginContentStream(w);
    }
    void TearDown() override { writer::DeleteWriter(w); }
    // A JPEG-shaped file of the given pixel size.
    std::string Jpeg(const std::string &name, int width, int height)
    {
        std::string path = (dir / name).string();
        // Frame takes the height before the width, the other way round from this helper.
        testing_support::WriteFile(path, images_testing::Jpeg("", images_testing::Frame(0xC0, 8, height, width, 3)));
        return path;
    }
    std::string Written()
    {
        writer::EndContentStream(w);
        writer::Flush(w);
        return bytes;
    }
    // The operator that paints an image, with images numbered from 0 in the order they were added.
    // The space after the number keeps entry 1 from matching entry 10.
    std::string Name(int entry) { return "/I" + w->resourcePrefix + std::to_string(entry) + " Do "; }
    testing_support::TempDir dir;
    std::string bytes;
    writer::Writer *w = nullptr;
    compose::DocumentResources resources;
};

// Drawing 50 × 25 pixels at 100 × 50 gives the scale 2. The box belongs at 1, 791, so the inner
// matrix holds 0.5 and 395.5 and the outer one doubles both position and size.
TEST_F(ImageDrawing, TwiceThePixelSize)
{
    const std::string logo = Jpeg("logo.jpg", 50, 25);
    auto params = Picture(logo.c_str());
    params.width = 100;
    params.height = 50;
    ASSERT_TRUE(compose::DrawImageStamp(w, resources, engine::PictureStampFrom(params)));
    const std::string written = Written();
    EXPECT_NE(written.find("q 2 0 0 2 0 0 cm q 50 0 0 25 0.5 395.5 cm " + Name(0) + "Q Q "), std::string::npos)
        << written;
    EXPECT_EQ(w->page.annotations.size(), 0u);
}

// At scale 1 the outer cm is left out, so the two q operators stand side by side. The left edge is
// 595 - 200 - 1 = 394.
TEST_F(ImageDrawing, OwnSizeWritesNoScaleAndTheLinkCoversThePicture)
{
    const std::string logo = Jpeg("logo.jpg", 200, 100);
    auto params = Picture(logo.c_str(), engine::kBottomRight);
    params.action = engine::kActionGoToPage;
    params.targetPage = 99;
    ASSERT_TRUE(compose::DrawImageStamp(w, resources, engine::PictureStampFrom(params)));
    EXPECT_NE(Written().find("q q 200 0 0 100 394 1 cm " + Name(0) + "Q Q "), std::string::npos) << bytes;
    ASSERT_EQ(w->page.annotations.size(), 1u);
    const auto &link = w->page.annotations[0];
    EXPECT_EQ(link.rect, (std::array<double, 4>{394, 1, 594, 101}));
    EXPECT_EQ(link.page, 3); // clamped to the page count
}

// Images are shared by path, not by content: both files hold identical bytes, yet the second path
// adds a second object.
TEST_F(ImageDrawing, OneImageObjectForEveryDrawingOfTheSameFile)
{
    const std::string logo = Jpeg("logo.jpg", 30, 20);
    const std::string other = Jpeg("other.jpg", 30, 20);
    auto params = Picture(logo.c_str());
    for (int page = 0; page < 3; ++page)
        ASSERT_TRUE(compose::DrawImageStamp(w, resources, engine::PictureStampFrom(params)));
    EXPECT_EQ(w->xobjects.size(), 1u);
    auto second = Picture(other.c_str());
    ASSERT_TRUE(compose::DrawImageStamp(w, resources, engine::PictureStampFrom(second)));
    EXPECT_EQ(w->xobjects.size(), 2u);
    const std::string written = Written();
    std::size_t draws = 0;
    for (std::size_t at = written.find(Name(0)); at != std::string::npos; at = written.find(Name(0), at + 1))
        ++draws;
    // The three drawings are the same bytes: one stream, named three times.
    EXPECT_EQ(draws, 1u);
    ASSERT_GE(w->page.streams.size(), 3u);
    // The page lists the shared stream once per drawing, so the logo is painted three times
    // although its data is written once.
    EXPECT_EQ(std::count_if(w->page.streams.begin(), w->page.streams.end(),
                            [&](const auto &stream) { return stream.id == w->page.streams[0].id; }),
              3);
    EXPECT_NE(written.find(Name(1)), std::string::npos);
}

// The limit applies to each side separately: 14400 on one side is refused even with 10 on the
// other, while 14399 on both passes.
TEST_F(ImageDrawing, PicturesOf14400PixelsAreSkipped)
{
    const std::string wide = Jpeg("wide.jpg", 14400, 10);
    const std::string tall = Jpeg("tall.jpg", 10, 14400);
    const std::string largest = Jpeg("largest.jpg", 14399, 14399);
    EXPECT_FALSE(compose::DrawImageStamp(w, resources, engine::PictureStampFrom(Picture(wide.c_str()))));
    EXPECT_FALSE(compose::DrawImageStamp(w, resources, engine::PictureStampFrom(Picture(tall.c_str()))));
    EXPECT_EQ(Written().find(" Do "), std::string::npos);
    // Comes after the search above, because an accepted picture would add a Do to the text. Only
    // the return value is checked here.
    EXPECT_TRUE(compose::DrawImageStamp(w, resources, engine::PictureStampFrom(Picture(largest.c_str()))));
}

// The stamps fail for different reasons: an unsupported kind, a JPEG with no frame to give a size,
// a PNG signature followed by filler, a path with no file, and a null source.
TEST_F(ImageDrawing, SkippedStampsWriteNothing)
{
    const std::string bmp = (dir / "logo.bmp").string();
    testing_support::WriteFile(bmp, "BM" + std::string(60, '\0'));
    const std::string shortFile = (dir / "short.jpg").string();
    testing_support::WriteFile(shortFile, "\xFF\xD8\xFF\xD9");
    const std::string broken = (dir / "broken.png").string();
    testing_support::WriteFile(broken, "\x89PNG\r\n\x1A\n" + std::string(40, 'x'));
    const std::string missing = (dir / "missing.jpg").string();
    const std::string logo = Jpeg("logo.jpg", 30, 20);
    for (const auto &params : {Picture(bmp.c_str()), Picture(shortFile.c_str()), Picture(broken.c_str()),
                               Picture(missing.c_str()), Picture(nullptr)}) {
        SCOPED_TRACE(params.source ? params.source : "no source");
        EXPECT_FALSE(compose::DrawImageStamp(w, resources, engine::PictureStampFrom(params)));
    }
    const std::string written = Written();
    // Not even a saved graphics state may remain, so a stamp has to be refused before its first
    // operator is written.
    EXPECT_EQ(written.find("q "), std::string::npos) << written;
    EXPECT_TRUE(w->xobjects.empty());
}

} // namespace
