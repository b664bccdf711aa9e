#include "app/core/magick_image_converter.h"

#include <Magick++.h>

#include "app/core/vector_picture.h"
#include "images/image_loaders.h"
#include "platform/opened_file.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <mutex>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace app {

namespace {

constexpr std::size_t kJpegQuality = 85;

// ImageMagick's coder for a format; nullptr where there is none.
const char *CoderName(PictureFormat format)
{
    switch (format) {
    case PictureFormat::Jpeg: return "JPEG";
    case PictureFormat::Tiff: return "TIFF";
    case PictureFormat::Gif: return "GIF";
    case PictureFormat::Bmp: return "BMP";
    case PictureFormat::Png: return "PNG";
    case PictureFormat::Icon: return "ICO";
    case PictureFormat::Targa: return "TGA";
    case PictureFormat::Pcx: return "PCX";
    case PictureFormat::Wmf: return "WMF";
    case PictureFormat::Jpeg2000File: return "JP2";
    case PictureFormat::Jpeg2000CodeStream: return "J2K";
    case PictureFormat::Pnm: return "PNM";
    case PictureFormat::Webp: return "WEBP";
    case PictureFormat::None:
    case PictureFormat::ByContent:
    case PictureFormat::Emf:
    case PictureFormat::Svg:
    case PictureFormat::Pdf:
        break;
    }
    return nullptr;
}

std::string LowerCase(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The file's bytes, when it is a regular file of at most kMaxPictureBytes: a pipe would be waited
// on and a device read without end. The reason in refusal when it is refused for what it is.
std::optional<std::string> ReadWholeFile(const std::filesystem::path &file, std::string *refusal)
{
    const int fd = platform::OpenRegularFileForReading(file);
    if (fd < 0) {
        if (errno == EINVAL)
            *refusal = "is not a regular file";
        return std::nullopt;
    }
    struct stat st {};
    std::optional<std::string> bytes;
    if (::fstat(fd, &st) != 0) {
        // unreadable
    } else if (st.st_size > kMaxPictureBytes) {
        *refusal = "is too large: " + std::to_string(st.st_size) + " bytes (at most " +
                   std::to_string(kMaxPictureBytes) + ")";
    } else {
        // Never more than the limit, even from a file that grows while it is read.
        std::string data(static_cast<std::size_t>(st.st_size), '\0');
        std::size_t got = 0;
        bool failed = false;
        while (got < data.size()) {
            const ssize_t n = ::read(fd, data.data() + got, data.size() - got);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                failed = true;
            if (n <= 0)
                break;
            got += static_cast<std::size_t>(n);
        }
        data.resize(got);
        if (!failed)
            bytes = std::move(data);
    }
    ::close(fd);
    return bytes;
}

// Reads the first frame with the named coder only. The picture comes from memory, so
// nothing in its name (a "[...]" suffix, a "format:" prefix) is taken as an instruction.
bool Decode(const std::string &bytes, const char *coder, Magick::Image &image, std::string *error,
            std::string *refusal)
{
    try {
        // Its size from its header first: a picture of a few hundred kilobytes can ask for
        // gigabytes once decoded.
        Magick::Image header;
        header.quiet(true);
        header.subImage(0);
        header.subRange(1);
        header.magick(coder);
        try {
            header.ping(Magick::Blob(bytes.data(), bytes.size()));
        } catch (const std::exception &) {
            // A header may be read even where the rest is missing; decoding tells what is wrong.
        }
        const std::uint64_t columns = header.columns(), rows = header.rows();
        if (columns * rows > kMaxPicturePixels) {
            *refusal = "is too large: " + std::to_string(columns) + " x " + std::to_string(rows) +
                       " pixels (at most " + std::to_string(kMaxPicturePixels) + ")";
            return false;
        }
        image = Magick::Image();
        image.quiet(true);
        image.subImage(0);
        image.subRange(1);
        image.magick(coder);
        image.read(Magick::Blob(bytes.data(), bytes.size()));
    } catch (const Magick::Warning &) {
        // Decoded with remarks; the picture itself is checked below.
    } catch (const std::exception &e) {
        *error = e.what();
        return false;
    }
    if (!image.isValid() || image.columns() == 0 || image.rows() == 0) {
        *error = "no picture in the file";
        return false;
    }
    return true;
}

ConversionResult Failure(ConversionOutcome outcome, std::string message)
{
    ConversionResult result;
    result.outcome = outcome;
    result.message = std::move(message);
    return result;
}

bool IsVector(PictureFormat format)
{
    return format == PictureFormat::Svg || format == PictureFormat::Emf || format == PictureFormat::Wmf ||
           format == PictureFormat::Pdf;
}

// Formats whose pictures were not made by a lossy coder: written losslessly.
bool IsLosslessSource(PictureFormat format, const Magick::Image &image)
{
    switch (format) {
    case PictureFormat::Jpeg:
    case PictureFormat::Jpeg2000File:
    case PictureFormat::Jpeg2000CodeStream:
    case PictureFormat::Webp:
        return false;
    case PictureFormat::Tiff:
        return image.compressType() != Magick::JPEGCompression;
    default:
        return true;
    }
}

// A photograph keeps the JPEG route; a drawing of few colours does not.
constexpr std::size_t kFewColours = 256;

// 24-bit RGB on white, upright, as a baseline JPEG of quality 85.
bool EncodeJpeg(Magick::Image &image, bool orient, Magick::Blob &jpeg, std::string *error)
{
    try {
        // Targa rows run from the corner the header names; the decoder only records it.
        if (orient)
            image.autoOrient();
        image.backgroundColor(Magick::Color("white"));
        image.alphaChannel(Magick::RemoveAlphaChannel);
        image.colorSpace(Magick::sRGBColorspace);
        image.type(Magick::TrueColorType);
        image.depth(8);
        image.strip();
        image.interlaceType(Magick::NoInterlace);
        image.quality(kJpegQuality);
        image.magick("JPEG");
        image.write(&jpeg);
    } catch (const Magick::Warning &) {
    } catch (const std::exception &e) {
        *error = e.what();
        return false;
    }
    return jpeg.length() > 0;
}

// 8-bit samples, upright, as a PNG file (lossless); with `keepAlpha` its transparency stays,
// otherwise it is laid on white. The coder picks a palette where the colours allow.
bool EncodePng(Magick::Image &image, bool orient, bool keepAlpha, Magick::Blob &png, std::string *error)
{
    try {
        if (orient)
            image.autoOrient();
        if (!keepAlpha || !image.matte()) {
            image.backgroundColor(Magick::Color("white"));
            image.alphaChannel(Magick::RemoveAlphaChannel);
        }
        if (image.colorSpace() != Magick::sRGBColorspace && image.colorSpace() != Magick::GRAYColorspace)
            image.colorSpace(Magick::sRGBColorspace);
        image.depth(8);
        image.strip();
        image.interlaceType(Magick::NoInterlace);
        image.magick("PNG");
        image.write(&png);
    } catch (const Magick::Warning &) {
    } catch (const std::exception &e) {
        *error = e.what();
        return false;
    }
    return png.length() > 0;
}

bool WriteWholeFile(const std::filesystem::path &file, const void *bytes, std::size_t length)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char *>(bytes), static_cast<std::streamsize>(length));
    out.close();
    return !out.fail();
}

