// The picture converter of image stamps: pictures of every listed format made with
// ImageMagick are turned into files the engine reads that look like them (JPEG files as they
// are, drawings as lossless PNG, other photographs as 24-bit baseline JPEG of quality 85);
// Targa files stand upright whichever corner their rows start from; transparency is kept or
// laid on white as asked; metafiles become vector PDF pages; names are taken literally;
// malformed pictures are refused. Through plattero-cli, a profile's picture stamp lands on
// the page and its converted file is gone when the run ends.
#include "app/core/magick_image_converter.h"
#include "tests/files/cli_program.h"
#include "tests/files/images_pictures.h"
#include "tests/files/stamp_pictures.h"
#include "tests/support/pdf_checks.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using namespace testing_support;
using app::ConversionOutcome;
using stamp_pictures::kBlue;
using stamp_pictures::kLime;
using stamp_pictures::kRed;
using stamp_pictures::kYellow;
using stamp_pictures::MakeQuadrants;
using stamp_pictures::Near;
using stamp_pictures::Show;

// The size is 4:3, so a swapped width and height shows up in the size checks. Halving it puts the
// quadrant borders at x = 32 and y = 24; the tests sample at the quadrant centres (x 16 or 48, y
// 12 or 36), well away from the blur that lossy compression leaves along those borders.
constexpr int kWidth = 64;
constexpr int kHeight = 48;
constexpr Rgb kWhite{255, 255, 255};

// The colour ImageMagick decodes at pixel (x, y) of a picture.
Rgb DecodedAt(const images_testing::Picture &picture, int x, int y)
{
    // The decoded picture is taken to be enlarged: each source pixel is a block of scale × scale,
    // and its middle is read. With a scale of 2, pixel (16, 12) would be read at column 33, row
    // 25.
    const int scale = images_testing::kRenderScale;
    // Rows are packed without padding, three bytes to a pixel, and picture.width is the enlarged
    // width. The index is not checked, so (x, y) must lie inside the source picture.
    const std::size_t at = (static_cast<std::size_t>(y * scale + scale / 2) * static_cast<std::size_t>(picture.width) +
                            static_cast<std::size_t>(x * scale + scale / 2)) * 3;
    return {picture.rgb[at], picture.rgb[at + 1], picture.rgb[at + 2]};
}

// What a written JPEG file says about itself: frame kind, components, quality.
struct JpegFacts {
    bool baseline = false;
    int components = 0;
    std::string quality;
};
// Reads the frame kind and component count straight from the bytes and leaves the quality to
// ImageMagick. The defaults stay in place when no baseline frame marker is found, so a file of
// another kind fails the callers' expectations instead of reading out of range.
JpegFacts FactsOf(const std::filesystem::path &jpeg)
{
    JpegFacts facts;
    const std::string bytes = ReadFile(jpeg);
    const std::size_t sof = bytes.find("\xFF\xC0");
    // FF C0 starts a baseline frame and FF C2 a progressive one. Inside compressed data a byte FF
    // is followed by a zero or a restart marker, so picture data cannot imitate either of them.
    facts.baseline = sof != std::string::npos && bytes.find("\xFF\xC2") == std::string::npos;
    // From the marker on: 2 bytes of marker, 2 of length, 1 of sample precision, 2 of height and 2
    // of width, which puts the component count at offset 9.
    if (sof != std::string::npos && sof + 9 < bytes.size())
        facts.components = static_cast<unsigned char>(bytes[sof + 9]);
    // A JPEG file does not store its quality setting; ImageMagick estimates it from the
    // quantization tables.
    const auto identify = RunProgram({"identify", "-format", "%Q", jpeg.string()});
    facts.quality = identify.output;
    return facts;
}

