// The image table's slots, reuse of written images within a document, and the
// operators that draw an image.
#include "compose/drawing.h"
#include "compose/place_image.h"
#include "images/image_table.h"
#include "tests/support/test_files.h"
#include "tests/unit/images_jpeg_bytes.h"
#include "writer/content_stream.h"
#include "writer/file_handle.h"
#include "writer/resources.h"
#include "writer/writer.h"
#include "writer/writer_state.h"

#include <gtest/gtest.h>

namespace {

using namespace images;
using namespace images_testing;

struct MemoryWriter {
    std::string bytes;
    writer::Writer *w;
    ImageTable table;
    MemoryWriter()
    {
        w = writer::CreateWriter();
        writer::ResetWriter(w);
        w->file = writer::MakeMemoryHandle(&bytes);
        w->fileName = "memory";
    }
    ~MemoryWriter() { writer::DeleteWriter(w); }
    std::string Written()
    {
        writer::Flush(w);
        return bytes;
    }
};

class ImagesTable : public ::testing::Test {
protected:
    void SetUp() override
    {
        logo = (dir / "logo.jpg").string();
        other = (dir / "other.jpg").string();
        testing_support::WriteFile(logo, Jpeg("", Frame(0xC0, 8, 20, 30, 3)));
        testing_support::WriteFile(other, Jpeg("", Frame(0xC0, 8, 5, 7, 1)));
    }
    testing_support::TempDir dir;
    std::string logo, other;
    MemoryWriter out;
};

TEST_F(ImagesTable, SlotsStartAt128DoubleWhenFullAndAreReused)
{
    for (int i = 0; i < 129; ++i)
        ASSERT_EQ(OpenImageFile(out.w, out.table, "jpeg", logo, "", 0), i);
    EXPECT_EQ(out.table.Capacity(), 256u);
    EXPECT_EQ(out.w->xobjects.size(), 129u);

    CloseImage(out.table, 5);
    CloseImage(out.table, 7);
    EXPECT_EQ(ImageWidth(out.table, 5), 0);
    // The first free slot is taken; the closed image's XObject entry stays.
    EXPECT_EQ(OpenImageFile(out.w, out.table, "jpeg", other, "", 0), 5);
    EXPECT_EQ(ImageWidth(out.table, 5), 7);
    EXPECT_EQ(ImageHeight(out.table, 5), 5);
    EXPECT_EQ(out.w->xobjects.size(), 130u);
    EXPECT_EQ(FindImage(out.table, 4)->xobjectIndex, 4);
}

TEST_F(ImagesTable, CloseRestoresTheDefaults)
{
    int index = OpenImageFile(out.w, out.table, "jpeg", logo, "", 0);
    ImageRecord &r = *out.table.At(index);
    r.invert = true;
    r.hasTransparentColor = true;
    r.predictor = 15;
    r.stripCount = 3;
    r.paletteSize = 4;
    r.paletteObjectId = 9;
    r.resolutionX = 72;
    CloseImage(out.table, index);
    const ImageRecord &d = *out.table.At(index);
    EXPECT_FALSE(d.inUse);
    EXPECT_TRUE(d.name.empty());
    EXPECT_EQ(d.filter, kFilterNone);
    EXPECT_FALSE(d.copied);
    EXPECT_FALSE(d.invert);
    EXPECT_FALSE(d.hasTransparentColor);
    EXPECT_EQ(d.predictor, 1);
    EXPECT_EQ(d.stripCount, 1);
    EXPECT_EQ(d.paletteSize, 0);
    EXPECT_EQ(d.paletteObjectId, -1);
    EXPECT_EQ(d.resolutionX, 0);
    EXPECT_EQ(d.resolutionY, 0);
    EXPECT_FALSE(d.source);
}

TEST_F(ImagesTable, WrittenImagesAreReusedWithinTheDocument)
{
    int first = OpenImageOnce(out.w, out.table, "jpeg", logo, "", 0);
    ASSERT_GE(first, 0);
    CloseImage(out.table, first);
    std::size_t size = out.Written().size();
    // The same file again (kind compared without case): a slot describing the same object.
    int again = OpenImageOnce(out.w, out.table, "JPEG", logo, "", 0);
    ASSERT_GE(again, 0);
    EXPECT_EQ(out.Written().size(), size);
    EXPECT_EQ(FindImage(out.table, again)->xobjectIndex, 0);
    EXPECT_EQ(ImageWidth(out.table, again), 30);
    EXPECT_EQ(ImageHeight(out.table, again), 20);
    CloseImage(out.table, again);

    // Another file, another kind of loading, or OpenImageFile itself: a new object.
    EXPECT_EQ(FindImage(out.table, OpenImageOnce(out.w, out.table, "jpeg", other, "", 0))->xobjectIndex, 1);
    EXPECT_EQ(ReuseWrittenImage(out.w, out.table, "jpeg", logo, "page", 1), -1);
    EXPECT_EQ(FindImage(out.table, OpenImageFile(out.w, out.table, "jpeg", logo, "", 0))->xobjectIndex, 2);

    // A writer reset for the next document has no objects to share.
    writer::ResetWriter(out.w);
    EXPECT_EQ(ReuseWrittenImage(out.w, out.table, "jpeg", logo, "", 0), -1);
}

// The drawing operators, with compression off so that the stream can be read.
class ImagesPlace : public ::testing::Test {
protected:
    void SetUp() override
    {
        out.w->compressLevel = 0;
        prefix = out.w->resourcePrefix;
    }
    // An image in use of `strips` strips of `rowsPerStrip` rows, with its XObject entries.
    int Image(float width, float height, int strips, int rowsPerStrip, int colorSpace)
    {
        ImageTable &table = out.table;
        int index = table.FirstFreeSlot();
        ImageRecord &r = *table.At(index);
        r.inUse = true;
        r.width = width;
        r.height = height;
        r.stripCount = strips;
        r.rowsPerStrip = rowsPerStrip;
        r.colorSpace = colorSpace;
        for (int i = 0; i < strips; ++i) {
            int entry = writer::RegisterXObject(out.w, writer::NewObjectId(out.w));
            if (i == 0)
                r.xobjectIndex = entry;
        }
        return index;
    }
    // What the page's stream holds so far.
    std::string Stream()
    {
        writer::EndContentStream(out.w);
        std::string bytes = out.Written();
        std::size_t start = bytes.find("stream\r\n");
        std::size_t end = bytes.find("\rendstream");
        return start == std::string::npos || end == std::string::npos ? "" : bytes.substr(start + 8, end - start - 8);
    }
    MemoryWriter out;
    std::string prefix;
};

TEST_F(ImagesPlace, StripsAreDrawnOneAboveTheOther)
{
    int index = Image(70, 46, 3, 16, kDeviceRgb);
    compose::PlaceImage(out.w, out.table, index, 10, 20, 1);
    EXPECT_EQ(Stream(), "q 70 0 0 16 10 50 cm /I" + prefix + "0 Do Q q 70 0 0 16 10 34 cm /I" + prefix +
                            "1 Do Q q 70 0 0 14 10 20 cm /I" + prefix + "2 Do Q ");
    const auto &used = out.w->pageResources[static_cast<std::size_t>(writer::ResourceFamily::XObject)];
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(used.count(i), 1u) << i;
    EXPECT_EQ(out.w->page.procSets, writer::kProcImageC);
}

TEST_F(ImagesPlace, ScaleAndTextObject)
{
    int index = Image(70, 46, 1, 0, kIndexed);
    writer::BeginContentStream(out.w);
    compose::BeginTextObject(out.w);
    compose::PlaceImage(out.w, out.table, index, 5, 6, 2);
    EXPECT_EQ(Stream(), "BT ET q 140 0 0 92 5 6 cm /I" + prefix + "0 Do Q ");
    EXPECT_EQ(out.w->page.procSets, writer::kProcImageI);
}

TEST_F(ImagesPlace, NothingForAnEmptyOrUnknownImage)
{
    int flat = Image(70, 0, 1, 0, kDeviceGray);
    compose::PlaceImage(out.w, out.table, flat, 0, 0, 1);
    compose::PlaceImage(out.w, out.table, 77, 0, 0, 1);
    EXPECT_EQ(out.Written(), "");
    EXPECT_EQ(out.w->page.procSets, 0);
}

} // namespace