bool WriteWholeFile(const std::filesystem::path &file, const Magick::Blob &bytes)
{
    return WriteWholeFile(file, bytes.data(), bytes.length());
}

// Whether the engine takes a JPEG file as it is (its frame kind, components and precision).
bool EngineReadsJpeg(const std::filesystem::path &file)
{
    images::ImageRecord record;
    return images::PrepareJpeg(record, file.string(), 14);
}

// A size in points as whole units, at least 1.
int WholeUnits(double points) { return std::max(1, static_cast<int>(std::lround(points))); }

// A PDF file whose page the engine draws, made from a vector picture.
ConversionResult ConvertVector(PictureFormat format, const std::string &bytes, const std::filesystem::path &target,
                               const PictureOptions &options)
{
    VectorOutcome outcome;
    int page = 1;
    switch (format) {
    case PictureFormat::Pdf: {
        // The engine knows a PDF file by its first bytes: whatever a writer put before the
        // header (readers allow up to 1024 bytes) is left out of the copy.
        const std::size_t start = std::string_view(bytes).substr(0, 1024 + 5).find("%PDF-");
        if (start == std::string::npos)
            return Failure(ConversionOutcome::Undecodable, "not a PDF file: no header in its first 1024 bytes");
        if (!WriteWholeFile(target, bytes.data() + start, bytes.size() - start))
            return Failure(ConversionOutcome::WriteFailed, "the converted picture cannot be written");
        page = std::max(options.page, 1);
        outcome = PdfPageSize(target.string(), page);
        break;
    }
    case PictureFormat::Svg:
        outcome = SvgToPdf(bytes, target.string());
        break;
    case PictureFormat::Emf:
    case PictureFormat::Wmf: {
        const auto svg = format == PictureFormat::Emf ? EmfToSvg(bytes) : WmfToSvg(bytes);
        if (!svg)
            return Failure(ConversionOutcome::Undecodable, svg.error().message);
        outcome = SvgToPdf(*svg, target.string());
        break;
    }
    default:
        return Failure(ConversionOutcome::Undecodable, "not a vector picture");
    }
    if (!outcome.size) {
        std::error_code ignored;
        std::filesystem::resize_file(target, 0, ignored);
        return Failure(ConversionOutcome::Undecodable, outcome.error);
    }
    ConversionResult result;
    result.outcome = ConversionOutcome::Converted;
    result.kind = ConvertedKind::Pdf;
    result.page = page;
    result.size = {WholeUnits(outcome.size->width), WholeUnits(outcome.size->height)};
    return result;
}

} // namespace

