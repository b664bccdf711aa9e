// What independent readers make of each page of a file: its boxes and rotation as poppler
// (pdfinfo) and MuPDF (mutool) report them, its text as MuPDF extracts it, and its pixels as
// poppler, MuPDF and Ghostscript render them.
#pragma once

#include "tests/support/pdf_checks.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

// Per page (index 0 is page 1): the media, crop, bleed, trim and art boxes and the rotation
// that pdfinfo -box reports, as one line of text. Empty when pdfinfo fails.
std::vector<std::string> PopplerPageGeometry(const std::filesystem::path &file, int pages);

// Per page: the bounds and the page transform MuPDF lays the page out with (they follow from
// its media box, crop box and rotation), as one line of text. Empty when mutool fails.
std::vector<std::string> MupdfPageGeometry(const std::filesystem::path &file);

// Per page: the text MuPDF extracts (mutool draw -F txt).
std::vector<std::string> MupdfPageTexts(const std::filesystem::path &file);

enum class Rasterizer { Poppler, Mupdf, Ghostscript };
const char *RasterizerName(Rasterizer rasterizer);

// A page rendered at `dpi` (poppler and Ghostscript: the crop box, as MuPDF does), as
// displayed: x from the left, y from the top.
struct Raster {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;
    Rgb At(int x, int y) const;
};
std::optional<Raster> RenderPage(const std::filesystem::path &file, int page, int dpi, Rasterizer rasterizer);
// Every page of the file, one call of the renderer; empty when it fails.
std::vector<Raster> RenderPages(const std::filesystem::path &file, int dpi, Rasterizer rasterizer,
                                const std::string &userPassword = "");

// Where a raster shows red ink (the colour stamps in the tests are drawn in): its bounds.
struct InkBox {
    bool found = false;
    int xMin = 1 << 30, xMax = -1, yMin = 1 << 30, yMax = -1;
};
InkBox RedInk(const Raster &raster);

} // namespace testing_support
