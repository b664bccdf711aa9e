// Stamp placement: turned box sizes, anchors and the /Rotate ring, offsets per page
// rotation, and the frame written for rotated stamps.
#include "compose/placement.h"
#include "writer/writer.h"
#include "writer/writer_state.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using compose::BoxSize;
using compose::PageBox;
using compose::PageOffsets;
using compose::PlacedBox;

// Checks the geometry of stamp placement, first step by step and then as a chain. The stamp's
// rotation and the page's are added up; RotatedBoxSize gives the upright box around the turned
// content, PlaceBox anchors it, AdjustOffsets turns screen offsets into page offsets, and
// EnterStampFrame writes the matrices. PlaceBox measures y down from the top of the page, while
// FrameOrigin and the operators use page space with y upwards. StampedPage supplies the writer
// from which some overloads read the page box.
const PageBox kA4{0, 0, 595, 842, 0};

PageBox Rotated(PageBox page, int rotation)
{
    page.rotation = rotation;
    return page;
}

// The sides are cut to whole numbers: 100 × 20 at 45 degrees gives 120 × 0.7071 = 84.85, so 84
// both ways.
TEST(ComposePlacement, RotatedBoxSize)
{
    const struct {
        int w, h, angle;
        // Quarter turns must swap the sides exactly. A sine or cosine slightly off 0 or 1 could
        // make truncation turn 100 into 99.
        BoxSize turned;
    } cases[] = {
        {100, 20, 0, {100, 20}},
        {100, 20, 45, {84, 84}},
        {100, 20, 90, {20, 100}},
        {100, 20, 180, {100, 20}},
        {100, 20, 270, {20, 100}},
        {100, 20, 360, {100, 20}},
        {100, 20, 450, {20, 100}},
        {100, 20, -90, {20, 100}},
        {100, 20, -30, {96, 67}},
        {100, 20, 330, {96, 67}},
        {200, 50, 30, {198, 143}},
        {595, 842, 90, {842, 595}},
        {612, 792, 270, {792, 612}},
        {14399, 1, 90, {1, 14399}},
        {0, 0, 45, {0, 0}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " at " + std::to_string(c.angle));
        const BoxSize turned = compose::RotatedBoxSize(c.w, c.h, c.angle);
        EXPECT_EQ(turned.width, c.turned.width);
        EXPECT_EQ(turned.height, c.turned.height);
    }
}

TEST(ComposePlacement, PositionCodesFollowThePageRotation)
{
    // Code in the record, then the code used for /Rotate 90, 180 and 270.
    const int ring[][4] = {
        {-1, -7, -5, -3}, {-2, -8, -6, -4}, {-3, -1, -7, -5}, {-4, -2, -8, -6},
        {-5, -3, -1, -7}, {-6, -4, -2, -8}, {-7, -5, -3, -1}, {-8, -6, -4, -2},
        {-9, -9, -9, -9}, {0, 0, 0, 0},     {37, 37, 37, 37},
    };
    // Codes -1 to -8 run clockwise from the top left, and a quarter turn shifts them by two
    // places: at 90, -3 becomes -1 and -1 wraps round to -7. The centre, 0 and positive distances
    // are outside the ring and stay unchanged.
    for (const auto &row : ring) {
        SCOPED_TRACE(row[0]);
        EXPECT_EQ(compose::RotatePositionCode(row[0], 0), row[0]);
        EXPECT_EQ(compose::RotatePositionCode(row[0], 90), row[1]);
        EXPECT_EQ(compose::RotatePositionCode(row[0], 180), row[2]);
        EXPECT_EQ(compose::RotatePositionCode(row[0], 270), row[3]);
        // Other /Rotate values place like 0.
        EXPECT_EQ(compose::RotatePositionCode(row[0], 45), row[0]);
        // A negative /Rotate is not converted, so -90 does not act as 270.
        EXPECT_EQ(compose::RotatePositionCode(row[0], -90), row[0]);
    }
}