PictureFormat FormatForExtension(const std::filesystem::path &file)
{
    const std::string extension = LowerCase(file.extension().string());
    static const struct {
        const char *extension;
        PictureFormat format;
    } table[] = {
        {".jpg", PictureFormat::Jpeg},   {".jpeg", PictureFormat::Jpeg},
        {".tif", PictureFormat::Tiff},   {".tiff", PictureFormat::Tiff},
        {".gif", PictureFormat::Gif},    {".bmp", PictureFormat::Bmp},
        {".png", PictureFormat::Png},    {".ico", PictureFormat::Icon},
        {".tga", PictureFormat::Targa},  {".pcx", PictureFormat::Pcx},
        {".wmf", PictureFormat::Wmf},    {".emf", PictureFormat::Emf},
        {".jp2", PictureFormat::Jpeg2000File}, {".j2k", PictureFormat::Jpeg2000File},
        {".j2c", PictureFormat::Jpeg2000CodeStream}, {".jpc", PictureFormat::Jpeg2000CodeStream},
        {".pnm", PictureFormat::ByContent}, {".ppm", PictureFormat::ByContent},
        {".pgm", PictureFormat::ByContent},
        {".webp", PictureFormat::Webp},  {".svg", PictureFormat::Svg},
        {".pdf", PictureFormat::Pdf},
    };
    for (const auto &entry : table)
        if (extension == entry.extension)
            return entry.format;
    return PictureFormat::None;
}

PictureFormat FormatForContent(std::string_view b)
{
    auto at = [&](std::size_t offset, std::string_view signature) {
        return b.size() >= offset + signature.size() && b.substr(offset, signature.size()) == signature;
    };
    if (at(0, "\xFF\xD8\xFF"))
        return PictureFormat::Jpeg;
    if (at(0, "\x89PNG"))
        return PictureFormat::Png;
    if (at(0, "GIF8"))
        return PictureFormat::Gif;
    if (at(0, "BM"))
        return PictureFormat::Bmp;
    if (at(0, std::string_view("II*\0", 4)) || at(0, std::string_view("MM\0*", 4)))
        return PictureFormat::Tiff;
    if (at(0, std::string_view("\0\0\x01\0", 4)))
        return PictureFormat::Icon;
    if (at(0, "\xD7\xCD\xC6\x9A") || at(0, std::string_view("\x01\0\x09\0", 4)) ||
        at(0, std::string_view("\x02\0\x09\0", 4)))
        return PictureFormat::Wmf;
    if (at(0, std::string_view("\x01\0\0\0", 4)) && at(40, " EMF"))
        return PictureFormat::Emf;
    if (at(0, std::string_view("\0\0\0\x0CjP  \r\n\x87\n", 12)))
        return PictureFormat::Jpeg2000File;
    if (at(0, "\xFF\x4F\xFF\x51"))
        return PictureFormat::Jpeg2000CodeStream;
    if (b.size() >= 2 && b[0] == 'P' && b[1] >= '1' && b[1] <= '6')
        return PictureFormat::Pnm;
    if (at(0, "RIFF") && at(8, "WEBP"))
        return PictureFormat::Webp;
    if (at(0, "%PDF-"))
        return PictureFormat::Pdf;
    // SVG: an XML declaration or the svg element first, after an optional byte order mark.
    std::string_view text = b.substr(b.starts_with("\xEF\xBB\xBF") ? 3 : 0);
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\r' || text.front() == '\n'))
        text.remove_prefix(1);
    if (text.starts_with("<svg") || text.starts_with("<?xml"))
        return PictureFormat::Svg;
    // ZSoft PCX: manufacturer 10, a known version, run-length encoding 1.
    if (b.size() >= 3 && b[0] == '\x0A' && std::string_view("\0\x02\x03\x04\x05", 5).find(b[1]) != std::string_view::npos &&
        b[2] == '\x01')
        return PictureFormat::Pcx;
    return PictureFormat::None;
}

MagickImageConverter::MagickImageConverter()
{
    static std::once_flag initialised;
    std::call_once(initialised, [] {
        Magick::InitializeMagick(nullptr);
        // Our own bounds, whatever the system's policy says: a format whose header does not tell
        // its size still cannot grow a picture beyond them while it is decoded.
        Magick::ResourceLimits::width(kMaxPictureSide);
        Magick::ResourceLimits::height(kMaxPictureSide);
    });
}

