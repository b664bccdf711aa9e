/*
 * Turns a stamp's position into page coordinates: PositionCodes gives the codes, RotatedBoxSize
 * the extent of the turned box, PlaceBox its corner and centre counted from the top, and
 * FrameOrigin flips the centre into PDF space. The page's rotation enters through the codes and
 * the offsets, so Anchor works on the unrotated page.
 */
#include "compose/placement.h"

#include "compose/drawing.h"
#include "writer/page_canvas.h"
#include "writer/writer.h"

#include <cmath>
#include <iterator>

namespace compose {

namespace {

// The codes are negative and run downward, so kTopLeft (-1) is the upper bound; kCenter (-9) lies
// just outside.
bool IsEdgeCode(int value)
{
    return value <= kTopLeft && value >= kCenterLeft;
}

bool IsCode(int value)
{
    return value <= kTopLeft && value >= kCenter;
}

// A 100 × 20 box at the bottom right of a 612 × 792 page gets the corner (511, 771) and the centre
// (561, 781). Halves are cut to whole points separately for corner and centre: on a page 100 wide
// a centred box of 51 has x 24 but cx 50.
PlacedBox Anchor(const PageBox &page, BoxSize box, int code)
{
    const int m = kPlacementMargin;
    const int W = page.width;
    const int H = page.height;
    const int w = box.width;
    const int h = box.height;
    switch (code) {
    case kTopLeft:
        return {m, m, m + w / 2, m + h / 2};
    case kTopCenter:
        return {(W - w) / 2, m, W / 2, m + h / 2};
    case kTopRight:
        return {W - w - m, m, W - w / 2 - m, m + h / 2};
    case kCenterRight:
        return {W - w - m, (H - h) / 2, W - (m + w / 2), H / 2};
    case kBottomRight:
        return {W - w - m, H - h - m, W - (m + w / 2), H - h / 2 - m};
    case kBottomCenter:
        return {(W - w) / 2, H - h - m, W / 2, H - (m + h / 2)};
    case kBottomLeft:
        return {m, H - h - m, m + w / 2, H - (m + h / 2)};
    case kCenterLeft:
        return {m, (H - h) / 2, m + w / 2, H / 2};
    default: // kCenter
        return {(W - w) / 2, (H - h) / 2, W / 2, H / 2};
    }
}

} // namespace

PageBox PageBoxOf(const writer::Writer *writer)
{
    if (!writer::IsValid(writer))
        return {};
    const auto &page = writer::OpenPage(writer);
    return {page.llx, page.lly, page.width, page.height, page.rotation};
}

BoxSize RotatedBoxSize(int width, int height, int angle)
{
    if (angle == 0)
        return {width, height};
    int reduced = angle % 360;
    if (reduced < 0)
        reduced += 360;
    // The absolute cosine and sine give the bounding box: 100 × 50 at 45 degrees becomes 106 ×
    // 106.
    const float phi = static_cast<float>(reduced) * 0.017453292f;
    const float c = std::fabs(std::cos(phi));
    const float s = std::fabs(std::sin(phi));
    const auto w = static_cast<float>(width);
    const auto h = static_cast<float>(height);
    return {static_cast<int>(w * c + h * s), static_cast<int>(h * c + w * s)};
}

int RotatePositionCode(int code, int pageRotation)
{
    if (!IsEdgeCode(code))
        return code;
    // The eight edge codes form a ring, two steps per quarter turn.
    switch (pageRotation) {
    case 90:
        // Top left (-1) becomes 1 and wraps to -7, bottom left: the page corner that is shown at
        // the top left after a clockwise quarter turn.
        code += 2;
        return code >= 0 ? code - 8 : code;
    case 180:
        code -= 4;
        return code < kCenterLeft ? code + 8 : code;
    case 270:
        code -= 2;
        return code < kCenterLeft ? code + 8 : code;
    default:
        return code;
    }
}

std::pair<int, int> PositionCodes(const stamps::Position &position)
{
    if (const auto *distance = std::get_if<stamps::Distance>(&position))
        return {distance->x, distance->y};
    static constexpr PositionCode kCodes[] = {
        kTopLeft, kTopCenter, kTopRight, kCenterLeft, kCenter, kCenterRight, kBottomLeft, kBottomCenter, kBottomRight,
    };
    // The anchor's number is the index, so kCodes has to follow the numbering of stamps::Anchor. A
    // number beyond the table gives the top left.
    const auto anchor = static_cast<std::size_t>(std::get<stamps::Anchor>(position));
    const PositionCode code = anchor < std::size(kCodes) ? kCodes[anchor] : kTopLeft;
    return {code, code};
}

PlacedBox PlaceBox(const PageBox &page, BoxSize turned, int positionX, int positionY)
{
    if (positionX != kCenter && positionY != kCenter) {
        positionX = RotatePositionCode(positionX, page.rotation);
        positionY = RotatePositionCode(positionY, page.rotation);
    }
    if (positionX == positionY && IsCode(positionX))
        return Anchor(page, turned, positionX);
    if (positionX >= 0 && positionY >= 0)
        return {positionX, positionY, positionX + turned.width / 2, positionY + turned.height / 2};
    return {positionX, positionY, kPlacementMargin + turned.width / 2, kPlacementMargin + turned.height / 2};
}

PlacedBox PlaceBox(const writer::Writer *writer, BoxSize turned, int positionX, int positionY)
{
    return PlaceBox(PageBoxOf(writer), turned, positionX, positionY);
}

PageOffsets AdjustOffsets(int pageRotation, int offsetX, int offsetY)
{
    // At 90 the page's right edge is shown at the bottom, so down is +x and right is +y: offsets
    // (10, 5) become (5, 10). Unrotated, they become (10, -5).
    switch (pageRotation) {
    case 90:
        return {offsetY, offsetX};
    case 180:
        return {-offsetX, offsetY};
    case 270:
        return {-offsetY, -offsetX};
    default:
        return {offsetX, -offsetY};
    }
}

PageOffsets AdjustOffsets(const writer::Writer *writer, int offsetX, int offsetY)
{
    return AdjustOffsets(PageBoxOf(writer).rotation, offsetX, offsetY);
}

PagePoint FrameOrigin(const PageBox &page, const PlacedBox &box, PageOffsets offsets)
{
    // cy counts from the top: 781 on a page 792 high lies 11 above the lower edge.
    return {page.llx + box.cx + offsets.dx, page.lly + page.height - box.cy + offsets.dy};
}

void EnterStampFrame(writer::Writer *writer, const PlacedBox &box, PageOffsets offsets, int angle)
{
    if (!writer::IsValid(writer))
        return;
    const PagePoint origin = FrameOrigin(PageBoxOf(writer), box, offsets);
    // Moving first makes the rotation turn about the box centre instead of the page's origin.
    Translate(writer, origin.x, origin.y);
    Rotate(writer, angle);
}

} // namespace compose
