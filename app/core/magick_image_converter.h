// The picture converter of image stamps over Magick++ (ImageMagick 6): the decoder is chosen
// by the file's extension, with recognition by content when it fails. What the engine gets:
//   - a JPEG file: its own bytes, untouched (when the engine can read them);
//   - a picture that is not a photograph (a lossless source, a palette, few colours) or that
//     has transparency to keep: an 8-bit PNG file, lossless, with its alpha channel or
//     transparent colour (laid on white when the stamp asks for that);
//   - other photographs (JPEG 2000, WebP, JPEG-compressed TIFF): 24-bit RGB on white as a
//     baseline JPEG of quality 85;
//   - PDF, SVG and EMF files: a PDF file whose page the engine draws as a vector form (see
//     vector_picture.h).
#pragma once

#include "app/core/stamp_image_converter.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace app {

// The decoders of picture files, by extension.
enum class PictureFormat {
    None,          // an extension no decoder is chosen for: not decoded
    ByContent,     // ".pnm", ".ppm", ".pgm": recognised by content
    Jpeg,
    Tiff,
    Gif,
    Bmp,
    Png,
    Icon,
    Targa,
    Pcx,
    Wmf,
    Emf,           // Windows enhanced metafile: a vector picture, through SVG
    Webp,
    Svg,           // a vector picture
    Pdf,           // a page of it, as a vector picture
    Jpeg2000File,
    Jpeg2000CodeStream,
    Pnm,           // only from content recognition
};

// The decoder for a file's extension, compared without regard to case.
PictureFormat FormatForExtension(const std::filesystem::path &file);
// The format the first bytes of a file show, among the ones above; None when they show
// none of them (Targa files carry no signature).
PictureFormat FormatForContent(std::string_view firstBytes);

// Our own bounds on a picture: its file, its pixels once decoded (at four bytes and more per
// pixel in the decoder), and either side. A full A4 or Letter page scanned at 600 dpi fits.
inline constexpr std::int64_t kMaxPictureBytes = std::int64_t(128) << 20;
inline constexpr std::uint64_t kMaxPicturePixels = 40'000'000;
inline constexpr std::uint64_t kMaxPictureSide = 30'000;

enum class ConversionOutcome {
    Converted,
    Refused,          // beyond our bounds, or not a regular file: the message says which
    UnknownExtension, // not a picture extension: not decoded
    NotSupported,     // a kind this system has no decoder for
    Undecodable,      // missing, unreadable or malformed
    WriteFailed,      // the converted file could not be written to the target
};

// What the engine is handed.
enum class ConvertedKind { None, Jpeg, Png, Pdf };

struct ConversionResult {
    ConversionOutcome outcome = ConversionOutcome::Undecodable;
    ImageSize size;      // pixels (points for a PDF), when converted
    ConvertedKind kind = ConvertedKind::None;
    int page = 1;        // of a PDF: the page to draw
    std::string message; // why not, for a log
};

class MagickImageConverter final : public StampImageConverter {
public:
    MagickImageConverter();

    ConversionResult Convert(const std::filesystem::path &source, const std::filesystem::path &target,
                             const PictureOptions &options = {});

    std::optional<ConvertedPicture> ConvertStampPicture(const std::filesystem::path &source,
                                                        const std::filesystem::path &target,
                                                        const PictureOptions &options) override;
    std::optional<ImageSize> ConvertStampImage(const std::filesystem::path &source,
                                               const std::filesystem::path &target) override;
    std::string LastFailure() const override { return lastFailure_; }

private:
    std::string lastFailure_;
};

} // namespace app
