// Picture files of image stamps are decoded by the application and handed to the engine as JPEG
// files. The run takes the decoder through this interface; the real one (reading jpg, png, gif,
// tif, bmp and the other formats) is a separate piece.
#pragma once

#include "app/core/stamp_filling.h"

#include <filesystem>
#include <optional>
#include <string>

namespace app {

class StampImageConverter {
public:
    virtual ~StampImageConverter() = default;

    // Decodes the picture file source and writes it as a 24-bit JPEG (quality 85) into target,
    // an empty file that the run has just created for it. Answers the picture's size in pixels,
    // or nullopt when it could not be decoded (then the stamp is left out of the document).
    virtual std::optional<ImageSize> ConvertStampImage(const std::filesystem::path &source,
                                                       const std::filesystem::path &target) = 0;
    // Why the last ConvertStampImage refused the picture ("is too large: ..."), completing "the
    // picture '<file>' "; empty when it simply could not be decoded.
    virtual std::string LastFailure() const { return {}; }
};

// Decodes nothing: every image stamp is left out, the other stamps are still applied.
class NoPictureDecoder final : public StampImageConverter {
public:
    std::optional<ImageSize> ConvertStampImage(const std::filesystem::path &,
                                               const std::filesystem::path &) override
    {
        return std::nullopt;
    }
};

} // namespace app