// A placeable Windows metafile of 64 × 48 units at 72 units per inch: blue, with a red
// rectangle over its top left quarter.
std::string Metafile()
{
    // Metafile numbers are little-endian, so the low byte goes first: 0x020B becomes 0B 02. Bits
    // above the lowest sixteen are dropped.
    auto word = [](int value) {
        return std::string{static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF)};
    };
    auto dword = [&](std::uint32_t value) {
        return word(static_cast<int>(value & 0xFFFF)) + word(static_cast<int>(value >> 16));
    };
    // A record's size counts 16-bit words and includes itself: two words of size, one of function,
    // then the parameters. A rectangle with four parameters is therefore 3 + 4 = 7 words long.
    auto record = [&](int function, std::vector<int> parameters) {
        std::string r = dword(static_cast<std::uint32_t>(3 + parameters.size())) + word(function);
        for (int p : parameters)
            r += word(p);
        return r;
    };
    // Parameters stand in the reverse order of the drawing call, so y comes before x and a
    // rectangle is bottom, right, top, left. Created objects are numbered from 0 in order: pen 0,
    // blue brush 1, red brush 2, and the 0x012D records select them by that number. A colour is
    // split into a low word (green, red) and a high word (blue), so blue is 0x0000, 0x00FF. Blue
    // must be painted first, as it covers the whole picture.
    std::string records = record(0x020B, {0, 0}) + record(0x020C, {kHeight, kWidth}) + // window origin, extent
                          record(0x02FA, {5, 0, 0, 0, 0}) + record(0x012D, {0}) +      // no pen
                          record(0x02FC, {0, 0x0000, 0x00FF, 0}) + record(0x012D, {1}) + // blue brush
                          record(0x041B, {kHeight, kWidth, 0, 0}) +                    // rectangle
                          record(0x02FC, {0, 0x00FF, 0x0000, 0}) + record(0x012D, {2}) + // red brush
                          record(0x041B, {kHeight / 2, kWidth / 2, 0, 0}) + record(0x0000, {});
    // The header is 9 words (18 bytes) long, and the file size is given in words without the
    // placeable part. The 3 is the number of objects the records create; the 8 is the longest
    // record in words, the pen's with 3 + 5. Both must follow any change to the records.
    const std::string header = word(1) + word(9) + word(0x0300) +
                               dword(static_cast<std::uint32_t>((18 + records.size()) / 2)) + word(3) + dword(8) +
                               word(0);
    // The bounds run from (0, 0) to (64, 48) at 72 units per inch, so one unit is one point and
    // the picture measures 64 × 48 points.
    std::string placeable = dword(0x9AC6CDD7) + word(0) + word(0) + word(0) + word(kWidth) + word(kHeight) +
                            word(72) + dword(0);
    int checksum = 0;
    // The checksum is the XOR of the ten words before it, read low byte first. The casts to
    // unsigned char keep bytes from 0x80 up, such as those of the key, from being sign-extended
    // into the upper bits.
    for (std::size_t i = 0; i < placeable.size(); i += 2)
        checksum ^= static_cast<unsigned char>(placeable[i]) | static_cast<unsigned char>(placeable[i + 1]) << 8;
    return placeable + word(checksum) + header + records;
}

// An enhanced metafile: its header record and the end record.
std::string EnhancedMetafile()
{
    // Whatever is not set here stays zero, the bounds and frame rectangles included, so the
    // picture has no size. The numbers are little-endian and below 128, so setting their first
    // byte is enough. The signature stands at offset 40, after type, size and the two 16-byte
    // rectangles.
    std::string header(108, '\0');
    header[0] = 1;   // EMR_HEADER
    header[4] = 108; // record size
    header.replace(40, 4, " EMF");
    std::string end(20, '\0');
    end[0] = 14; // EMR_EOF
    end[4] = 20;
    return header + end;
}

// One source picture and how to make it. The format prefix overrides what ImageMagick would choose
// from the file name. Set grey when the file cannot hold the four colours; the expected levels are
// then read from the source picture.
struct FormatCase {
    const char *file;
    std::vector<std::string> options; // for convert, before the output name
    std::string format;               // before the output name
    bool grey = false;
};