// At the right edge x is 595 - 101 - 1 = 493, but cx is measured from that same edge, 595 - 1 - 50
// = 544, and not as 493 + 50.
TEST(ComposePlacement, PlaceBox)
{
    const BoxSize box{101, 21}; // odd sides: every half truncates
    const struct {
        const char *name;
        PageBox page;
        // A centred box takes half the difference of the widths. For the box 700 wide, (595 - 700)
        // / 2 truncates towards zero to -52.
        BoxSize box;
        int positionX, positionY;
        // Distances from the left and top edges. A code paired with a distance or with a different
        // code comes back as a raw value in x and y, with the centre of a top left box, 51 and 11.
        // At /Rotate 90 the pair -1, -3 is first moved to -7, -1, but a centre code in one field
        // leaves both as they were.
        PlacedBox placed;
    } cases[] = {
        {"top left", kA4, box, -1, -1, {1, 1, 51, 11}},
        {"top centre", kA4, box, -2, -2, {247, 1, 297, 11}},
        {"top right", kA4, box, -3, -3, {493, 1, 544, 11}},
        {"centre right", kA4, box, -4, -4, {493, 410, 544, 421}},
        {"bottom right", kA4, box, -5, -5, {493, 820, 544, 831}},
        {"bottom centre", kA4, box, -6, -6, {247, 820, 297, 831}},
        {"bottom left", kA4, box, -7, -7, {1, 820, 51, 831}},
        {"centre left", kA4, box, -8, -8, {1, 410, 51, 421}},
        {"centre", kA4, box, -9, -9, {247, 410, 297, 421}},
        {"top left of a page turned by 90 is its bottom left", Rotated(kA4, 90), box, -1, -1, {1, 820, 51, 831}},
        {"top left of a page turned by 180 is its bottom right", Rotated(kA4, 180), box, -1, -1, {493, 820, 544, 831}},
        {"top left of a page turned by 270 is its top right", Rotated(kA4, 270), box, -1, -1, {493, 1, 544, 11}},
        {"/Rotate 45 places like 0", Rotated(kA4, 45), box, -1, -1, {1, 1, 51, 11}},
        {"the centre stays the centre", Rotated(kA4, 90), box, -9, -9, {247, 410, 297, 421}},
        {"explicit distances", kA4, box, 30, 40, {30, 40, 80, 50}},
        {"explicit distances ignore /Rotate", Rotated(kA4, 90), box, 30, 40, {30, 40, 80, 50}},
        {"explicit zero", kA4, box, 0, 0, {0, 0, 50, 10}},
        {"a box wider than the page overhangs both edges", kA4, {700, 20}, -2, -2, {-52, 1, 297, 11}},
        {"a code and a distance", kA4, box, -1, 40, {-1, 40, 51, 11}},
        {"two different codes", kA4, box, -1, -3, {-1, -3, 51, 11}},
        {"two different codes after the ring", Rotated(kA4, 90), box, -1, -3, {-7, -1, 51, 11}},
        {"the centre in one field stops the ring", Rotated(kA4, 90), box, -9, -1, {-9, -1, 51, 11}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const PlacedBox placed = compose::PlaceBox(c.page, c.box, c.positionX, c.positionY);
        EXPECT_EQ(placed.x, c.placed.x);
        EXPECT_EQ(placed.y, c.placed.y);
        EXPECT_EQ(placed.cx, c.placed.cx);
        EXPECT_EQ(placed.cy, c.placed.cy);
    }
}

// At /Rotate 90 down on the screen is right on the page, so the 20 goes to dx, and right on the
// screen is up on the page, so the 5 goes to dy.
TEST(ComposePlacement, OffsetsFollowThePageRotation)
{
    // offsetX 5 (right on screen), offsetY 20 (down on screen).
    const struct {
        int rotation;
        PageOffsets offsets;
    } cases[] = {
        {0, {5, -20}}, {90, {20, 5}}, {180, {-5, 20}}, {270, {-20, -5}}, {45, {5, -20}}, {-90, {5, -20}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.rotation);
        const PageOffsets offsets = compose::AdjustOffsets(c.rotation, 5, 20);
        EXPECT_EQ(offsets.dx, c.offsets.dx);
        EXPECT_EQ(offsets.dy, c.offsets.dy);
    }
}

TEST(ComposePlacement, NegativeOffsetsMoveLeftAndUpOnEveryRotation)
{
    // offsetX -5 (left on screen), offsetY -20 (up on screen): the mirror of the table above.
    const struct {
        int rotation;
        PageOffsets offsets;
    } cases[] = {
        {0, {-5, 20}}, {90, {-20, -5}}, {180, {5, -20}}, {270, {20, 5}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.rotation);
        const PageOffsets offsets = compose::AdjustOffsets(c.rotation, -5, -20);
        EXPECT_EQ(offsets.dx, c.offsets.dx);
        EXPECT_EQ(offsets.dy, c.offsets.dy);
    }
    // A bottom-right box moved left by 10 and up by 5 keeps off the page's edges.
    const PlacedBox placed = compose::PlaceBox(kA4, {100, 20}, compose::kBottomRight, compose::kBottomRight);
    // The box centre is 831 from the top, which is 842 - 831 = 11 from the bottom; moving up by 5
    // gives 16.
    const compose::PagePoint origin = compose::FrameOrigin(kA4, placed, compose::AdjustOffsets(0, -10, -5));
    EXPECT_EQ(origin.x, 595 - 1 - 50 - 10);
    EXPECT_EQ(origin.y, 1 + 10 + 5);
}

TEST(ComposePlacement, FrameOriginIsTheBoxCentreInPageSpace)
{
    const PageBox page{10, 20, 595, 842, 0};
    // The corner and the offset are added to x, 10 + 51 + 3 = 64. The distance from the top is
    // flipped for y: 20 + 842 - 11 - 4 = 847.
    const compose::PagePoint origin = compose::FrameOrigin(page, {1, 1, 51, 11}, {3, -4});
    EXPECT_EQ(origin.x, 10 + 51 + 3);
    EXPECT_EQ(origin.y, 20 + 842 - 11 - 4);
}

// A writer stamping a page, its operators in a string.
struct StampedPage {
    std::string out;
    writer::Writer *w;

    // Sets the content state directly instead of opening a content stream, so out receives the
    // bare operators and Written() can be compared as a whole.
    explicit StampedPage(const PageBox &box)
    {
        w = writer::CreateWriter();
        writer::ResetWriter(w);
        w->file = writer::MakeMemoryHandle(&out);
        w->fileName = "memory";
        w->compressLevel = 0;
        w->page.llx = box.llx;
        w->page.lly = box.lly;
        w->page.width = box.width;
        w->page.height = box.height;
        w->page.rotation = box.rotation;
        w->page.graphics.contentState = writer::kContentPage;
    }
    ~StampedPage() { writer::DeleteWriter(w); }
    // A copy would delete the same writer twice, and that writer would still write to the first
    // object's string.
    StampedPage(const StampedPage &) = delete;
    StampedPage &operator=(const StampedPage &) = delete;

    std::string Written()
    {
        writer::Flush(w);
        return out;
    }
};

// In the first row the turned box is 20 × 100 and moves to the bottom left, so its centre is 1 +
// 10 = 11 and 1 + 50 = 51. In the last row the box is 84 × 84, with its centre at 595 - 1 - 42 -
// 10 = 542 and 1 + 42 + 5 = 48.
TEST(ComposePlacement, StampFrames)
{
    const struct {
        const char *name;
        PageBox page;
        BoxSize box;
        int position, rotation, offsetX, offsetY;
        const char *written;
    } cases[] = {
        // Anchored at the bottom left (code -7) and turned upright for the viewer.
        {"top left on a page turned by 90", Rotated(kA4, 90), {100, 20}, -1, 0, 0, 0,
         "1 0 0 1 11 51 cm 0 1 -1 0 0 0 cm "},
        {"45 degrees at the centre of a moved page box", {10, 20, 595, 842, 0}, {100, 20}, -9, 45, 0, 0,
         "1 0 0 1 307 441 cm 0.7071 0.7071 -0.7071 0.7071 0 0 cm "},
        {"offsets on a page turned by 180", Rotated(kA4, 180), {100, 20}, -9, 90, 5, 20,
         "1 0 0 1 292 441 cm 0 -1 1 0 0 0 cm "},
        {"negative offsets at the bottom right, turned by 45", kA4, {100, 20}, -5, 45, -10, -5,
         "1 0 0 1 542 48 cm 0.7071 0.7071 -0.7071 0.7071 0 0 cm "},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        StampedPage page(c.page);
        ASSERT_EQ(compose::PageBoxOf(page.w).rotation, c.page.rotation);
        const int angle = c.rotation + c.page.rotation;
        // Has to come before PlaceBox, which anchors the turned box; the unturned size would put
        // the centre in the wrong place.
        const BoxSize turned = compose::RotatedBoxSize(c.box.width, c.box.height, angle);
        const PlacedBox placed = compose::PlaceBox(page.w, turned, c.position, c.position);
        const PageOffsets offsets = compose::AdjustOffsets(page.w, c.offsetX, c.offsetY);
        compose::EnterStampFrame(page.w, placed, offsets, angle);
        EXPECT_EQ(page.Written(), c.written);
    }
}

TEST(ComposePlacement, RotationThatCancelsThePageRotationNeedsNoFrame)
{
    // Rotation -90 on a page with /Rotate 90: drawn upright at the moved code's place.
    StampedPage page(Rotated(kA4, 90));
    // The angles cancel, so the box stays 100 × 20, but the anchor still follows the page: code -1
    // becomes -7, the bottom left.
    const int angle = -90 + compose::PageBoxOf(page.w).rotation;
    EXPECT_EQ(angle, 0);
    const BoxSize turned = compose::RotatedBoxSize(100, 20, angle);
    const PlacedBox placed = compose::PlaceBox(page.w, turned, -1, -1);
    EXPECT_EQ(placed.x, 1);
    EXPECT_EQ(placed.y, 842 - 20 - 1);
}

// Without a writer the page box has width 0. The second call has no check of its own and passes by
// returning normally.
TEST(ComposePlacement, InvalidWriter)
{
    EXPECT_EQ(compose::PageBoxOf(nullptr).width, 0);
    compose::EnterStampFrame(nullptr, {1, 1, 51, 11}, {}, 90);
}

} // namespace
