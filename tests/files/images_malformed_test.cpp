// Damaged picture files are refused: OpenImageFile gives -1 and writes nothing.
#include "images/image_table.h"
#include "tests/files/images_pictures.h"
#include "tests/support/test_files.h"
#include "writer/save.h"
#include "writer/writer.h"
#include "writer/writer_state.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <zlib.h>

namespace {

using namespace images_testing;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

// One good picture to make and then damage. The kind goes to OpenImageFile and also chooses the
// damage that is applied.
struct Made {
    const char *kind;
    const char *file;
    std::vector<std::string> make; // convert's arguments; the output name follows
};

// Sixteen-bit and 32-bit little-endian values, as ImageMagick writes TIFF on this machine.
unsigned Le16(const std::string &b, std::size_t at)
{
    // Without the casts a byte of 0x80 or more would spread its sign where char is signed. Bytes
    // 2C 01 give 44 + 256 = 300. There is no bounds check: at + 1 must lie inside the string.
    return static_cast<unsigned char>(b[at]) | (static_cast<unsigned char>(b[at + 1]) << 8);
}
unsigned Le32(const std::string &b, std::size_t at) { return Le16(b, at) | (Le16(b, at + 2) << 16); }
void PutLe32(std::string &b, std::size_t at, unsigned v)
{
    for (int i = 0; i < 4; ++i)
        b[at + std::size_t(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Changes the first value of a SHORT or LONG tag of the first directory.
void SetTiffTag(std::string &b, unsigned tag, unsigned value)
{
    ASSERT_EQ(b.substr(0, 2), "II");
    // Bytes 4 to 7 of the header hold the offset of the first directory: a two-byte entry count,
    // then entries of 12 bytes.
    std::size_t ifd = Le32(b, 4);
    unsigned entries = Le16(b, ifd);
    for (unsigned i = 0; i < entries; ++i) {
        // Within an entry the tag stands at 0, the type at 2, the count at 4 and the value at 8.
        // With the directory at 8, entry 2 starts at 8 + 2 + 24 = 34.
        std::size_t e = ifd + 2 + 12 * i;
        if (Le16(b, e) != tag)
            continue;
        unsigned type = Le16(b, e + 2), count = Le32(b, e + 4);
        std::size_t at = e + 8;
        // Up to four bytes of values sit in the entry itself: two SHORTs or one LONG. With more,
        // the field holds the file offset of the values, and the first of them is changed there.
        if ((type == 3 && count > 2) || (type == 4 && count > 1))
            at = Le32(b, e + 8);
        if (type == 3) {
            b[at] = static_cast<char>(value & 0xFF);
            b[at + 1] = static_cast<char>((value >> 8) & 0xFF);
        } else {
            PutLe32(b, at, value);
        }
        return;
    }
    FAIL() << "no tag " << tag;
}

// Doubles the width in a PNG's header, with a valid checksum.
void DoublePngWidth(std::string &b)
{
    // The header's width fills bytes 16 to 19, big-endian. Only the low two are handled, enough
    // here: 70 becomes 140.
    unsigned width = (static_cast<unsigned char>(b[18]) << 8) | static_cast<unsigned char>(b[19]);
    width *= 2;
    b[18] = static_cast<char>(width >> 8);
    b[19] = static_cast<char>(width & 0xFF);
    // The checksum covers the four type letters and 13 data bytes, 12 to 28. If it stayed stale, a
    // decoder could refuse the file for that and the missing pixels would go untested.
    uLong crc = crc32(0, reinterpret_cast<const Bytef *>(b.data() + 12), 17);
    for (int i = 0; i < 4; ++i)
        b[29 + std::size_t(i)] = static_cast<char>((crc >> (24 - 8 * i)) & 0xFF);
}

// Doubles the height in the first image descriptor of a GIF.
void DoubleGifHeight(std::string &b)
{
    // Signature and screen descriptor take 13 bytes. Bit 7 of byte 10 announces a global colour
    // table of 2 << n entries, three bytes each: n = 7 gives 768 bytes, so the blocks start at
    // 781.
    std::size_t at = 13 + ((b[10] & 0x80) ? 3 * (2 << (b[10] & 7)) : 0);
    while (b[at] == '!') { // extensions before the image
        // An extension is an introducer, a label and sub-blocks that each start with their length;
        // a zero length ends it.
        at += 2;
        while (b[at] != 0)
            at += 1 + static_cast<unsigned char>(b[at]);
        ++at;
    }
    ASSERT_EQ(b[at], ',');
    // Left, top and width, two bytes each, come between the comma and the height.
    unsigned height = Le16(b, at + 7) * 2;
    b[at + 7] = static_cast<char>(height & 0xFF);
    b[at + 8] = static_cast<char>(height >> 8);
}

std::string Garbage(std::size_t size)
{
    std::string g(size, '\0');
    // A fixed seed gives the same bytes in each run, so a failure can be repeated. Bits 16 to 23
    // are taken because the low bits of such a generator repeat quickly.
    unsigned state = 99;
    for (char &c : g) {
        state = state * 1103515245u + 12345u;
        c = static_cast<char>(state >> 16);
    }
    return g;
}

TEST(ImagesMalformed, RefusedWithNothingWritten)
{
    const Made made[] = {
        {"jpeg", "a.jpg", {"rose:"}},
        {"png", "a.png", {"rose:", "PNG24:"}},
        {"png", "b.png", {"rose:", "-interlace", "PNG", "PNG24:"}},
        {"png", "c.png", {"rose:", "-depth", "16", "PNG48:"}},
        {"gif", "a.gif", {"rose:", "-colors", "256"}},
        {"tiff", "a.tif", {"rose:", "-compress", "LZW"}},
        {"tiff", "b.tif", {"rose:", "-compress", "None"}},
        {"tiff", "c.tif", {"-size", "300x40", "xc:white", "-fill", "black", "-draw", "circle 150,20 160,30",
                           "-compress", "Group4"}},
    };
    TempDir dir;
    // One writer serves all the pictures, and the good files loaded between may write to it, so
    // the checks below compare with values taken just before each call, not with zero.
    writer::Writer *w = writer::OpenOutputFile("", 14);
    ASSERT_NE(w, nullptr);
    images::ImageTable table;
    int refused = 0;
    for (const auto &m : made) {
        SCOPED_TRACE(m.file);
        std::vector<std::string> make = m.make;
        std::string format;
        // convert takes the format as a prefix of the output name, so "PNG24:" is joined to the
        // path. The size test keeps a lone "rose:" as the input.
        if (make.size() > 1 && make.back().ends_with(':')) {
            format = make.back();
            make.pop_back();
        }
        make.push_back(format + (dir / m.file).string());
        ASSERT_TRUE(Convert(make));
        const std::string good = ReadFile(dir / m.file);
        std::string kind = m.kind;
        // The damaged copies keep these first bytes, so they still begin as their kind does.
        std::size_t signature = kind == "png" ? 8 : kind == "gif" ? 6 : kind == "tiff" ? 4 : 2;

        std::vector<std::pair<std::string, std::string>> damaged = {
            {"header only", good.substr(0, std::min<std::size_t>(good.size(), signature + 12))},
            {"garbage after the signature", good.substr(0, signature) + Garbage(4000)},
        };
        // JPEG data is copied unread after the frame header, so only the other
        // formats notice a file cut in its image data.
        if (kind != "jpeg")
            damaged.push_back({"half", good.substr(0, good.size() / 2)});
        std::string wrong = good;
        if (kind == "png") {
            DoublePngWidth(wrong);
        } else if (kind == "gif") {
            DoubleGifHeight(wrong);
        } else if (kind == "tiff") {
            SetTiffTag(wrong, 279, 0x7FFFFFF0); // a strip far beyond the end of the file
            // Starts again from the good bytes, so each copy carries a single kind of damage.
            std::string taller = good;
            SetTiffTag(taller, 257, 4000);      // more rows than the strips hold
            damaged.push_back({"taller", taller});
        } else {
            // FF C0 opens a baseline frame header. Marker, length and precision take five bytes,
            // so the number of lines is at +5 and +6.
            std::size_t frame = good.find("\xFF\xC0");
            ASSERT_NE(frame, std::string::npos);
            wrong[frame + 5] = wrong[frame + 6] = 0; // no lines
        }
        // libtiff recomputes a bogus byte count of uncompressed strips from the rows.
        bool uncompressed = std::find(m.make.begin(), m.make.end(), "None") != m.make.end();
        if (!uncompressed)
            damaged.push_back({"wrong size", wrong});

        for (const auto &[what, bytes] : damaged) {
            auto path = dir / ("damaged-" + std::string(m.file));
            WriteFile(path, bytes);
            std::int64_t position = writer::CurrentPosition(w);
            long lastId = w->lastId;
            std::size_t entries = w->xobjects.size();
            EXPECT_EQ(images::OpenImageFile(w, table, kind, path.string(), "", 0), -1) << what;
            EXPECT_EQ(writer::CurrentPosition(w), position) << what;
            EXPECT_EQ(w->lastId, lastId) << what;
            EXPECT_EQ(w->xobjects.size(), entries) << what;
            ++refused;
        }
        // The undamaged file loads.
        int index = images::OpenImageFile(w, table, kind, (dir / m.file).string(), "", 0);
        // Without this check a loader that refused every file would pass the test.
        EXPECT_GE(index, 0);
        images::CloseImage(table, index);
    }
    EXPECT_GT(refused, 0);
    writer::DeleteWriter(w);
}

// These files are intact but refused for their kind, page or PDF version. Pages count from 1, so
// in a file of two frames both 3 and 0 are out of range. The progressive JPEG is refused at
// version 12, while the render tests accept one at 14.
TEST(ImagesMalformed, RefusedKinds)
{
    TempDir dir;
    struct Case {
        const char *kind;
        const char *file;
        std::vector<std::string> make;
        std::string options;
        int page;
        int pdfVersion;
    } cases[] = {
        {"gif", "sixteen.gif", {"rose:", "-colors", "16"}, "", 0, 14},
        {"gif", "interlaced.gif", {"rose:", "-colors", "256", "-interlace", "GIF"}, "", 0, 14},
        {"tiff", "jpeg.tif", {"rose:", "-compress", "JPEG"}, "", 0, 14},
        {"tiff", "lzw-alpha.tif", {"rose:", "-alpha", "set", "-compress", "LZW"}, "", 0, 14},
        {"tiff", "deflate-tiled.tif", {"rose:", "-define", "tiff:tile-geometry=32x32", "-compress", "Zip"}, "", 0, 14},
        {"tiff", "two.tif", {"rose:", "rose:", "-compress", "LZW"}, "page", 3, 14},
        {"tiff", "two-zero.tif", {"rose:", "rose:", "-compress", "LZW"}, "page", 0, 14},
        {"jpeg", "progressive.jpg", {"rose:", "-interlace", "JPEG"}, "", 0, 12},
        {"bmp", "picture.bmp", {"rose:"}, "", 0, 14},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        auto make = c.make;
        make.push_back((dir / c.file).string());
        ASSERT_TRUE(Convert(make));
        // The version differs between cases, so each gets its own writer, and lastId must still be
        // 0 after the refusal.
        writer::Writer *w = writer::OpenOutputFile("", c.pdfVersion);
        images::ImageTable table;
        EXPECT_EQ(images::OpenImageFile(w, table, c.kind, (dir / c.file).string(), c.options, c.page), -1);
        EXPECT_EQ(w->lastId, 0);
        writer::DeleteWriter(w);
    }
}

} // namespace