TEST(MagickConverter, EveryListedFormatBecomesAFileTheEngineReadsThatLooksLikeThePicture)
{
    const FormatCase cases[] = {
        {"picture.png", {}, "PNG24:"},
        {"picture.gif", {}, ""},
        {"picture.bmp", {}, ""},
        {"picture.tif", {}, ""},
        {"picture.TIFF", {}, "TIFF:"},
        {"picture.pcx", {}, ""},
        {"picture.ico", {}, ""},
        {"picture.jp2", {}, ""},
        {"picture.j2k", {}, ""}, // a code stream: the file decoder fails, the content tells
        {"picture.jpc", {}, ""},
        {"picture.ppm", {}, ""},
        {"picture.pgm", {}, "", true},
        {"picture.jpg", {"-colorspace", "CMYK"}, ""},
        {"grey.jpeg", {"-colorspace", "Gray"}, "", true},
        {"progressive.jpg", {"-interlace", "JPEG"}, ""},
        // Targa rows from the top (the header says so) and from the bottom (the usual way).
        {"top-first.tga", {"-orient", "TopLeft"}, ""},
        {"bottom-first.tga", {"-flip", "-orient", "BottomLeft"}, ""},
    };
    // One converter serves all the cases in turn, so state left over from one picture would show
    // in the next.
    app::MagickImageConverter converter;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        TempDir dir;
        const auto source = dir / c.file;
        ASSERT_TRUE(MakeQuadrants(source, kWidth, kHeight, c.options, c.format));
        const auto target = dir / "stamp.jpg";
        // The target exists before the conversion, so Convert has to replace a file and not only
        // create one. Its name ends in .jpg for every case; result.kind tells what was really
        // written.
        WriteFile(target, "");
        const auto result = converter.Convert(source, target);
        ASSERT_EQ(result.outcome, ConversionOutcome::Converted) << result.message;
        EXPECT_EQ(result.size.width, kWidth);
        EXPECT_EQ(result.size.height, kHeight);

        const std::string name = c.file;
        // The comparison is case-sensitive and matches the lower-case names in the table. The
        // CMYK, grey and progressive files all take the first branch below, so the baseline and
        // 24-bit checks apply only to JPEG files the converter encoded itself.
        const bool jpegSource = name.ends_with(".jpg") || name.ends_with(".jpeg");
        const bool jpeg2000 = name.ends_with(".jp2") || name.ends_with(".j2k") || name.ends_with(".jpc");
        if (jpegSource) {
            EXPECT_EQ(result.kind, app::ConvertedKind::Jpeg);
            EXPECT_EQ(ReadFile(target), ReadFile(source)) << "a JPEG file is handed on as it is";
        } else if (result.kind == app::ConvertedKind::Jpeg) {
            // JPEG 2000 sources may end up as either kind: JPEG passes here, PNG in the branch
            // below. For the other formats that are not JPEG already, only PNG passes.
            EXPECT_TRUE(jpeg2000) << "only photographs become JPEG";
            const JpegFacts facts = FactsOf(target);
            EXPECT_TRUE(facts.baseline);
            EXPECT_EQ(facts.components, 3) << "24 bits per pixel";
            EXPECT_EQ(facts.quality, "85");
        } else {
            EXPECT_EQ(result.kind, app::ConvertedKind::Png) << "drawings are kept losslessly";
            EXPECT_EQ(ReadFile(target).substr(0, 4), "\x89PNG");
        }

        const auto converted = images_testing::DecodeWithImageMagick(target.string());
        ASSERT_TRUE(converted);
        // The centres of the four quadrants, each with a colour of its own. A picture turned
        // upside down would swap red with blue and lime with yellow, which is how a wrong Targa
        // row order is caught.
        const struct {
            int x, y;
            Rgb colour;
        } quadrants[] = {{16, 12, kRed}, {48, 12, kLime}, {16, 36, kBlue}, {48, 36, kYellow}};
        // Grey sources are compared with ImageMagick's own reading, so the tolerance can be 12
        // instead of the 40 allowed for the pure colours.
        if (c.grey) {
            // Grey levels as ImageMagick reads the picture itself.
            const auto original = images_testing::DecodeWithImageMagick(source.string());
            ASSERT_TRUE(original);
            for (const auto &q : quadrants) {
                const Rgb expected = DecodedAt(*original, q.x, q.y);
                const Rgb got = DecodedAt(*converted, q.x, q.y);
                EXPECT_TRUE(Near(got, expected, 12)) << Show(got) << " for " << Show(expected);
            }
            // Guards against source and result both being read as one flat grey, which the loop
            // above would accept. With the usual luma weights red is about 76 and yellow about
            // 226, far more than 40 apart.
            EXPECT_FALSE(Near(DecodedAt(*converted, 16, 12), DecodedAt(*converted, 48, 36), 40)) << "not blank";
        } else {
            for (const auto &q : quadrants) {
                const Rgb got = DecodedAt(*converted, q.x, q.y);
                EXPECT_TRUE(Near(got, q.colour, 40)) << Show(got) << " for " << Show(q.colour) << " at " << q.x << ","
                                                     << q.y;
            }
        }
    }
}

