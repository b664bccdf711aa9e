// The picture converter of image stamps over Magick++ (ImageMagick 6): the decoder is chosen
// by the file's extension, with recognition by content when it fails; the picture is laid on
// white, turned into 24-bit RGB and written as a baseline JPEG of quality 85.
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
    Emf,           // Windows enhanced metafile: no decoder on this system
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
    NotSupported,     // an EMF picture that is not something else in disguise
    Undecodable,      // missing, unreadable or malformed
    WriteFailed,      // the JPEG could not be written to the target
};

struct ConversionResult {
    ConversionOutcome outcome = ConversionOutcome::Undecodable;
    ImageSize size;      // pixels, when converted
    std::string message; // why not, for a log
};

class MagickImageConverter final : public StampImageConverter {
public:
    MagickImageConverter();

    ConversionResult Convert(const std::filesystem::path &source, const std::filesystem::path &target);

    std::optional<ImageSize> ConvertStampImage(const std::filesystem::path &source,
                                               const std::filesystem::path &target) override;
    std::string LastFailure() const override { return lastFailure_; }

private:
    std::string lastFailure_;
};

} // namespace app
