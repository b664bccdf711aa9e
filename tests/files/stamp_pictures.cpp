/*
 * Support code that lets tests make a picture, stamp it into a PDF and look at the outcome through
 * other programs. MakeQuadrants calls ImageMagick for the source picture, and the two stamp
 * builders fill parameter records on top of the engine's defaults. StampAllPages applies them to a
 * file. Render then turns one page into raw RGB bytes that At, Near and Show read, while
 * ListImages asks pdfimages which image objects the pages use. The functions share no state, so
 * they meet only in the files on disk.
 */
#include "tests/files/stamp_pictures.h"

#include "tests/support/test_files.h"
#include "tests/support/stamping.h"

#include <cstdlib>
#include <sstream>

namespace stamp_pictures {

using testing_support::RunProgram;
using testing_support::TempDir;

bool MakeQuadrants(const std::filesystem::path &file, int width, int height, const std::vector<std::string> &options,
                   const std::string &format)
{
    // The right and bottom halves start at the truncated middle and take the odd pixel: at width 5
    // the left half is columns 0 to 1 and the right half 2 to 4. Rectangles include both corners,
    // hence the "- 1" on each end.
    const std::string right = std::to_string(width / 2), bottom = std::to_string(height / 2);
    const std::string w = std::to_string(width - 1), h = std::to_string(height - 1);
    // The canvas starts out yellow and only three rectangles are drawn, so the bottom right
    // quadrant is what stays uncovered.
    std::vector<std::string> argv = {"/usr/bin/convert", "-size", std::to_string(width) + "x" + std::to_string(height),
                                     "xc:#FFFF00", "-fill", "#FF0000", "-draw",
                                     "rectangle 0,0 " + std::to_string(width / 2 - 1) + "," +
                                         std::to_string(height / 2 - 1),
                                     "-fill", "#00FF00", "-draw", "rectangle " + right + ",0 " + w + "," +
                                         std::to_string(height / 2 - 1),
                                     "-fill", "#0000FF", "-draw",
                                     "rectangle 0," + bottom + " " + std::to_string(width / 2 - 1) + "," + h};
    // The options follow the drawing, so a colour space conversion acts on the finished quadrants
    // and not on the colours being drawn.
    argv.insert(argv.end(), options.begin(), options.end());
    argv.push_back(format + file.string());
    return RunProgram(argv).exitCode == 0;
}

Rgb Rendering::At(int x, int y) const
{
    // A point off the page gives components of -1, which no stored byte can hold.
    if (x < 0 || y < 0 || x >= width || y >= height)
        return {-1, -1, -1};
    // Rows lie one after another from the top with three bytes a pixel: at width 10, point (2, 1)
    // starts at (1 * 10 + 2) * 3 = 36.
    const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 3;
    return {rgb[at], rgb[at + 1], rgb[at + 2]};
}

std::optional<Rendering> Render(const std::filesystem::path &pdf, int page, int dpi)
{
    TempDir dir;
    // With -singlefile pdftoppm adds no page number to the output name, so the result is found as
    // page.ppm.
    const auto result = RunProgram({"pdftoppm", "-r", std::to_string(dpi), "-f", std::to_string(page), "-l",
                                    std::to_string(page), "-singlefile", pdf.string(), (dir / "page").string()});
    if (result.exitCode != 0)
        return std::nullopt;
    const std::string ppm = testing_support::ReadFile(dir / "page.ppm");
    std::istringstream header(ppm);
    std::string magic;
    Rendering r;
    int maxValue = 0;
    header >> magic >> r.width >> r.height >> maxValue;
    // A maximum of 255 means one byte per component, which the size computed below depends on.
    if (magic != "P6" || !header || maxValue != 255 || r.width <= 0 || r.height <= 0)
        return std::nullopt;
    // The stream stops right behind the maximum value, and exactly one whitespace byte separates
    // it from the pixels. For "P6\n10 10\n255\n" the position is 12 and the pixels start at 13.
    // Skipping whitespace freely could swallow pixel bytes.
    const std::size_t start = static_cast<std::size_t>(header.tellg()) + 1;
    const std::size_t size = static_cast<std::size_t>(r.width) * static_cast<std::size_t>(r.height) * 3;
    // A truncated file is refused here, as the iterators below would otherwise run past its end.
    if (ppm.size() < start + size)
        return std::nullopt;
    r.rgb.assign(ppm.begin() + static_cast<std::ptrdiff_t>(start),
                 ppm.begin() + static_cast<std::ptrdiff_t>(start + size));
    return r;
}

bool Near(Rgb a, Rgb b, int tolerance)
{
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

std::string Show(Rgb c)
{
    return "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + ")";
}

int StampAllPages(const std::filesystem::path &file, const std::function<void(engine::StampJob &)> &fill)
{
    return testing_support::StampEveryPage(file, fill);
}

engine::ImageStampParams PictureStamp(const std::filesystem::path &source, int position)
{
    engine::ImageStampParams params;
    engine::InitImageStampParams(params);
    params.source = source.c_str();
    params.positionX = params.positionY = position;
    return params;
}

engine::LineStampParams LineStamp(int position, int width, int color)
{
    engine::LineStampParams params;
    engine::InitLineStampParams(params);
    params.positionX = params.positionY = position;
    params.lineWidth = width;
    params.color = color;
    return params;
}

std::vector<ListedImage> ListImages(const std::filesystem::path &pdf)
{
    std::vector<ListedImage> images;
    const auto result = RunProgram({"pdfimages", "-list", pdf.string()});
    std::istringstream lines(result.output);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        ListedImage image;
        std::string num, type, color, comp, bpc, enc, interp;
        // The heading and the dashed line under it fail at the first number. A row without a
        // number in the object column is left out too.
        if (!(fields >> image.page >> num >> type >> image.width >> image.height >> color >> comp >> bpc >> enc >>
              interp >> image.object))
            continue; // the heading
        // Soft masks have rows of their own with another type and are not counted as pictures.
        if (type == "image")
            images.push_back(image);
    }
    return images;
}

} // namespace stamp_pictures
