/*
 * Draws a picture file, or a page of a PDF file, as a stamp on the open page. The first bytes of
 * the file decide the route: a PDF page becomes a form, other kinds go through the image loader,
 * and both end in DrawPlacedPicture. There the drawn size and scale are worked out first, then the
 * position, because placing needs the final box. Sizes and boxes are in whole points, while the
 * position handed to the drawing call is divided by the scale, since the scale is already in force
 * when the picture is drawn.
 */
#include "compose/image_stamp.h"

#include "compose/document_resources.h"
#include "compose/drawing.h"
#include "compose/place_image.h"
#include "compose/text_stamp.h"
#include "images/form_picture.h"
#include "images/image_table.h"
#include "writer/content_stream.h"
#include "writer/resources.h"
#include "writer/writer.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace compose {

namespace {

// Keeps a percentage of an absurd size from leaving the range of an int.
constexpr double kLargestDrawnSide = 1 << 24;

// Cuts towards zero, so 99.9 becomes 99. The clamp has to come before the cast, because converting
// a double outside the range of int is undefined.
int WholePoints(double length)
{
    return static_cast<int>(std::trunc(std::clamp(length, -kLargestDrawnSide, kLargestDrawnSide)));
}

} // namespace

// No two of these prefixes can match the same bytes, so the order of the tests does not matter.
// "II" and "MM" are the two byte orders of TIFF.
ImageKind ImageKindOf(std::string_view bytes)
{
    if (bytes.starts_with("II") || bytes.starts_with("MM"))
        return ImageKind::Tiff;
    if (bytes.starts_with("\xFF\xD8"))
        return ImageKind::Jpeg;
    if (bytes.starts_with("GIF"))
        return ImageKind::Gif;
    if (bytes.starts_with("\x89PNG"))
        return ImageKind::Png;
    if (bytes.starts_with("%PDF-"))
        return ImageKind::Pdf;
    return ImageKind::None;
}

std::string_view LoaderType(ImageKind kind)
{
    switch (kind) {
    case ImageKind::Tiff:
        return "tiff";
    case ImageKind::Jpeg:
        return "jpeg";
    case ImageKind::Gif:
        return "gif";
    case ImageKind::Png:
        return "png";
    case ImageKind::None:
    case ImageKind::Pdf:
        break;
    }
    return {};
}

// The pixel sizes must not be 0, as they are divisors; the callers in this file check for at least
// 1. Each direction is handled alone, so the proportions are not kept: a 200 x 100 picture with
// width 100 and no height gets sx 0.5 and stays 100 high.
DrawnSize DrawnImageSize(float pixelWidth, float pixelHeight, const stamps::PictureStamp &stamp)
{
    DrawnSize size;
    if (stamp.width != 0) {
        size.width = stamp.width;
        size.sx = static_cast<float>(size.width) / pixelWidth;
    } else {
        size.width = WholePoints(pixelWidth);
    }
    if (stamp.height != 0) {
        size.height = stamp.height;
        size.sy = static_cast<float>(size.height) / pixelHeight;
    } else {
        size.height = WholePoints(pixelHeight);
    }
    // A given width equal to the pixel width also leaves the scale at 1, so the percentage still
    // applies then. 25 percent of 99 gives a box 24 wide, while the scale stays exactly 0.25.
    if (stamp.widthPercent > 0 && size.sx == 1.0f) {
        size.sx = static_cast<float>(stamp.widthPercent * 0.01);
        size.width = WholePoints(stamp.widthPercent * 0.01 * size.width);
    }
    if (stamp.heightPercent > 0 && size.sy == 1.0f) {
        size.sy = static_cast<float>(stamp.heightPercent * 0.01);
        size.height = WholePoints(stamp.heightPercent * 0.01 * size.height);
    }
    return size;
}

ImagePlacement PlaceImageStamp(const PageBox &page, const DrawnSize &size, const stamps::PictureStamp &stamp)
{
    ImagePlacement p;
    // An explicit 0 is taken as 1, so that the picture keeps off the edge.
    auto [positionX, positionY] = PositionCodes(stamp.placement.position);
    positionX = positionX == 0 ? 1 : positionX;
    positionY = positionY == 0 ? 1 : positionY;
    // The sum is not reduced to one turn: 270 and 90 make 360, which takes the turned branch
    // below.
    p.angle = stamp.placement.rotation + page.rotation;
    p.box = p.angle != 0 ? RotatedBoxSize(size.width, size.height, p.angle) : BoxSize{size.width, size.height};
    p.placed = PlaceBox(page, p.box, positionX, positionY);
    p.offsets = AdjustOffsets(page.rotation, stamp.placement.offsetX, stamp.placement.offsetY);

    const float sx = size.sx;
    const float sy = size.sy;
    if (p.angle == 0) {
        const double x = static_cast<double>(page.llx) + p.placed.x + p.offsets.dx;
        // placed.y counts down from the top of the page, while PDF space counts up. With lly 0,
        // page height 800, picture height 100, placed.y 20 and no offset, the bottom edge is at
        // 680 and the top at 780.
        const double bottom = static_cast<double>(page.lly) + page.height + p.offsets.dy - size.height - p.placed.y;
        p.link = {x, bottom, x + size.width, bottom + size.height};
        // Three terms, each divided by the scale.
        const auto llx = static_cast<float>(page.llx), lly = static_cast<float>(page.lly);
        const auto placedX = static_cast<float>(p.placed.x), placedY = static_cast<float>(p.placed.y);
        const auto dx = static_cast<float>(p.offsets.dx), dy = static_cast<float>(p.offsets.dy);
        // Divided because the scale is set before the picture is drawn: for 100 points at a scale
        // of 0.5 the coordinate is 200, which the matrix brings back to 100. The link above stays
        // undivided, in page space.
        p.x = llx / sx + placedX / sx + dx / sx;
        p.y = (static_cast<float>(page.height) - static_cast<float>(size.height) - placedY) / sy + lly / sy + dy / sy;
    } else {
        const PagePoint origin = FrameOrigin(page, p.placed, p.offsets);
        // The link is the upright box around the turned picture, centred on the frame origin.
        // Halves are whole points: a width of 101 reaches 50 to each side.
        const int halfWidth = p.box.width / 2, halfHeight = p.box.height / 2;
        p.link = {static_cast<double>(origin.x) - halfWidth, static_cast<double>(origin.y) - halfHeight,
                  static_cast<double>(origin.x) + halfWidth, static_cast<double>(origin.y) + halfHeight};
        // Centred on the frame origin.
        p.x = static_cast<float>(-(size.width / 2)) / sx;
        p.y = static_cast<float>(-(size.height / 2)) / sy;
    }
    return p;
}