TEST(MagickConverter, TransparencyIsKeptOrLaidOnWhite)
{
    app::MagickImageConverter converter;
    for (const char *name : {"clear.png", "clear.gif", "clear.tga", "clear.webp"}) {
        SCOPED_TRACE(name);
        TempDir dir;
        const auto source = dir / name;
        // Red on the left, transparent on the right.
        ASSERT_TRUE(images_testing::Convert({"-size", "64x48", "xc:none", "-fill", "#FF0000", "-draw",
                                             "rectangle 0,0 31,47", std::string(name).ends_with(".png") ? "PNG32:" + source.string()
                                                                                                         : source.string()}));
        const auto target = dir / "stamp.png";
        // Both conversions write to the same target, so the checks of the white version have to
        // come before the second Convert replaces it.
        app::PictureOptions onWhite;
        onWhite.keepTransparency = false;
        ASSERT_EQ(converter.Convert(source, target, onWhite).outcome, ConversionOutcome::Converted);
        const auto converted = images_testing::DecodeWithImageMagick(target.string());
        ASSERT_TRUE(converted);
        // The red ends at x = 31, so x = 12 and x = 52 lie well inside the red and the clear half.
        EXPECT_TRUE(Near(DecodedAt(*converted, 12, 24), kRed, 40)) << Show(DecodedAt(*converted, 12, 24));
        EXPECT_TRUE(Near(DecodedAt(*converted, 52, 24), kWhite, 12)) << Show(DecodedAt(*converted, 52, 24));
        // The file must have no alpha channel at all; one that is merely opaque throughout would
        // not do.
        EXPECT_EQ(RunProgram({"identify", "-format", "%A", target.string()}).output, "False");

        // Kept by default: the right half stays clear.
        const auto kept = converter.Convert(source, target);
        ASSERT_EQ(kept.outcome, ConversionOutcome::Converted) << kept.message;
        // JPEG cannot store transparency, so a picture that keeps it has to become PNG.
        EXPECT_EQ(kept.kind, app::ConvertedKind::Png);
        // The alpha channel is turned into grey levels and read as numbers from 0 to 1. PNG is
        // lossless, so the exact text can be compared.
        const auto alpha = RunProgram({"convert", target.string(), "-alpha", "extract", "-format",
                                       "%[fx:p{12,24}] %[fx:p{52,24}]", "info:"});
        EXPECT_EQ(alpha.output, "1 0") << "opaque left, clear right";
    }
}

// A Windows metafile becomes a one-page PDF file of its size in points, drawn as vectors.
TEST(MagickConverter, WindowsMetafile)
{
    TempDir dir;
    const auto source = dir / "drawing.WMF";
    WriteFile(source, Metafile());
    const auto target = dir / "stamp.pdf";
    app::MagickImageConverter converter;
    const auto result = converter.Convert(source, target);
    ASSERT_EQ(result.outcome, ConversionOutcome::Converted) << result.message;
    EXPECT_EQ(result.kind, app::ConvertedKind::Pdf);
    // 64 units at 72 per inch are 64 points, and 48 units are 48 points.
    EXPECT_EQ(result.size.width, kWidth);
    EXPECT_EQ(result.size.height, kHeight);
    EXPECT_EQ(PdfinfoPages(target), 1);
    const auto page = stamp_pictures::Render(target, 1);
    ASSERT_TRUE(page);
    // The red rectangle covers x 0 to 32 and y 0 to 24 from the top, so (12, 10) is inside it and
    // (50, 36) is on the blue. A page drawn upside down would show blue at the first point.
    EXPECT_TRUE(Near(page->At(12, 10), kRed, 40)) << Show(page->At(12, 10));
    EXPECT_TRUE(Near(page->At(50, 36), kBlue, 40)) << Show(page->At(50, 36));
}

