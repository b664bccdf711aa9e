// Line stamps: one straight line whose length is a percentage of the displayed
// page's width or height, placed and rotated like every stamp.
#pragma once

#include "compose/placement.h"
#include "stamps/stamp.h"

namespace writer {
struct Writer;
}

namespace compose {

struct DocumentResources;

// The page as it is displayed: width and height exchanged for /Rotate 90 and 270.
BoxSize DisplayedSize(const PageBox &page);

// Length in whole points: the percentage (above 0) of the displayed page's width or height,
// else the displayed width.
int LineLength(const PageBox &page, stamps::LineAlong along, int percent);

// Where the line's path runs. Unturned lines run in page space along the bottom edge
// of the placed L × w box; turned ones in the stamp frame (moved to the box centre
// and rotated by `angle`) through the box's middle.
struct LinePath {
    int length = 0;
    int angle = 0;         // the stamp's rotation plus the page's
    bool framed = false;   // angle != 0
    PagePoint frameOrigin; // when framed
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// The path on a page of rotation 0, 180 or any value other than 90 and 270. On pages
// turned by a quarter the line is laid out on the displayed page instead (see
// DrawLineStamp), which this function is given as an upright page.
LinePath LinePathOn(const PageBox &page, const stamps::LineStamp &stamp);

// The transformation from the displayed page of a /Rotate 90 or 270 page (origin at
// its lower left corner) to the page's own space; the identity for other pages.
struct Matrix {
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
};
Matrix DisplayToPage(const PageBox &page);
// The displayed page of a quarter-turned page as an upright page box at the origin.
PageBox DisplayedPage(const PageBox &page);

// Draws the line on the page open in the writer; always true for a valid writer.
bool DrawLineStamp(writer::Writer *writer, DocumentResources &resources, const stamps::LineStamp &stamp);

} // namespace compose
