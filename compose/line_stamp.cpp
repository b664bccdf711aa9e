#include "compose/line_stamp.h"

#include "compose/document_resources.h"
#include "compose/drawing.h"
#include "writer/content_stream.h"
#include "writer/resources.h"
#include "writer/writer.h"

#include <algorithm>
#include <cmath>

namespace compose {

namespace {

// Far beyond any page (PDF pages end at 14400 points), and small enough that the
// placement's integer sums cannot overflow.
constexpr double kLongestLine = 1 << 24;

int WholePoints(double length)
{
    return static_cast<int>(std::trunc(std::clamp(length, -kLongestLine, kLongestLine)));
}

bool TurnedByAQuarter(const PageBox &page) { return page.rotation == 90 || page.rotation == 270; }

float Component(std::uint8_t value) { return static_cast<float>(value) / 255.0f; }

} // namespace

BoxSize DisplayedSize(const PageBox &page)
{
    if (TurnedByAQuarter(page))
        return {page.height, page.width};
    return {page.width, page.height};
}

int LineLength(const PageBox &page, stamps::LineAlong along, int percent)
{
    const BoxSize displayed = DisplayedSize(page);
    if (percent <= 0)
        return displayed.width;
    const int side = along == stamps::LineAlong::PageHeight ? displayed.height : displayed.width;
    return WholePoints(percent * 0.01 * side);
}

LinePath LinePathOn(const PageBox &page, const stamps::LineStamp &stamp)
{
    LinePath path;
    path.length = LineLength(page, stamp.along, stamp.percent);
    path.angle = stamp.placement.rotation + page.rotation;
    const int width = stamp.width;
    // The unturned L × w box is placed, also for a turned line; a position of 0 stays 0.
    const auto [positionX, positionY] = PositionCodes(stamp.placement.position);
    const PlacedBox placed = PlaceBox(page, BoxSize{path.length, width}, positionX, positionY);
    const PageOffsets offsets = AdjustOffsets(page.rotation, stamp.placement.offsetX, stamp.placement.offsetY);
    if (path.angle == 0) {
        // Along the bottom edge of the box: the stroke covers w/2 above and below it.
        path.x0 = static_cast<double>(page.llx) + placed.x + offsets.dx;
        path.y0 = static_cast<double>(page.lly) + page.height - width - placed.y + offsets.dy;
    } else {
        // Through the frame origin, along the box's middle.
        path.framed = true;
        path.frameOrigin = FrameOrigin(page, placed, offsets);
        path.x0 = static_cast<double>(placed.x) - placed.cx;
        path.y0 = static_cast<double>(placed.y) + width / 2 - placed.cy;
    }
    path.x1 = path.x0 + path.length;
    path.y1 = path.y0;
    return path;
}

Matrix DisplayToPage(const PageBox &page)
{
    // /Rotate turns the page clockwise for display.
    if (page.rotation == 90)
        return {0, 1, -1, 0, static_cast<double>(page.llx) + page.width, static_cast<double>(page.lly)};
    if (page.rotation == 270)
        return {0, -1, 1, 0, static_cast<double>(page.llx), static_cast<double>(page.lly) + page.height};
    return {};
}

PageBox DisplayedPage(const PageBox &page)
{
    const BoxSize displayed = DisplayedSize(page);
    return {0, 0, displayed.width, displayed.height, 0};
}

bool DrawLineStamp(writer::Writer *w, DocumentResources &resources, const stamps::LineStamp &stamp)
{
    if (!writer::IsValid(w))
        return false;
    const PageBox page = PageBoxOf(w);
    // A page turned by a quarter gets the line its displayed page would get unturned:
    // placing the unturned box on the page itself would put the line beside the
    // position it names, half off the page.
    const bool quarter = TurnedByAQuarter(page);
    const LinePath path = LinePathOn(quarter ? DisplayedPage(page) : page, stamp);

    const int opacity = resources.opacities.StateFor(w, stamp.opacity);
    const int firstStream = writer::CurrentStreamIndex(w);
    SaveState(w);
    UseOpacity(w, resources.opacities, opacity);
    SetColor(w, ColorTarget::Stroke, Component(stamp.color.red), Component(stamp.color.green),
             Component(stamp.color.blue));
    SetLineWidth(w, stamp.width);
    if (quarter) {
        const Matrix m = DisplayToPage(page);
        Concat(w, m.a, m.b, m.c, m.d, m.e, m.f);
    }
    if (path.framed) {
        Translate(w, path.frameOrigin.x, path.frameOrigin.y);
        Rotate(w, path.angle);
    }
    MoveTo(w, path.x0, path.y0);
    LineTo(w, path.x1, path.y1);
    StrokePath(w);
    RestoreState(w);

    writer::NextContentStream(w);
    writer::SetStreamLayer(w, firstStream, stamp.placement.layer == stamps::Layer::Underlay);
    return true;
}

} // namespace compose
