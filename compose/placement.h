// Where a stamp goes on its page. Every stamp kind measures an upright box; the box
// is turned by the stamp's rotation plus the page's /Rotate, anchored at one of nine
// positions (or at explicit distances from the top left corner), moved by the
// offsets, and drawn either in place or in a frame moved to the box centre and
// rotated.
//
// Positions are whole points measured from the left edge (x) and the top edge (y) of
// the page box, y growing downward; the content stream uses PDF user space (y up).
#pragma once

#include "compose/position_code.h"
#include "stamps/stamp.h"

#include <utility>

namespace writer {
struct Writer;
}

namespace compose {

// Distance every anchor keeps from the edges it touches.
constexpr int kPlacementMargin = 1;

// The position codes (x, y) of a stamp's position: an anchor's code in both directions, or
// the distances from the left and top edges.
std::pair<int, int> PositionCodes(const stamps::Position &position);

// The page being stamped: its crop (or media) box truncated to whole points, and /Rotate.
struct PageBox {
    int llx = 0;
    int lly = 0;
    int width = 0;  // unrotated
    int height = 0; // unrotated
    int rotation = 0;
};

struct BoxSize {
    int width = 0;
    int height = 0;
};

// Top-down distances of the placed box's top left corner (x, y) and of its centre.
struct PlacedBox {
    int x = 0;
    int y = 0;
    int cx = 0;
    int cy = 0;
};

// The stamp's offsets in page-space directions (x right, y up, unrotated page).
struct PageOffsets {
    int dx = 0;
    int dy = 0;
};

// A point in page space.
struct PagePoint {
    int x = 0;
    int y = 0;
};

// The page box and rotation of the page the writer is stamping.
PageBox PageBoxOf(const writer::Writer *writer);

// The size of a w × h box turned by `angle` degrees, truncated to whole points
// (computed in single precision). Multiples of 90 keep or exchange the sides.
BoxSize RotatedBoxSize(int width, int height, int angle);

// The code that names the same corner or edge of the displayed page on a page with
// /Rotate 90, 180 or 270. The centre and explicit distances do not move.
int RotatePositionCode(int code, int pageRotation);

// Anchors a turned box on the page. Both fields the same code: the anchor of that
// code; both 0 or more: explicit distances; any other mix keeps the field values as
// the corner with the centre at the margin.
PlacedBox PlaceBox(const PageBox &page, BoxSize turned, int positionX, int positionY);
PlacedBox PlaceBox(const writer::Writer *writer, BoxSize turned, int positionX, int positionY);

// The offsets (right and down as the page is displayed) in page-space directions.
PageOffsets AdjustOffsets(int pageRotation, int offsetX, int offsetY);
PageOffsets AdjustOffsets(const writer::Writer *writer, int offsetX, int offsetY);

// The box centre in page space: the origin of the stamp frame.
PagePoint FrameOrigin(const PageBox &page, const PlacedBox &box, PageOffsets offsets);

// Moves the coordinate frame to the box centre and rotates it by `angle` degrees
// (after the stamp's save). The stamp then draws its upright box centred on the origin.
void EnterStampFrame(writer::Writer *writer, const PlacedBox &box, PageOffsets offsets, int angle);

} // namespace compose
