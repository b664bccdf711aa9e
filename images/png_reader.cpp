// PNG files through libpng. Files whose IDAT data PDF's Flate filter can take with
// the PNG predictors (up to 8 bits, no alpha, not interlaced) are copied; all
// others are decoded into samples (16 bits cut to 8). An alpha channel, or a
// palette whose transparency a single colour key cannot say, becomes a soft mask.
//
// libpng reports errors by longjmp back to the function that called setjmp, so the
// functions that call libpng below keep no C++ objects of their own: everything
// lives in the PngReader, which outlives them.
#include "images/data_sources.h"
#include "images/image_loaders.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>

namespace images {

namespace {

constexpr std::size_t kCopyChunk = 0x10000;

[[noreturn]] void OnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void OnWarning(png_structp, png_const_charp) {}

void ReadFromSource(png_structp png, png_bytep data, std::size_t length)
{
    auto *in = static_cast<ByteSource *>(png_get_io_ptr(png));
    if (in->Read(data, length) != length)
        png_error(png, "truncated");
}

struct PngReader {
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::unique_ptr<ByteSource> file;

    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colorType = 0, interlace = 0;
    png_colorp palette = nullptr;
    int paletteCount = 0;
    bool hasTransparency = false;
    png_bytep transparentAlpha = nullptr;
    int transparentCount = 0;
    png_color_16p transparentColor = nullptr;
    bool hasPhysical = false;
    png_uint_32 xPerUnit = 0, yPerUnit = 0;
    int physicalUnit = 0;
    float aspectRatio = 0;
    std::size_t rowBytes = 0;

