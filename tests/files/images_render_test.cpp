// Images drawn into new documents: qpdf accepts the file, the image objects carry
// the expected entries, and pdftoppm shows the picture as ImageMagick decodes it.
#include "images/image_table.h"
#include "tests/files/images_pictures.h"
#include "tests/support/pdf_checks.h"
#include "tests/support/test_files.h"
#include "writer/save.h"
#include "writer/writer.h"
#include "writer/writer_state.h"

#include <gtest/gtest.h>

#include <array>

namespace {

using namespace images_testing;
using testing_support::TempDir;

// One picture, how to make it and what its document must hold. The limit applies to a mean of
// absolute differences, so 0 demands that every component be equal. Rows that leave out patch get
// null, and the file is used as convert made it.
struct RenderCase {
    const char *file;                  // made in the test folder
    std::vector<std::string> make;     // convert's arguments before the output name
    const char *kind;
    std::string options;
    int page;
    std::string reference;             // added to the file's name for ImageMagick ("[1]": the second frame)
    std::vector<std::string> entries;  // texts the first image object holds
    std::vector<std::string> absent;   // texts it must not hold
    std::size_t objects;               // image objects written
    double meanLimit;                  // mean difference per component allowed; below 0: not compared
    void (*patch)(const std::filesystem::path &) = nullptr; // changes the made file
};

// Drops the Adobe APP14 segment of a JPEG file.
void DropAdobeMarker(const std::filesystem::path &file)
{
    std::string bytes = testing_support::ReadFile(file);
    std::size_t at = bytes.find("\xFF\xEE");
    ASSERT_NE(at, std::string::npos);
    ASSERT_EQ(bytes.substr(at + 4, 5), "Adobe");
    // The length is big-endian and counts its own two bytes but not the two of the marker, hence 2
    // + length below: a length of 14 removes 16 bytes.
    std::size_t length = (static_cast<unsigned char>(bytes[at + 2]) << 8) | static_cast<unsigned char>(bytes[at + 3]);
    bytes.erase(at, 2 + length);
    testing_support::WriteFile(file, bytes);
}

// Takes one case from picture to pixels: make, patch, embed, check the structure and the
// dictionary, render, compare. The cheaper checks come first, so a wrong entry is reported even
// when the rendering fails too. A failed ASSERT returns from this function alone, and the caller's
// loop goes on with the next case.
void CheckRendering(const RenderCase &c)
{
    SCOPED_TRACE(c.file);
    TempDir dir;
    auto picture = dir / c.file;
    // A last argument such as "PNG24:" names the output format.
    std::vector<std::string> make = c.make;
    std::string format;
    if (!make.empty() && make.back().ends_with(':')) {
        format = make.back();
        make.pop_back();
    }
    make.push_back(format + picture.string());
    ASSERT_TRUE(Convert(make));
    // The patch must come before both uses of the file, so that the document and ImageMagick's
    // reference picture start from the same bytes.
    if (c.patch)
        c.patch(picture);
    auto pdf = dir / "out.pdf";
    ImageDocument document = WriteImageDocument(pdf, c.kind, picture, c.options, c.page);
    ASSERT_GE(document.index, 0);
    std::string report;
    EXPECT_EQ(testing_support::QpdfCheck(pdf, "", &report), 0) << report;
    // This has to stop the case on a mismatch, because the loops below read objects[0].
    ASSERT_EQ(document.objects.size(), c.objects);
    for (const auto &entry : c.entries)
        EXPECT_NE(document.objects[0].find(entry), std::string::npos) << entry << " in " << document.objects[0];
    for (const auto &entry : c.absent)
        EXPECT_EQ(document.objects[0].find(entry), std::string::npos) << entry << " in " << document.objects[0];

    auto rendered = RenderFirstPage(pdf);
    ASSERT_TRUE(rendered);
    // Cases with a negative limit still had to render; only the comparison of colours is left out.
    if (c.meanLimit < 0)
        return;
    // ImageMagick counts frames from 0 and the page argument from 1, so page 2 goes with "[1]".
    auto expected = DecodeWithImageMagick(picture.string() + c.reference);
    ASSERT_TRUE(expected);
    auto difference = Compare(*rendered, *expected);
    ASSERT_TRUE(difference) << rendered->width << "x" << rendered->height << " vs " << expected->width << "x"
                            << expected->height;
    EXPECT_LE(difference->mean, c.meanLimit) << "largest " << difference->largest;
}

// Makes the graphic control extension of a GIF say that index 5 is transparent.
void MakeIndex5Transparent(const std::filesystem::path &file)
{
    std::string bytes = testing_support::ReadFile(file);
    // 21 F9 introduces the extension and 04 is its block size. The flags follow at +3, where bit 0
    // says that a transparent index is given; the delay takes +4 and +5, and the index is at +6.
    // Fixing it at 5 lets the test expect /Mask[5 5] whatever index convert chose.
    std::size_t at = bytes.find("\x21\xF9\x04");
    ASSERT_NE(at, std::string::npos);
    bytes[at + 3] = static_cast<char>(bytes[at + 3] | 1);
    bytes[at + 6] = 5;
    testing_support::WriteFile(file, bytes);
}

TEST(ImagesRender, Jpeg)
{
    // rose: is ImageMagick's built-in picture of 70 x 46 pixels, which the expected sizes rely on.
    // The two CMYK cases differ in the Adobe segment: with it the dictionary must invert all four
    // components through /Decode, without it there must be no /Decode. The second is not compared
    // by colour, only rendered.
    const RenderCase cases[] = {
        {"rgb.jpg", {"rose:", "-quality", "92"}, "jpeg", "", 0, "",
         {"/Width 70 /Height 46 /BitsPerComponent 8 /Subtype /Image /Type /XObject /ColorSpace/DeviceRGB ",
          "/Filter[/DCTDecode] /DecodeParms[<<>>] >> "},
         {"/Decode["}, 1, 0},
        {"grey.jpg", {"rose:", "-type", "Grayscale"}, "jpeg", "", 0, "", {"/ColorSpace/DeviceGray "}, {"/Decode["}, 1, 0},
        // Colours differ a little: poppler and ImageMagick turn CMYK into RGB each their own way.
        {"cmyk.jpg", {"rose:", "-colorspace", "CMYK"}, "jpeg", "", 0, "",
         {"/ColorSpace/DeviceCMYK ", "/Decode[1 0 1 0 1 0 1 0] "}, {}, 1, 16},
        {"cmyk-plain.jpg", {"rose:", "-colorspace", "CMYK"}, "jpeg", "", 0, "", {"/ColorSpace/DeviceCMYK "},
         {"/Decode["}, 1, -1, DropAdobeMarker},
        {"progressive.jpg", {"rose:", "-interlace", "JPEG"}, "jpeg", "", 0, "", {"/Filter[/DCTDecode] "}, {}, 1, 0},
    };
    for (const auto &c : cases)
        CheckRendering(c);
}

// Rows behind PNG filter bytes need the Flate filter even in a document written without
// compression; the soft mask too.
TEST(ImagesRender, AlphaInAnUncompressedDocument)
{
    TempDir dir;
    const auto picture = dir / "alpha.png";
    // Blue, its right half at half opacity.
    ASSERT_TRUE(Convert({"-size", "70x46", "xc:#0000FF", "-alpha", "set", "-channel", "A", "-fx", "i<35?1:0.5",
                         "PNG32:" + picture.string()}));
    const auto pdf = dir / "out.pdf";
    // The last argument is the compression level. 0 replaces the writer's own, while the default
    // of -1 would leave it alone.
    const ImageDocument document = WriteImageDocument(pdf, "png", picture, "", 0, 0);
    ASSERT_GE(document.index, 0);
    ASSERT_EQ(document.objects.size(), 1u);
    EXPECT_NE(document.objects[0].find("/Filter[/FlateDecode] /DecodeParms[<</Predictor 12"), std::string::npos)
        << document.objects[0];
    std::string report;
    EXPECT_EQ(testing_support::QpdfCheck(pdf, "", &report), 0) << report;
    const std::string bytes = testing_support::ReadFile(pdf);
    // The soft mask is not among document.objects, which holds one entry here, so it is looked for
    // in the bytes of the whole file. The next search starts from this place, so that it cannot
    // match something before the mask. The mask has one component, so its parameters name no
    // /Colors.
    const auto mask = bytes.find("/ColorSpace/DeviceGray /Subtype /Image");
    ASSERT_NE(mask, std::string::npos);
    EXPECT_NE(bytes.find("/Filter[/FlateDecode] /DecodeParms[<</Predictor 12/Columns 70>>]", mask), std::string::npos);
    // Over the white page: blue on the left, half blue on the right.
    const auto rendered = RenderFirstPage(pdf);
    ASSERT_TRUE(rendered);
    // Rows are stored top first with three bytes per pixel. The values are widened to int so that
    // EXPECT_NEAR and the messages work with numbers, not characters.
    const auto at = [&](int x, int y) {
        const std::size_t i =
            (static_cast<std::size_t>(y) * static_cast<std::size_t>(rendered->width) + static_cast<std::size_t>(x)) * 3;
        return std::array<int, 3>{rendered->rgb[i], rendered->rgb[i + 1], rendered->rgb[i + 2]};
    };
    // The opacity changes at column 35 of 70, which is 140 of 280 once rendered. Columns 70 and
    // 210 lie well away from that edge, so its exact place doesn't matter.
    const auto left = at(rendered->width / 4, rendered->height / 2);
    const auto right = at(rendered->width * 3 / 4, rendered->height / 2);
    EXPECT_LT(left[0], 20);
    EXPECT_GT(left[2], 235);
    // Half opaque blue over white leaves about half of the white in red: 255 * 0.5 is near 128.
    // Blue is full in both colours and stays at 255.
    EXPECT_NEAR(right[0], 128, 20);
    EXPECT_GT(right[2], 235);
}

TEST(ImagesRender, Png)
{
    // The parameters show how the rows were stored. Predictor 15 means that each row starts with
    // its own PNG filter byte. The interlaced and 16-bit files must have no /DecodeParms, so their
    // rows are plain samples, and the 16-bit one comes out with 8 bits. In key.png the mask lists
    // a lowest and highest value per component, so 0 0 255 255 0 0 is exactly the colour #00FF00
    // drawn into the picture.
    const RenderCase cases[] = {
        {"rgb.png", {"rose:", "PNG24:"}, "png", "", 0, "",
         {"/Filter[/FlateDecode] /DecodeParms[<</Predictor 15/Columns 70/Colors 3>>] "}, {}, 1, 0},
        {"grey.png", {"rose:", "-type", "Grayscale", "PNG:"}, "png", "", 0, "",
         {"/ColorSpace/DeviceGray ", "/DecodeParms[<</Predictor 15/Columns 70>>] "}, {}, 1, 0},
        {"interlaced.png", {"rose:", "-interlace", "PNG", "PNG24:"}, "png", "", 0, "",
         {"/Filter[/FlateDecode] "}, {"/DecodeParms"}, 1, 0},
        {"palette.png",
         {"rose:", "-colors", "32", "-fill", "#00FF00", "-draw", "rectangle 10,10 30,20", "-transparent", "#00FF00",
          "PNG8:"},
         "png", "", 0, "", {"/ColorSpace[/Indexed/DeviceRGB ", "/Mask["}, {}, 1, 0},
        {"key.png",
         {"rose:", "-fill", "#00FF00", "-draw", "rectangle 10,10 30,20", "-transparent", "#00FF00", "PNG24:"}, "png",
         "", 0, "", {"/Mask[0 0 255 255 0 0] ", "/ColorSpace/DeviceRGB "}, {}, 1, 0},
        {"deep.png", {"rose:", "-depth", "16", "PNG48:"}, "png", "", 0, "", {"/BitsPerComponent 8 "},
         {"/DecodeParms"}, 1, 0},
        // The alpha channel becomes a soft mask; the decoded rows go behind the "Up" filter byte.
        {"alpha.png", {"rose:", "-alpha", "set", "PNG32:"}, "png", "", 0, "",
         {"/ColorSpace/DeviceRGB ", "/SMask ", "/DecodeParms[<</Predictor 12/Columns 70/Colors 3>>] "}, {"/Mask["},
         1, 0},
    };
    for (const auto &c : cases)
        CheckRendering(c);
}

TEST(ImagesRender, Gif)
{
    // 255 is the highest palette index, not the number of colours. /EarlyChange 0 is needed
    // because GIF lengthens its LZW codes one code later than PDF assumes by default. Keep the 256
    // colours when adding cases: a GIF made with 16 is among the refused kinds in the malformed
    // tests.
    const RenderCase cases[] = {
        {"colours.gif", {"rose:", "-colors", "256"}, "gif", "", 0, "",
         {"/ColorSpace[/Indexed/DeviceRGB 255 ", "/Filter[/LZWDecode] /DecodeParms[<</EarlyChange 0>>] "},
         {"/Mask"}, 1, 0},
        {"transparent.gif", {"rose:", "-colors", "256", "-transparent", "#000000"}, "gif", "", 0, "",
         {"/Mask[5 5] "}, {}, 1, 0, MakeIndex5Transparent},
    };
    for (const auto &c : cases)
        CheckRendering(c);
}

TEST(ImagesRender, Tiff)
{
    // /Columns is left out at a width of 1728 because that is the PDF default for fax data; the
    // picture 200 wide must state it. With 16 rows per strip, 46 rows make three objects of 16, 16
    // and 14 rows. The second frame of pages.tif is negated, so drawing the wrong page can't pass
    // the comparison. The tiled file is uncompressed, since a tiled one with Zip compression is
    // refused.
    const RenderCase cases[] = {
        {"fax.tif",
         {"-size", "1728x100", "xc:white", "-fill", "black", "-draw", "rectangle 100,20 600,80", "-compress",
          "Group4"},
         "tiff", "", 0, "", {"/Filter[/CCITTFaxDecode] /DecodeParms[<</K -1/Rows 100>>] "}, {"/Columns"}, 1, 0},
        {"narrow-fax.tif",
         {"-size", "200x50", "xc:white", "-fill", "black", "-draw", "circle 100,25 120,40", "-compress", "Group4"},
         "tiff", "", 0, "", {"/DecodeParms[<</K -1/Columns 200/Rows 50>>] "}, {}, 1, 0},
        {"lzw.tif", {"rose:", "-compress", "LZW", "-define", "tiff:predictor=2"}, "tiff", "", 0, "",
         {"/Filter[/LZWDecode] /DecodeParms[<</Predictor 2/Columns 70/Colors 3>>] "}, {}, 1, 0},
        {"deflate.tif", {"rose:", "-compress", "Zip", "-define", "tiff:predictor=2"}, "tiff", "", 0, "",
         {"/Filter[/FlateDecode] /DecodeParms[<</Predictor 2/Columns 70/Colors 3>>] "}, {}, 1, 0},
        {"strips.tif", {"rose:", "-compress", "LZW", "-define", "tiff:rows-per-strip=16"}, "tiff", "", 0, "",
         {"/Height 16 "}, {}, 3, 0},
        {"pages.tif", {"rose:", "(", "rose:", "-negate", ")", "-compress", "LZW"}, "tiff", "page", 2, "[1]", {}, {}, 1,
         0},
        {"palette.tif", {"rose:", "-colors", "16", "-type", "Palette", "-compress", "LZW"}, "tiff", "", 0, "",
         {"/ColorSpace[/Indexed/DeviceRGB "}, {}, 1, 0},
        {"packbits.tif", {"rose:", "-compress", "RLE"}, "tiff", "", 0, "", {"/Filter[/RunLengthDecode] "}, {}, 1, 0},
        {"white-is-zero.tif",
         {"rose:", "-type", "Grayscale", "-compress", "LZW", "-define", "quantum:polarity=min-is-white"}, "tiff", "",
         0, "", {"/Decode[1 0] "}, {}, 1, 0},
        {"cmyk.tif", {"rose:", "-colorspace", "CMYK", "-compress", "LZW"}, "tiff", "", 0, "",
         {"/ColorSpace/DeviceCMYK "}, {"/Decode["}, 1, 16},
        {"plain.tif", {"rose:", "-compress", "None"}, "tiff", "", 0, "", {"/ColorSpace/DeviceRGB "},
         {"/DecodeParms"}, 1, 0},
        // Decoded by libtiff, which already delivers white as white: no /Decode.
        {"white-is-zero-plain.tif",
         {"rose:", "-type", "Grayscale", "-compress", "None", "-define", "quantum:polarity=min-is-white"}, "tiff", "",
         0, "", {"/ColorSpace/DeviceGray "}, {"/Decode["}, 1, 0},
        {"tiled.tif", {"rose:", "-define", "tiff:tile-geometry=32x32", "-compress", "None"}, "tiff", "", 0, "",
         {"/Width 70 /Height 46 "}, {"/DecodeParms"}, 1, 0},
        {"packbits-alpha.tif", {"rose:", "-alpha", "set", "-compress", "RLE"}, "tiff", "", 0, "",
         {"/ColorSpace/DeviceRGB "}, {"/DecodeParms"}, 1, 0},
    };
    for (const auto &c : cases)
        CheckRendering(c);
}
// Resolutions as the files give them.
TEST(ImagesRender, Resolutions)
{
    // The expected values are in pixels per inch: 100 per centimetre is 100 * 2.54 = 254, and 10
    // gives 25.4. PNG stores whole pixels per metre, and 254 per inch is exactly 10000 of them. A
    // GIF gives no resolution, so 0 is expected.
    struct Case {
        const char *file;
        std::vector<std::string> make;
        const char *kind;
        float x, y;
    } cases[] = {
        {"a.jpg", {"-units", "PixelsPerInch", "-density", "150x300"}, "jpeg", 150, 300},
        {"b.jpg", {"-units", "PixelsPerCentimeter", "-density", "100"}, "jpeg", 254, 254},
        {"a.png", {"-units", "PixelsPerInch", "-density", "254"}, "png", 254, 254},
        {"a.tif", {"-units", "PixelsPerInch", "-density", "200x100", "-compress", "LZW"}, "tiff", 200, 100},
        {"b.tif", {"-units", "PixelsPerCentimeter", "-density", "10", "-compress", "LZW"}, "tiff", 25.4f, 25.4f},
        {"a.gif", {"-colors", "256"}, "gif", 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        TempDir dir;
        std::vector<std::string> make{"rose:"};
        make.insert(make.end(), c.make.begin(), c.make.end());
        make.push_back((dir / c.file).string());
        ASSERT_TRUE(Convert(make));
        // No page is set up, as only the table's record of the image is read here. An empty file
        // name is enough for that.
        writer::Writer *w = writer::OpenOutputFile("", 14);
        images::ImageTable table;
        int index = images::OpenImageFile(w, table, c.kind, (dir / c.file).string(), "", 0);
        // Must stop the test on a refusal, because FindImage's result is dereferenced straight
        // away.
        ASSERT_GE(index, 0);
        // The tolerance covers rounding, both in the files' whole numbers and in 25.4, which a
        // float can't hold exactly.
        EXPECT_NEAR(images::FindImage(table, index)->resolutionX, c.x, 0.05);
        EXPECT_NEAR(images::FindImage(table, index)->resolutionY, c.y, 0.05);
        writer::DeleteWriter(w);
    }
}

} // namespace
