// Vector pictures drawn for the stamp editor's preview, as the run will stamp them: an SVG or
// EMF picture as librsvg draws it, a PDF page as poppler draws it, on a transparent ground.
#pragma once

#include <filesystem>
#include <optional>
#include <vector>

namespace app {

// Straight (not premultiplied) RGBA rows from the top, one pixel a point unless the picture
// had to be drawn smaller.
struct PreviewPicture {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgba;
    int ownWidth = 0;  // the picture's own size, in points
    int ownHeight = 0;
};

// The picture of an SVG, EMF or PDF file (its page `page`), at most `largestSide` pixels a
// side; nothing for other files or when it cannot be drawn.
std::optional<PreviewPicture> RenderVectorPreview(const std::filesystem::path &file, int page, int largestSide);

} // namespace app
