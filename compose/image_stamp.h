// Image stamps: a picture file drawn at its own pixel size or a given size, placed
// and rotated like every stamp, with a link over it when the stamp has an action.
#pragma once

#include "compose/placement.h"
#include "stamps/stamp.h"

#include <array>
#include <cstddef>
#include <string_view>

namespace writer {
struct Writer;
}

namespace compose {

struct DocumentResources;

// Pictures of this many pixels in either direction are not drawn.
constexpr int kLargestImageSide = 14400;
// How many leading bytes of the file decide its kind.
constexpr std::size_t kImageSignatureBytes = 10;

enum class ImageKind { None, Tiff, Jpeg, Gif, Png, Pdf };

// The kind from the file's first bytes: "II"/"MM" TIFF, FF D8 JPEG, "GIF", 89 "PNG",
// "%PDF" a PDF file whose page is drawn as a form (a vector picture).
ImageKind ImageKindOf(std::string_view firstBytes);
// The loader type for a kind ("tiff", "jpeg", "gif", "png"); empty for None and Pdf.
std::string_view LoaderType(ImageKind kind);

// The drawn size in whole points and the scale factors from pixels to points.
struct DrawnSize {
    int width = 0;
    int height = 0;
    float sx = 1;
    float sy = 1;
};

// A nonzero width or height is taken as it is (scaled from the pixel size); a
// percentage applies only in a direction whose scale is still exactly 1.
DrawnSize DrawnImageSize(float pixelWidth, float pixelHeight, const stamps::PictureStamp &stamp);

// Where the image goes on a page.
struct ImagePlacement {
    int angle = 0;               // the stamp's rotation plus the page's
    BoxSize box;                 // the placed (turned) box
    PlacedBox placed;
    PageOffsets offsets;
    std::array<double, 4> link{}; // left, bottom, right, top in page space
    // The image's lower left corner in the scaled frame (page space or the stamp
    // frame, divided by the scale factors).
    double x = 0;
    double y = 0;
};

ImagePlacement PlaceImageStamp(const PageBox &page, const DrawnSize &size, const stamps::PictureStamp &stamp);

// Draws the stamp on the page open in the writer: true drawn, false skipped (the file is
// missing, too short, of no known kind, cannot be loaded, or too large). Within one
// document a picture already written for the same file and options is drawn again
// from the same image object. A PDF file's page is drawn as a form, its size in points
// taken as the picture's size in pixels.
bool DrawImageStamp(writer::Writer *writer, DocumentResources &resources, const stamps::PictureStamp &stamp);

} // namespace compose