ConversionResult MagickImageConverter::Convert(const std::filesystem::path &source,
                                               const std::filesystem::path &target, const PictureOptions &options)
{
    const PictureFormat chosen = FormatForExtension(source);
    if (chosen == PictureFormat::None)
        return Failure(ConversionOutcome::UnknownExtension, "not a picture file extension");
    std::optional<std::string> bytes;
    std::string refusal;
    try {
        bytes = ReadWholeFile(source, &refusal);
    } catch (const std::bad_alloc &) {
        bytes.reset();
    }
    if (!refusal.empty())
        return Failure(ConversionOutcome::Refused, refusal);
    if (!bytes)
        return Failure(ConversionOutcome::Undecodable, "the picture cannot be read");
    const PictureFormat content = FormatForContent(std::string_view(*bytes).substr(0, 64));

    // A vector picture named as one, or one in disguise whose content shows it.
    std::string vectorError;
    for (PictureFormat format : {chosen, content}) {
        if (!IsVector(format) || (format == content && content == chosen && !vectorError.empty()))
            continue;
        ConversionResult vector = ConvertVector(format, *bytes, target, options);
        if (vector.outcome == ConversionOutcome::Converted || vector.outcome == ConversionOutcome::WriteFailed)
            return vector;
        vectorError = vector.message;
    }

    Magick::Image image;
    std::string error;
    PictureFormat decodedAs = PictureFormat::None;
    if (const char *coder = CoderName(chosen); coder && Decode(*bytes, coder, image, &error, &refusal))
        decodedAs = chosen;
    if (!refusal.empty())
        return Failure(ConversionOutcome::Refused, refusal);
    if (decodedAs == PictureFormat::None) {
        // The chosen decoder failed (or there is none): what does the content say?
        const char *coder = content != chosen ? CoderName(content) : nullptr;
        if (coder && Decode(*bytes, coder, image, &error, &refusal))
            decodedAs = content;
        else if (!refusal.empty())
            return Failure(ConversionOutcome::Refused, refusal);
    }
    if (decodedAs == PictureFormat::None) {
        if (!vectorError.empty())
            return Failure(ConversionOutcome::Undecodable, vectorError);
        return Failure(ConversionOutcome::Undecodable, error.empty() ? "the picture cannot be decoded" : error);
    }

    ConversionResult result;
    result.size = {static_cast<int>(image.columns()), static_cast<int>(image.rows())};
    // A JPEG file goes to the engine as it is: no second loss.
    if (decodedAs == PictureFormat::Jpeg) {
        if (!WriteWholeFile(target, bytes->data(), bytes->size()))
            return Failure(ConversionOutcome::WriteFailed, "the converted picture cannot be written");
        if (EngineReadsJpeg(target)) {
            result.outcome = ConversionOutcome::Converted;
            result.kind = ConvertedKind::Jpeg;
            return result;
        }
    }
    const bool orient = decodedAs == PictureFormat::Targa;
    const bool keepAlpha = options.keepTransparency && image.matte();
    bool lossless = keepAlpha || IsLosslessSource(decodedAs, image);
    if (!lossless) {
        try {
            lossless = image.totalColors() <= kFewColours;
        } catch (const std::exception &) {
        }
    }
    Magick::Blob encoded;
    const bool encodedOk = lossless ? EncodePng(image, orient, options.keepTransparency, encoded, &error)
                                    : EncodeJpeg(image, orient, encoded, &error);
    if (!encodedOk)
        return Failure(ConversionOutcome::Undecodable, error.empty() ? "the picture cannot be converted" : error);
    if (!WriteWholeFile(target, encoded))
        return Failure(ConversionOutcome::WriteFailed, "the converted picture cannot be written");
    result.outcome = ConversionOutcome::Converted;
    result.kind = lossless ? ConvertedKind::Png : ConvertedKind::Jpeg;
    return result;
}

std::optional<ConvertedPicture> MagickImageConverter::ConvertStampPicture(const std::filesystem::path &source,
                                                                          const std::filesystem::path &target,
                                                                          const PictureOptions &options)
{
    ConversionResult result = Convert(source, target, options);
    lastFailure_ = result.outcome == ConversionOutcome::Refused ? result.message : std::string();
    if (result.outcome != ConversionOutcome::Converted)
        return std::nullopt;
    return ConvertedPicture{result.size, result.page};
}

std::optional<ImageSize> MagickImageConverter::ConvertStampImage(const std::filesystem::path &source,
                                                                 const std::filesystem::path &target)
{
    ConversionResult result = Convert(source, target);
    lastFailure_ = result.outcome == ConversionOutcome::Refused ? result.message : std::string();
    if (result.outcome != ConversionOutcome::Converted)
        return std::nullopt;
    return result.size;
}

} // namespace app