TEST(MagickConverter, OutcomesOfPicturesThatAreNotDecoded)
{
    TempDir dir;
    const auto png = dir / "real.png";
    ASSERT_TRUE(MakeQuadrants(png, kWidth, kHeight, {}, "PNG24:"));
    const std::string pngBytes = ReadFile(png);
    // A valid picture under a name that is not listed: the extension alone must lead to the
    // refusal.
    WriteFile(dir / "notes.txt", pngBytes);
    WriteFile(dir / "picture.emf", EnhancedMetafile());
    WriteFile(dir / "garbage.png", std::string(300, 'x'));
    // Sixty bytes hold the PNG signature and the header chunk but no complete picture, so the file
    // is recognised and then fails while it is decoded.
    WriteFile(dir / "cut.png", pngBytes.substr(0, 60));
    WriteFile(dir / "empty.gif", "");
    // For a listed extension the content decides: PNG bytes under another picture's name are still
    // decoded as PNG.
    WriteFile(dir / "disguised.jpg", pngBytes);
    WriteFile(dir / "disguised.emf", pngBytes);
    WriteFile(dir / "disguised.tga", pngBytes);
    // Brackets and a colon are part of the name, not instructions.
    WriteFile(dir / "logo[2x2].png", pngBytes);
    WriteFile(dir / "gif:logo.png", pngBytes);

    const struct {
        const char *file;
        ConversionOutcome outcome;
    } cases[] = {
        {"notes.txt", ConversionOutcome::UnknownExtension},
        {"picture.emf", ConversionOutcome::Undecodable}, // a header without a size
        {"garbage.png", ConversionOutcome::Undecodable},
        {"cut.png", ConversionOutcome::Undecodable},
        {"empty.gif", ConversionOutcome::Undecodable},
        {"missing.png", ConversionOutcome::Undecodable},
        {"disguised.jpg", ConversionOutcome::Converted},
        {"disguised.emf", ConversionOutcome::Converted},
        {"logo[2x2].png", ConversionOutcome::Converted},
        {"gif:logo.png", ConversionOutcome::Converted},
    };
    app::MagickImageConverter converter;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        const auto target = dir / "stamp.converted";
        // Emptied for each case, as the target is shared and a result left by an earlier case
        // would look like output of a refused one.
        WriteFile(target, "");
        const auto result = converter.Convert(dir / c.file, target);
        EXPECT_EQ(result.outcome, c.outcome) << result.message;
        // The second entry point runs on the same target and must agree with Convert: a size when
        // the picture was converted, nothing otherwise. The check for an empty target below
        // therefore covers both calls.
        const auto size = converter.ConvertStampImage(dir / c.file, target);
        if (c.outcome == ConversionOutcome::Converted) {
            ASSERT_TRUE(size);
            EXPECT_EQ(size->width, kWidth);
            EXPECT_EQ(size->height, kHeight);
            const auto converted = images_testing::DecodeWithImageMagick(target.string());
            ASSERT_TRUE(converted);
            EXPECT_TRUE(Near(DecodedAt(*converted, 16, 12), kRed, 40)) << Show(DecodedAt(*converted, 16, 12));
        } else {
            EXPECT_FALSE(size);
            EXPECT_FALSE(result.message.empty());
            EXPECT_EQ(ReadFile(target), "") << "nothing is written";
        }
    }
}