namespace {

// Sizes and places a picture of width x height units (pixels, or a form's points) as the stamp
// asks and draws it with draw(x, y) in a stream of its own, with the stamp's opacity, rotation,
// link and layer.
template <typename Draw>
void DrawPlacedPicture(writer::Writer *w, OpacityStates &opacities, const stamps::PictureStamp &stamp, float width,
                       float height, Draw draw)
{
    const DrawnSize size = DrawnImageSize(width, height, stamp);
    const ImagePlacement placement = PlaceImageStamp(PageBoxOf(w), size, stamp);
    const int opacity = opacities.StateFor(w, stamp.opacity);
    // Remembered before anything is drawn, so that SetStreamLayer can be told below where the
    // stamp's content begins.
    const int firstStream = writer::CurrentStreamIndex(w);
    SaveState(w);
    UseOpacity(w, opacities, opacity);
    // The frame must be entered before scaling. The picture is then scaled along its own axes and
    // turned afterwards; the other way round, unequal factors would skew it.
    if (placement.angle != 0)
        EnterStampFrame(w, placement.placed, placement.offsets, placement.angle);
    Scale(w, size.sx, size.sy);
    AddStampLink(w, stamp.link, placement.link);
    draw(placement.x, placement.y);
    RestoreState(w);
    // Ends the stamp's stream before its layer is set, so that later drawing goes into another
    // stream.
    writer::NextContentStream(w);
    writer::SetStreamLayer(w, firstStream, stamp.placement.layer == stamps::Layer::Underlay);
}

// Scale, rotation and placement as for a picture whose pixels are the form's points.
bool DrawFormStamp(writer::Writer *w, DocumentResources &resources, const stamps::PictureStamp &stamp)
{
    const auto form = images::OpenFormPicture(w, resources.images, stamp.file, stamp.page);
    if (!form)
        return false;
    const auto width = static_cast<float>(form->width), height = static_cast<float>(form->height);
    // Written as a negated test so that a NaN size is refused too. Both sides must be at least 1
    // and below the limit before DrawnImageSize divides by them.
    if (!(width >= 1 && height >= 1) || width >= kLargestImageSide || height >= kLargestImageSide)
        return false;
    DrawPlacedPicture(w, resources.opacities, stamp, width, height,
                      [&](float x, float y) { DrawForm(w, form->xobjectIndex, x, y); });
    return true;
}

} // namespace

bool DrawImageStamp(writer::Writer *w, DocumentResources &resources, const stamps::PictureStamp &stamp)
{
    if (!writer::IsValid(w) || stamp.file.empty())
        return false;
    const std::string &path = stamp.file;
    const std::string bytes = images::FileSignature(w, resources.images, path, kImageSignatureBytes);
    // A file shorter than the signature length is skipped, even if the bytes it has would name a
    // kind.
    if (bytes.size() < kImageSignatureBytes)
        return false;
    const ImageKind kind = ImageKindOf(bytes);
    if (kind == ImageKind::None)
        return false;

    if (kind == ImageKind::Pdf)
        return DrawFormStamp(w, resources, stamp);

    // The same file with the same options is written once per document and drawn
    // from that one object on every page.
    const bool tiff = kind == ImageKind::Tiff;
    // Only TIFF passes the stamp's page number on; for the other kinds the option is left empty,
    // so the page setting has no effect on them.
    const int image = images::OpenImageOnce(w, resources.images, LoaderType(kind), path, tiff ? "page" : "",
                                            tiff ? stamp.page : 0);
    if (image < 0)
        return false;
    const float pixelWidth = images::ImageWidth(resources.images, image);
    const float pixelHeight = images::ImageHeight(resources.images, image);
    if (!(pixelWidth >= 1 && pixelHeight >= 1) || pixelWidth >= kLargestImageSide || pixelHeight >= kLargestImageSide) {
        // An opened image is closed on this way out as well as after drawing.
        images::CloseImage(resources.images, image);
        return false;
    }

    DrawPlacedPicture(w, resources.opacities, stamp, pixelWidth, pixelHeight,
                      [&](float x, float y) { PlaceImage(w, resources.images, image, x, y, 1); });
    // Closed only after drawing, because the drawing call above still uses the image's index.
    images::CloseImage(resources.images, image);
    return true;
}

} // namespace compose