    ~PngReader() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

bool ReadHeader(PngReader &r)
{
    if (setjmp(png_jmpbuf(r.png)))
        return false;
    png_read_info(r.png, r.info);
    png_get_IHDR(r.png, r.info, &r.width, &r.height, &r.bitDepth, &r.colorType, &r.interlace, nullptr, nullptr);
    if (png_get_valid(r.png, r.info, PNG_INFO_PLTE))
        png_get_PLTE(r.png, r.info, &r.palette, &r.paletteCount);
    if (png_get_valid(r.png, r.info, PNG_INFO_tRNS)) {
        r.hasTransparency = true;
        png_get_tRNS(r.png, r.info, &r.transparentAlpha, &r.transparentCount, &r.transparentColor);
    }
    if (png_get_valid(r.png, r.info, PNG_INFO_pHYs)) {
        r.hasPhysical = true;
        png_get_pHYs(r.png, r.info, &r.xPerUnit, &r.yPerUnit, &r.physicalUnit);
        r.aspectRatio = png_get_pixel_aspect_ratio(r.png, r.info);
    }
    return true;
}

// Asks for 8-bit samples, all passes of an interlaced image combined; with
// `keepAlpha` a palette becomes RGB and every pixel carries its alpha last,
// without it alpha is dropped.
bool PrepareDecoding(PngReader &r, bool keepAlpha)
{
    if (setjmp(png_jmpbuf(r.png)))
        return false;
    png_set_strip_16(r.png);
    if (keepAlpha) {
        png_set_expand(r.png);
        if (!(r.colorType & PNG_COLOR_MASK_ALPHA) && !r.hasTransparency)
            png_set_add_alpha(r.png, 0xFF, PNG_FILLER_AFTER);
    } else {
        png_set_strip_alpha(r.png);
    }
    png_set_interlace_handling(r.png);
    png_read_update_info(r.png, r.info);
    r.rowBytes = png_get_rowbytes(r.png, r.info);
    return true;
}

bool DecodeRows(PngReader &r, png_bytepp rows)
{
    if (setjmp(png_jmpbuf(r.png)))
        return false;
    png_read_image(r.png, rows);
    return true;
}

// The IDAT chunks (their data) from the first one to the next chunk of another
// type; empty when a chunk runs past the end of the file.
std::vector<ByteRange> FindImageData(ByteSource &in)
{
    std::vector<ByteRange> ranges;
    std::uint64_t position = 8;
    const std::uint64_t size = in.Size();
    while (position < size) {
        unsigned char head[8];
        if (!in.Seek(position) || !in.ReadExact(head, 8))
            return {};
        std::uint32_t length = BigEndian32(head);
        if (length > 0x7FFFFFFFu || size - position < 12 || size - position - 12 < length)
            return {};
        bool isData = std::memcmp(head + 4, "IDAT", 4) == 0;
        if (isData)
            ranges.push_back({position + 8, length});
        else if (!ranges.empty() || std::memcmp(head + 4, "IEND", 4) == 0)
            break;
        position += 12 + std::uint64_t(length);
    }
    return ranges;
}

// Whether the compressed data holds at least `expected` bytes of filtered rows.
bool ImageDataComplete(ByteSource &in, const std::vector<ByteRange> &ranges, std::uint64_t expected)
{
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return false;
    std::vector<unsigned char> input(kCopyChunk), output(kCopyChunk);
    std::uint64_t produced = 0;
    int result = Z_OK;
    for (const ByteRange &range : ranges) {
        if (!in.Seek(range.offset))
            break;
        std::uint64_t left = range.length;
        while (left > 0 && result == Z_OK && produced < expected) {
            std::size_t n = in.Read(input.data(), static_cast<std::size_t>(std::min<std::uint64_t>(left, input.size())));
            if (n == 0) {
                result = Z_DATA_ERROR;
                break;
            }
            left -= n;
            z.next_in = input.data();
            z.avail_in = static_cast<uInt>(n);
            while (z.avail_in > 0 && result == Z_OK && produced < expected) {
                z.next_out = output.data();
                z.avail_out = static_cast<uInt>(output.size());
                result = inflate(&z, Z_NO_FLUSH);
                produced += output.size() - z.avail_out;
                if (result == Z_BUF_ERROR)
                    result = Z_OK; // needs more input
            }
        }
        if (result != Z_OK || produced >= expected)
            break;
    }
    inflateEnd(&z);
    return produced >= expected && (result == Z_OK || result == Z_STREAM_END);
}

// Whether the picture's transparency needs a soft mask: an alpha channel, or a
// palette with partly transparent entries or more than one transparent entry.
bool NeedsSoftMask(const PngReader &p)
{
    if (p.colorType & PNG_COLOR_MASK_ALPHA)
        return true;
    if (p.colorType != PNG_COLOR_TYPE_PALETTE || !p.hasTransparency || !p.transparentAlpha)
        return false;
    int clear = 0;
    for (int i = 0; i < p.transparentCount; ++i) {
        if (p.transparentAlpha[i] != 0 && p.transparentAlpha[i] != 255)
            return true;
        clear += p.transparentAlpha[i] == 0;
    }
    return clear > 1;
}

void TakeTransparency(const PngReader &p, ImageRecord &r)
{
    if (!p.hasTransparency)
        return;
    if (p.colorType == PNG_COLOR_TYPE_PALETTE) {
        for (int i = 0; i < p.transparentCount; ++i) {
            if (p.transparentAlpha[i] < 128) {
                r.hasTransparentColor = true;
                r.transparentColor[0] = i;
                return;
            }
        }
        return;
    }
    if (!p.transparentColor)
        return;
    int shift = p.bitDepth == 16 ? 8 : 0;
    if (p.colorType == PNG_COLOR_TYPE_GRAY) {
        r.hasTransparentColor = true;
        r.transparentColor[0] = p.transparentColor->gray >> shift;
    } else if (p.colorType == PNG_COLOR_TYPE_RGB) {
        r.hasTransparentColor = true;
        r.transparentColor[0] = p.transparentColor->red >> shift;
        r.transparentColor[1] = p.transparentColor->green >> shift;
        r.transparentColor[2] = p.transparentColor->blue >> shift;
    }
}

// Every row in memory at 8 bits per sample; false when it cannot be decoded or
// would pass kMaxDecodedBytes.
bool DecodeImage(PngReader &p, std::vector<unsigned char> &samples)
{
    std::size_t total = CheckedProduct({p.rowBytes, p.height}, kMaxDecodedBytes);
    if (total == 0)
        return false;
    samples.assign(total, 0);
    std::vector<png_bytep> rows(p.height);
    for (png_uint_32 y = 0; y < p.height; ++y)
        rows[y] = samples.data() + std::size_t(y) * p.rowBytes;
    return DecodeRows(p, rows.data());
}

// Colour samples (gray or RGB; a palette expanded to RGB) and the alpha of every
// pixel apart: the image and its soft mask.
bool DecodeWithSoftMask(PngReader &p, ImageRecord &r)
{
    if (!PrepareDecoding(p, true))
        return false;
    const int channels = png_get_channels(p.png, p.info);
    if ((channels != 2 && channels != 4) || p.rowBytes != std::size_t(p.width) * channels)
        return false;
    std::vector<unsigned char> samples;
    if (!DecodeImage(p, samples))
        return false;
    const int colors = channels - 1;
    const std::size_t pixels = std::size_t(p.width) * p.height;
    std::vector<unsigned char> color(pixels * colors);
    r.softMask.assign(pixels, 0);
    for (std::size_t i = 0; i < pixels; ++i) {
        for (int c = 0; c < colors; ++c)
            color[i * colors + c] = samples[i * channels + c];
        r.softMask[i] = samples[i * channels + colors];
    }
    r.colorSpace = colors == 1 ? kDeviceGray : kDeviceRgb;
    r.components = colors;
    r.bitsPerComponent = 8;
    r.paletteSize = 0;
    r.hasTransparentColor = false;
    r.copied = false;
    r.filter = kFilterNone;
    r.source = std::make_unique<BufferSource>(std::move(color), std::size_t(p.width) * colors);
    return true;
}

} // namespace

bool PreparePng(ImageRecord &r, const std::string &path)
{
    auto reader = std::make_unique<PngReader>();
    PngReader &p = *reader;
    p.file = FileSource::Open(path);
    if (!p.file)
        return false;
    p.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
    if (!p.png)
        return false;
    p.info = png_create_info_struct(p.png);
    if (!p.info)
        return false;
    png_set_read_fn(p.png, p.file.get(), ReadFromSource);
    if (!ReadHeader(p) || p.width == 0 || p.height == 0)
        return false;

    r.width = static_cast<float>(p.width);
    r.height = static_cast<float>(p.height);
    r.bitsPerComponent = p.bitDepth == 16 ? 8 : p.bitDepth;
    switch (p.colorType) {
    case PNG_COLOR_TYPE_GRAY:
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        r.colorSpace = kDeviceGray;
        r.components = 1;
        break;
    case PNG_COLOR_TYPE_RGB:
    case PNG_COLOR_TYPE_RGB_ALPHA:
        r.colorSpace = kDeviceRgb;
        r.components = 3;
        break;
    case PNG_COLOR_TYPE_PALETTE:
        if (!p.palette || p.paletteCount <= 0)
            return false;
        r.colorSpace = kIndexed;
        r.components = 1;
        r.paletteSize = std::min(p.paletteCount, 256);
        for (int i = 0; i < r.paletteSize; ++i) {
            r.palette[3 * i] = p.palette[i].red;
            r.palette[3 * i + 1] = p.palette[i].green;
            r.palette[3 * i + 2] = p.palette[i].blue;
        }
        break;
    default:
        return false;
    }

    if (p.hasPhysical && p.physicalUnit == PNG_RESOLUTION_METER && p.xPerUnit > 0 && p.yPerUnit > 0) {
        r.resolutionX = static_cast<float>(p.xPerUnit * 0.0254);
        r.resolutionY = static_cast<float>(p.yPerUnit * 0.0254);
    } else {
        r.resolutionY = -p.aspectRatio;
        r.resolutionX = p.aspectRatio != 0 ? -1 : 0;
    }
    if (NeedsSoftMask(p))
        return DecodeWithSoftMask(p, r);
    TakeTransparency(p, r);

    if (p.bitDepth <= 8 && p.colorType <= PNG_COLOR_TYPE_PALETTE && p.interlace == PNG_INTERLACE_NONE) {
        // The rows as the file stores them: each with its filter byte, which the
        // PNG predictors of the Flate filter undo.
        std::vector<ByteRange> ranges = FindImageData(*p.file);
        if (ranges.empty())
            return false;
        std::uint64_t rowBytes = (std::uint64_t(p.width) * r.components * p.bitDepth + 7) / 8;
        if (!ImageDataComplete(*p.file, ranges, (rowBytes + 1) * p.height))
            return false;
        r.copied = true;
        r.filter = kFilterFlate;
        r.predictor = 15;
        r.dataStart = ranges.front().offset - 8;
        r.source = std::make_unique<RangeSource>(std::move(p.file), std::vector<std::vector<ByteRange>>{ranges},
                                                 kCopyChunk);
        return true;
    }

    if (!PrepareDecoding(p, false) || p.rowBytes == 0)
        return false;
    std::vector<unsigned char> samples;
    if (!DecodeImage(p, samples))
        return false;
    r.copied = false;
    r.filter = kFilterNone;
    r.source = std::make_unique<BufferSource>(std::move(samples), p.rowBytes);
    return true;
}

} // namespace images