// A PDF picture is copied with its header first and checked for the page asked for.
TEST(MagickConverter, PdfPictures)
{
    TempDir dir;
    const std::string pdf = PlainPdf(2);
    WriteFile(dir / "two.pdf", pdf);
    // The text in front moves the header away from byte 0; the copy must begin with %PDF- again.
    WriteFile(dir / "junk-first.pdf", "written by a mail program\n" + pdf);
    WriteFile(dir / "notes.pdf", "not a PDF file at all");
    const struct {
        const char *file;
        // Pages count from 1, so page 3 of the two-page file is the first one out of range.
        int page;
        ConversionOutcome outcome;
        const char *says; // in the message when it is refused
    } cases[] = {
        {"two.pdf", 2, ConversionOutcome::Converted, ""},
        {"junk-first.pdf", 1, ConversionOutcome::Converted, ""},
        {"two.pdf", 3, ConversionOutcome::Undecodable, "has no page 3 (it has 2)"},
        {"notes.pdf", 1, ConversionOutcome::Undecodable, "no header"},
    };
    app::MagickImageConverter converter;
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.file) + " page " + std::to_string(c.page));
        const auto target = dir / "stamp.converted";
        WriteFile(target, "");
        app::PictureOptions options;
        options.page = c.page;
        const auto result = converter.Convert(dir / c.file, target, options);
        EXPECT_EQ(result.outcome, c.outcome) << result.message;
        if (c.outcome != ConversionOutcome::Converted) {
            EXPECT_NE(result.message.find(c.says), std::string::npos) << result.message;
            EXPECT_EQ(ReadFile(target), "") << "nothing is left for the engine";
            continue;
        }
        EXPECT_EQ(result.kind, app::ConvertedKind::Pdf);
        EXPECT_EQ(result.page, c.page);
        EXPECT_EQ(ReadFile(target).substr(0, 5), "%PDF-");
        // The A4 page of 595.3 × 841.89 points is reported in whole points, rounded to the
        // nearest.
        EXPECT_EQ(result.size.width, 595); // A4
        EXPECT_EQ(result.size.height, 842);
    }
}

TEST(MagickConverter, ExtensionsAndSignatures)
{
    // Case does not matter and only the last suffix counts, so "a.jpg.txt" is no picture, nor is
    // "jpg" without a dot. The pnm, ppm and pgm names leave the format to the content, while pbm
    // is not accepted.
    const struct {
        const char *name;
        app::PictureFormat format;
    } extensions[] = {
        {"a.jpg", app::PictureFormat::Jpeg},       {"a.JPEG", app::PictureFormat::Jpeg},
        {"a.tif", app::PictureFormat::Tiff},       {"a.Tiff", app::PictureFormat::Tiff},
        {"a.gif", app::PictureFormat::Gif},        {"a.bmp", app::PictureFormat::Bmp},
        {"a.png", app::PictureFormat::Png},        {"a.ico", app::PictureFormat::Icon},
        {"a.tga", app::PictureFormat::Targa},      {"a.pcx", app::PictureFormat::Pcx},
        {"a.wmf", app::PictureFormat::Wmf},        {"a.emf", app::PictureFormat::Emf},
        {"a.jp2", app::PictureFormat::Jpeg2000File}, {"a.j2k", app::PictureFormat::Jpeg2000File},
        {"a.j2c", app::PictureFormat::Jpeg2000CodeStream}, {"a.JPC", app::PictureFormat::Jpeg2000CodeStream},
        {"a.pnm", app::PictureFormat::ByContent},  {"a.ppm", app::PictureFormat::ByContent},
        {"a.pgm", app::PictureFormat::ByContent},  {"a.pbm", app::PictureFormat::None},
        {"a.webp", app::PictureFormat::Webp},      {"a.svg", app::PictureFormat::Svg},
        {"a.PDF", app::PictureFormat::Pdf},        {"jpg", app::PictureFormat::None},
        {"a.jpg.txt", app::PictureFormat::None},
    };
    for (const auto &c : extensions)
        EXPECT_EQ(app::FormatForExtension(c.name), c.format) << c.name;

    // Signatures with zero bytes that matter are built with an explicit length, since a plain
    // literal would end at the first zero. The WMF bytes are the key that Metafile() writes, low
    // byte first. PostScript and ImageMagick's own drawing commands must give None although
    // ImageMagick could interpret them.
    const struct {
        std::string bytes;
        app::PictureFormat format;
    } signatures[] = {
        {"\xFF\xD8\xFF\xE0", app::PictureFormat::Jpeg},
        {"\x89PNG\r\n", app::PictureFormat::Png},
        {"GIF87a", app::PictureFormat::Gif},
        {"BM\x36\0", app::PictureFormat::Bmp},
        {std::string("II*\0", 4), app::PictureFormat::Tiff},
        {std::string("MM\0*", 4), app::PictureFormat::Tiff},
        {std::string("\0\0\x01\0\x01\0", 6), app::PictureFormat::Icon},
        {"\xD7\xCD\xC6\x9A", app::PictureFormat::Wmf},
        {EnhancedMetafile(), app::PictureFormat::Emf},
        {std::string("\0\0\0\x0CjP  \r\n\x87\n", 12), app::PictureFormat::Jpeg2000File},
        {"\xFF\x4F\xFF\x51", app::PictureFormat::Jpeg2000CodeStream},
        {"P6\n64 48\n255\n", app::PictureFormat::Pnm},
        {std::string("\x0A\x05\x01\x08", 4), app::PictureFormat::Pcx},
        {"<svg xmlns=", app::PictureFormat::Svg},
        {"\xEF\xBB\xBF <?xml version", app::PictureFormat::Svg},
        {"%PDF-1.7", app::PictureFormat::Pdf},
        {std::string("RIFF\x10\0\0\0WEBPVP8L", 16), app::PictureFormat::Webp},
        {"%!PS-Adobe", app::PictureFormat::None},
        {"push graphic-context", app::PictureFormat::None},
        {"", app::PictureFormat::None},
    };
    for (const auto &c : signatures)
        EXPECT_EQ(app::FormatForContent(c.bytes), c.format) << c.bytes.substr(0, 8);
}

