// Support for the picture and line stamp file tests: pictures of four coloured quadrants made
// with ImageMagick, documents stamped through the Stamper, and pages rendered by pdftoppm.
#pragma once

#include "stamper/stamper.h"
#include "tests/support/pdf_checks.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace stamp_pictures {

using testing_support::Rgb;

// The quadrants of the pictures: top left, top right, bottom left, bottom right.
inline constexpr Rgb kRed{255, 0, 0};
inline constexpr Rgb kLime{0, 255, 0};
inline constexpr Rgb kBlue{0, 0, 255};
inline constexpr Rgb kYellow{255, 255, 0};

// Writes a picture of width × height pixels in four quadrants with convert. `options` come
// before the output name (e.g. "-colorspace", "CMYK"); `format` is put before the file
// name (e.g. "PNG24:").
bool MakeQuadrants(const std::filesystem::path &file, int width, int height,
                   const std::vector<std::string> &options = {}, const std::string &format = "");

// A rendered page as displayed: x from the left, y from the top.
struct Rendering {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;
    Rgb At(int x, int y) const;
};
std::optional<Rendering> Render(const std::filesystem::path &pdf, int page, int dpi = 72);

// Every component within `tolerance`.
bool Near(Rgb a, Rgb b, int tolerance);
std::string Show(Rgb c);

// Opens the file, selects every page, lets `fill` add the stamps and writes the result:
// 1 on success, what OpenDocument or CloseDocument answered otherwise.
int StampAllPages(const std::filesystem::path &file, const std::function<void(engine::StampJob &)> &fill);

// The record points into `source`, which must outlive it (until the job has copied it).
engine::ImageStampParams PictureStamp(const std::filesystem::path &source, int position);
engine::ImageStampParams PictureStamp(std::filesystem::path &&source, int position) = delete;
engine::LineStampParams LineStamp(int position, int width, int color = 0x0000FF);

// The image XObjects pdfimages lists for each page: (page, object number) rows.
struct ListedImage {
    int page = 0;
    int object = 0;
    int width = 0, height = 0;
};
std::vector<ListedImage> ListImages(const std::filesystem::path &pdf);

} // namespace stamp_pictures
