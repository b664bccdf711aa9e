// Picture files of image stamps are decoded by the application and handed to the engine as files
// it reads (JPEG, PNG, or a PDF file whose page it draws). The run takes the decoder through this
// interface; the real one (reading jpg, png, gif, tif, bmp, svg, emf, pdf and the other formats)
// is a separate piece.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace app {

// The pixel size of a decoded picture.
struct ImageSize {
    int width = 0;
    int height = 0;
};

// What a stamp asks of its picture.
struct PictureOptions {
    bool keepTransparency = true; // false: laid on white, as pictures always were
    int page = 1;                 // the page of a PDF file, from 1
};

// A converted picture: its size (pixels, or points for a vector picture) and the page of the
// converted file that the engine draws.
struct ConvertedPicture {
    ImageSize size;
    int page = 1;
};

class StampImageConverter {
public:
    virtual ~StampImageConverter() = default;

    // Converts the picture file source for the engine into target (see the converter), as the
    // stamp's options ask. By default the options are left aside and ConvertStampImage answers.
    virtual std::optional<ConvertedPicture> ConvertStampPicture(const std::filesystem::path &source,
                                                                const std::filesystem::path &target,
                                                                const PictureOptions &)
    {
        const auto size = ConvertStampImage(source, target);
        if (!size)
            return std::nullopt;
        return ConvertedPicture{*size, 1};
    }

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