// The profile's picture stamp through plattero-cli: converted, drawn where its position
// says, and the converted file removed when the document is done; an EMF picture without a
// size is left out while the line stamp after it is drawn.
TEST(MagickConverter, PictureStampsThroughTheCommandLine)
{
    cli_program::Home home;
    // The run gets a temporary folder of its own through TMPDIR, so the emptiness check at the end
    // sees nothing but what this run left there.
    TempDir in, out, temporary, pictures;
    const auto pdf = WritePlainPdf(in.path(), "report.pdf");
    const auto picture = pictures / "logo.bmp";
    ASSERT_TRUE(MakeQuadrants(picture, kWidth, kHeight));
    WriteFile(pictures / "drawing.emf", EnhancedMetafile());
    // Three stamps in order: the bitmap, the metafile without a size, the line. The one that fails
    // stands in the middle, so the line shows whether the run goes on after it.
    home.WriteProfile("[Set]\nmode=2\nstCount=3\n"
                      "[st0]\nscheck=1\nstype=1\nspos=0\nstext=" + picture.string() + "\n"
                      "[st1]\nscheck=1\nstype=1\nspos=8\nstext=" + (pictures / "drawing.emf").string() + "\n"
                      "[st2]\nscheck=1\nstype=2\nspos=6\nslw=4\nslcolor=255\nslzoom=30\n");
    const auto result = cli_program::RunCli(home, {"--output", out.path().string(), pdf.string()},
                                            {{"TMPDIR", temporary.path().string()}});
    // A stamp that is left out does not make the run fail.
    EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
    const auto stamped = out / "report.pdf";
    EXPECT_EQ(QpdfCheck(stamped), 0);

    // Top left: the picture at its pixel size, one point per pixel, from (1, 1).
    const auto page = stamp_pictures::Render(stamped, 1);
    ASSERT_TRUE(page);
    // The quadrant centres moved by the picture's corner at (1, 1): 16 + 1 = 17 and 12 + 1 = 13.
    const struct {
        int x, y;
        Rgb colour;
    } quadrants[] = {{17, 13, kRed}, {49, 13, kLime}, {17, 37, kBlue}, {49, 37, kYellow}};
    for (const auto &q : quadrants)
        EXPECT_TRUE(Near(page->At(q.x, q.y), q.colour, 40)) << Show(page->At(q.x, q.y)) << " at " << q.x << "," << q.y;
    EXPECT_EQ(stamp_pictures::ListImages(stamped).size(), 1u) << "the EMF stamp is left out";
    // The box also takes in the red quadrant of the picture at the top, so only its lower edge
    // says something about the line: the picture ends near y = 49, far above the bottom of the
    // page.
    const ColorBox line = RedBox(stamped, 1, 72);
    EXPECT_GE(line.yMax, line.pageHeight - 3) << "the line stamp after it is drawn";
    EXPECT_TRUE(std::filesystem::is_empty(temporary.path())) << "converted pictures are removed";
}

} // namespace
