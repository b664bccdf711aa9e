// The JPEG marker walk on small byte strings, and the image object written for one.
#include "images/byte_source.h"
#include "images/image_table.h"
#include "images/jpeg_reader.h"
#include "tests/support/test_files.h"
#include "tests/unit/images_jpeg_bytes.h"
#include "writer/file_handle.h"
#include "writer/resources.h"
#include "writer/writer.h"
#include "writer/writer_state.h"

#include <gtest/gtest.h>

#include <regex>

namespace {

using namespace images;
using namespace images_testing;

std::optional<JpegFacts> Walk(const std::string &bytes, int version = 14)
{
    MemorySource in(std::vector<unsigned char>(bytes.begin(), bytes.end()));
    return ReadJpegFacts(in, version);
}

const std::string kRgbFrame = Frame(0xC0, 8, 20, 30, 3);

TEST(ImagesJpeg, StartOfImageWithinTheFirst768Bytes)
{
    struct Case {
        std::string junk;
        bool loads;
        std::uint64_t start;
    } cases[] = {
        {"", true, 0},
        {std::string(300, 'j'), true, 300},
        {std::string(768, 'j'), true, 768},
        {std::string(769, 'j'), false, 0},
        {std::string(1000, 'j'), false, 0},
        // Fill bytes before the marker: the data starts at the 0xFF next to it.
        {std::string("ab\xFF\xFF\xFF", 5), true, 5},
        // Other markers in the junk are stepped over.
        {std::string("\xFF\xE1\xFF\x00zz", 6), true, 6},
    };
    for (const auto &c : cases) {
        auto facts = Walk(Jpeg("", kRgbFrame, c.junk));
        ASSERT_EQ(facts.has_value(), c.loads) << c.junk.size();
        if (facts) {
            EXPECT_EQ(facts->dataStart, c.start) << c.junk.size();
        }
    }
}

TEST(ImagesJpeg, FrameKinds)
{
    for (int marker : {0xC0, 0xC1}) {
        auto facts = Walk(Jpeg("", Frame(marker, 8, 20, 30, 3)));
        ASSERT_TRUE(facts) << marker;
        EXPECT_EQ(facts->width, 30);
        EXPECT_EQ(facts->height, 20);
        EXPECT_EQ(facts->components, 3);
    }
    // Progressive frames need PDF 1.3.
    for (int marker : {0xC2, 0xCA}) {
        EXPECT_TRUE(Walk(Jpeg("", Frame(marker, 8, 20, 30, 3)), 14)) << marker;
        EXPECT_TRUE(Walk(Jpeg("", Frame(marker, 8, 20, 30, 3)), 13)) << marker;
        EXPECT_FALSE(Walk(Jpeg("", Frame(marker, 8, 20, 30, 3)), 12)) << marker;
    }
    // Lossless, hierarchical and arithmetic-coded frames.
    for (int marker : {0xC3, 0xC5, 0xC6, 0xC7, 0xC9, 0xCB, 0xCD, 0xCE, 0xCF})
        EXPECT_FALSE(Walk(Jpeg("", Frame(marker, 8, 20, 30, 3)))) << marker;
}

TEST(ImagesJpeg, SamplesAndComponentsRefused)
{
    struct Case {
        std::string frame;
        bool loads;
    } cases[] = {
        {Frame(0xC0, 12, 20, 30, 3), false}, {Frame(0xC0, 16, 20, 30, 1), false},
        {Frame(0xC0, 8, 20, 30, 2), false},  {Frame(0xC0, 8, 0, 30, 3), false},
        {Frame(0xC0, 8, 20, 0, 3), false},   {Frame(0xC0, 8, 20, 30, 1), true},
        {Frame(0xC0, 8, 20, 30, 4), true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Walk(Jpeg("", c.frame)).has_value(), c.loads);
}

TEST(ImagesJpeg, Resolutions)
{
    struct Case {
        std::string segments;
        float x, y;
    } cases[] = {
        {"", 0, 0},
        {Jfif(0, 1, 1), -1, -1},
        {Jfif(0, 2, 3), -2, -3},
        {Jfif(1, 72, 96), 72, 96},
        {Jfif(2, 100, 200), 254, 508},
        {Jfif(1, 0, 96), 0, 0},
        {Jfif(3, 72, 72), 0, 0},
        {PhotoshopResolution(300, 150), 300, 150},
        // The Photoshop block replaces what JFIF said.
        {Jfif(1, 72, 72) + PhotoshopResolution(600, 600), 600, 600},
    };
    for (const auto &c : cases) {
        auto facts = Walk(Jpeg(c.segments, kRgbFrame));
        ASSERT_TRUE(facts);
        EXPECT_FLOAT_EQ(facts->resolutionX, c.x);
        EXPECT_FLOAT_EQ(facts->resolutionY, c.y);
    }
}

TEST(ImagesJpeg, AdobeMarker)
{
    EXPECT_TRUE(Walk(Jpeg(AdobeApp14(), Frame(0xC0, 8, 20, 30, 4)))->adobe);
    EXPECT_FALSE(Walk(Jpeg("", Frame(0xC0, 8, 20, 30, 4)))->adobe);
    // Too short to be Adobe's.
    EXPECT_FALSE(Walk(Jpeg(Segment(0xEE, "Adobe"), Frame(0xC0, 8, 20, 30, 4)))->adobe);
}

TEST(ImagesJpeg, MalformedMarkersRefused)
{
    std::string whole = Jpeg(Jfif(1, 72, 72), kRgbFrame);
    std::size_t frameAt = whole.find("\xFF\xC0");
    const std::string cases[] = {
        "",
        "\xFF\xD8",
        std::string("\xFF\xD8\xFF\xD9", 4),          // no frame before the end of image
        whole.substr(0, frameAt),                    // ends before the frame
        whole.substr(0, frameAt + 6),                // frame header cut short
        std::string("\xFF\xD8\xFF\xE0\x00\x01", 6) + kRgbFrame, // segment length below 2
        std::string("\xFF\xD8\xFF\xE1\x7F\xFF", 6) + kRgbFrame, // segment beyond the end
    };
    for (const auto &bytes : cases)
        EXPECT_FALSE(Walk(bytes)) << bytes.size();
}

// A writer that keeps everything it writes in a string.
struct MemoryWriter {
    std::string bytes;
    writer::Writer *w;
    images::ImageTable table;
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

TEST(ImagesJpeg, ImageObjectCopiesTheDataFromStartOfImage)
{
    struct Case {
        std::string segments;
        int components;
        const char *dictionary;
    } cases[] = {
        {AdobeApp14(), 4,
         "/Width 30 /Height 20 /BitsPerComponent 8 /Subtype /Image /Type /XObject /ColorSpace/DeviceCMYK "
         "/Length 2 0 R /Filter[/DCTDecode] /DecodeParms[<<>>] /Decode[1 0 1 0 1 0 1 0] >> "},
        {"", 4,
         "/Width 30 /Height 20 /BitsPerComponent 8 /Subtype /Image /Type /XObject /ColorSpace/DeviceCMYK "
         "/Length 2 0 R /Filter[/DCTDecode] /DecodeParms[<<>>] >> "},
        {Jfif(1, 72, 72), 1,
         "/Width 30 /Height 20 /BitsPerComponent 8 /Subtype /Image /Type /XObject /ColorSpace/DeviceGray "
         "/Length 2 0 R /Filter[/DCTDecode] /DecodeParms[<<>>] >> "},
    };
    for (const auto &c : cases) {
        testing_support::TempDir dir;
        std::string jpeg = Jpeg(c.segments, Frame(0xC0, 8, 20, 30, c.components));
        testing_support::WriteFile(dir / "a.jpg", std::string(100, 'x') + jpeg);
        MemoryWriter out;
        int index = OpenImageFile(out.w, out.table, "JPEG", (dir / "a.jpg").string(), "", 0);
        ASSERT_EQ(index, 0);
        EXPECT_EQ(ImageWidth(out.table, index), 30);
        EXPECT_EQ(ImageHeight(out.table, index), 20);
        std::string expected = "1 0 obj  <<" + std::string(c.dictionary) + " stream\r\n" + jpeg +
                               "\rendstream endobj 2 0 obj " + std::to_string(jpeg.size()) + " endobj ";
        EXPECT_EQ(out.Written(), expected);
        ASSERT_EQ(out.w->xobjects.size(), 1u);
        EXPECT_EQ(writer::XObjectId(out.w, 0), 1);
    }
}

TEST(ImagesJpeg, RefusedFileWritesNothing)
{
    testing_support::TempDir dir;
    testing_support::WriteFile(dir / "deep.jpg", Jpeg("", kRgbFrame, std::string(1000, 'j')));
    testing_support::WriteFile(dir / "twelve.jpg", Jpeg("", Frame(0xC0, 12, 20, 30, 3)));
    MemoryWriter out;
    for (const char *name : {"deep.jpg", "twelve.jpg", "missing.jpg"})
        EXPECT_EQ(OpenImageFile(out.w, out.table, "jpeg", (dir / name).string(), "", 0), -1) << name;
    // A kind the loader does not know.
    testing_support::WriteFile(dir / "good.jpg", Jpeg("", kRgbFrame));
    EXPECT_EQ(OpenImageFile(out.w, out.table, "bmp", (dir / "good.jpg").string(), "", 0), -1);
    EXPECT_EQ(out.Written(), "");
    EXPECT_TRUE(out.w->xobjects.empty());
    EXPECT_EQ(out.w->lastId, 0);
}

} // namespace
