// Line stamps: the length from the percentages, the path for each placement case,
// and the operators written (colour, width, frame, the display turn of quarter-turned
// pages, layer).
#include "compose/document_resources.h"
#include "compose/drawing.h"
#include "compose/line_stamp.h"
#include "stamper/stamp_job.h"
#include "writer/content_stream.h"
#include "writer/file_handle.h"
#include "writer/writer.h"
#include "writer/writer_state.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using compose::PageBox;

// Checks how a line stamp becomes a length, then a path, then PDF operators. The table tests
// convert parameters with engine::LineStampFrom and compare numbers without a writer.
// Quarter-turned pages are laid out as displayed and turned onto the page by a matrix, which has
// its own test. The LineDrawing tests mostly compare the whole text of the stamp's stream through
// Drawn(), which also ends that stream, so the test that draws twice calls DrawLineStamp directly.
const PageBox kA4{0, 0, 595, 842, 0};

PageBox Rotated(PageBox page, int rotation)
{
    page.rotation = rotation;
    return page;
}

engine::LineStampParams Line(int position, int width = 1)
{
    engine::LineStampParams params;
    engine::InitLineStampParams(params);
    params.positionX = params.positionY = position;
    params.lineWidth = width;
    return params;
}

// The percentage applies to a displayed side and the result is truncated: 50 percent of 595 is
// 297, but on /Rotate 270 the displayed width is 842 and gives 421.
TEST(ComposeLineStamp, LengthFromThePercentagesOfTheDisplayedPage)
{
    const struct {
        const char *name;
        PageBox page;
        int widthPercent, heightPercent;
        // Capped at 1 << 24. The product 595 × 2147483647 does not fit in a 32-bit int, so the
        // last row also guards the multiplication.
        int length;
    } cases[] = {
        {"no percentages: the displayed width", kA4, 0, 0, 595},
        {"no percentages on /Rotate 90: the unrotated height", Rotated(kA4, 90), 0, 0, 842},
        {"/Rotate 180 keeps the sides", Rotated(kA4, 180), 0, 0, 595},
        {"/Rotate 270 exchanges them", Rotated(kA4, 270), 50, 0, 421},
        {"width 50", kA4, 50, 0, 297},
        {"height 50 wins over width 100", kA4, 100, 50, 421},
        {"height percentage on /Rotate 90", Rotated(kA4, 90), 0, 10, 59},
        {"above 100: longer than the page", kA4, 150, 0, 892},
        {"a negative percentage counts as none", kA4, -20, -5, 595},
        {"absurd percentages stay in range", kA4, 2147483647, 0, 1 << 24},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        engine::LineStampParams params = Line(-1);
        params.widthPercent = c.widthPercent;
        params.heightPercent = c.heightPercent;
        const stamps::LineStamp line = engine::LineStampFrom(params);
        EXPECT_EQ(compose::LineLength(c.page, line.along, line.percent), c.length);
    }
}

// The line width is the height of the placed box: width 2 at the top left gives y = 842 - 2 - 1 =
// 839. The margin of 1 shifts a full-width line without shortening it, so it ends at 1 + 595 =
// 596.
TEST(ComposeLineStamp, PathOfEachPlacement)
{
    auto with = [](engine::LineStampParams p, auto change) {
        change(p);
        return p;
    };
    const struct {
        const char *name;
        PageBox page;
        engine::LineStampParams params;
        bool framed;
        int originX, originY;
        // In a frame these are relative to the box centre. For rotation 45 the length is 20
        // percent of 595 = 119, the left end 595 - 119 - 1 = 475 and the centre 595 - 1 - 59 =
        // 535, so the path runs from -60 to 59.
        double x0, y0, x1;
    } cases[] = {
        // The path lies 1 point above the bottom edge; the stroke reaches 1 below it.
        {"bottom left, width 4", kA4, Line(-7, 4), false, 0, 0, 1, 1, 596},
        {"top left, width 2", kA4, Line(-1, 2), false, 0, 0, 1, 839, 596},
        {"top centre of a half-width line", kA4, with(Line(-2, 2), [](auto &p) { p.widthPercent = 50; }), false, 0, 0,
         149, 839, 446},
        {"explicit 0 stays 0", kA4, Line(0, 2), false, 0, 0, 0, 840, 595},
        {"explicit distances", kA4, Line(30, 2), false, 0, 0, 30, 810, 625},
        {"offsets right and down", kA4, with(Line(-1, 2), [](auto &p) { p.offsetX = 10; p.offsetY = 20; }), false, 0,
         0, 11, 819, 606},
        {"crop box origin", PageBox{10, 20, 595, 842, 0}, Line(-7, 4), false, 0, 0, 11, 21, 606},
        {"width 0: a box of height 0", kA4, Line(-7, 0), false, 0, 0, 1, 1, 596},
        // Anchored at the left edge as L × w, then turned about the box centre.
        {"rotation 90 centre left", kA4, with(Line(-8, 2), [](auto &p) { p.rotation = 90; }), true, 298, 421, -297, 0,
         298},
        {"rotation 45 bottom right", kA4, with(Line(-5, 6), [](auto &p) { p.rotation = 45; p.widthPercent = 20; }),
         true, 535, 4, -60, 0, 59},
        // /Rotate 180: the code moves to the opposite corner and the frame turns the line.
        {"top left on /Rotate 180", Rotated(kA4, 180), Line(-1, 2), true, 297, 2, -298, 0, 297},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const compose::LinePath path = compose::LinePathOn(c.page, engine::LineStampFrom(c.params));
        EXPECT_EQ(path.framed, c.framed);
        // Rows without a frame hold 0, 0 just to fill the columns, so their origin is not
        // compared.
        if (c.framed) {
            EXPECT_EQ(path.frameOrigin.x, c.originX);
            EXPECT_EQ(path.frameOrigin.y, c.originY);
        }
        EXPECT_DOUBLE_EQ(path.x0, c.x0);
        EXPECT_DOUBLE_EQ(path.y0, c.y0);
        EXPECT_DOUBLE_EQ(path.x1, c.x1);
        EXPECT_DOUBLE_EQ(path.y1, c.y0);
    }
}

TEST(ComposeLineStamp, DisplayedPageOfQuarterTurnedPages)
{
    const PageBox page{10, 20, 595, 842, 90};
    const PageBox displayed = compose::DisplayedPage(page);
    EXPECT_EQ(displayed.width, 842);
    EXPECT_EQ(displayed.height, 595);
    EXPECT_EQ(displayed.rotation, 0);
    // The displayed page's lower left corner is the page box's lower right for /Rotate 90
    // (the page is turned clockwise) and its upper left for /Rotate 270.
    const struct {
        int rotation;
        // For /Rotate 90 a displayed point x, y lands on 605 - y, 20 + x, where 605 is 10 + 595.
        // The displayed corner 842, 0 therefore goes to 605, 862. The row for 180 expects a
        // default Matrix, because the stamp frame makes the half turn.
        compose::Matrix m;
    } cases[] = {
        {90, {0, 1, -1, 0, 605, 20}},
        {270, {0, -1, 1, 0, 10, 862}},
        {0, {}},
        {180, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.rotation);
        PageBox turned = page;
        turned.rotation = c.rotation;
        const compose::Matrix m = compose::DisplayToPage(turned);
        EXPECT_EQ(m.a, c.m.a);
        EXPECT_EQ(m.b, c.m.b);
        EXPECT_EQ(m.c, c.m.c);
        EXPECT_EQ(m.d, c.m.d);
        EXPECT_EQ(m.e, c.m.e);
        EXPECT_EQ(m.f, c.m.f);
    }
}

// A writer with an A4 page open whose stream is written uncompressed into a string.
class LineDrawing : public ::testing::Test {
protected:
    void SetUp() override
    {
        w = writer::CreateWriter();
        writer::ResetWriter(w);
        w->file = writer::MakeMemoryHandle(&bytes);
        w->fileName = "memory";
        w->compressLevel = 0;
        w->page.width = 595;
        w->page.height = 842;
        compose::ResetGraphicsState(w);
        writer::BeginContentStream(w);
    }
    void TearDown() override { writer::DeleteWriter(w); }
    // The first stream's data: the stamp's own stream.
    std::string Drawn(const engine::LineStampParams &params)
    {
        // ASSERT_TRUE cannot be used in a function that returns a value, so a failed draw is
        // recorded and the rest still runs.
        EXPECT_TRUE(compose::DrawLineStamp(w, resources, engine::LineStampFrom(params)));
        writer::EndContentStream(w);
        writer::Flush(w);
        // Takes the first stream in the output; the 8 below is the length of this marker. If a
        // marker is missing the result is empty, and the caller's comparison fails.
        const std::size_t start = bytes.find("stream\r\n");
        const std::size_t end = bytes.find("\rendstream");
        return start == std::string::npos || end == std::string::npos ? "" : bytes.substr(start + 8, end - start - 8);
    }
    std::string bytes;
    writer::Writer *w = nullptr;
    compose::DocumentResources resources;
};

TEST_F(LineDrawing, RedLineOfWidthTwo)
{
    auto params = Line(-7, 2);
    // The lowest byte is red, so this value is written as 1 0 0 RG.
    params.color = 0x0000FF;
    EXPECT_EQ(Drawn(params), "q 1 0 0 RG 2 w 1 1 m 596 1 l S Q ");
}

// Black and width 1 are the initial values in PDF, so neither needs an operator.
TEST_F(LineDrawing, BlackLineOfWidthOneWritesNoColourAndNoWidth)
{
    EXPECT_EQ(Drawn(Line(-7, 1)), "q 1 1 m 596 1 l S Q ");
}

// Three equal colour bytes give the gray operator, with 128 / 255 = 0.502. The first matrix moves
// to the box centre and the second makes the quarter turn, so the path is written relative to that
// centre.
TEST_F(LineDrawing, TurnedLineIsDrawnInTheStampFrame)
{
    auto params = Line(-8, 2);
    params.rotation = 90;
    params.color = 0x808080;
    EXPECT_EQ(Drawn(params), "q 0.502 G 2 w 1 0 0 1 298 421 cm 0 1 -1 0 0 0 cm -297 0 m 298 0 l S Q ");
}

TEST_F(LineDrawing, QuarterTurnedPageGetsTheLineOfItsDisplayedPage)
{
    // Displayed 842 × 595: a full-width line at the displayed top left, drawn in display
    // space turned onto the page.
    w->page.rotation = 90;
    // In display space y is 595 - 2 - 1 = 592. The matrix sends 1, 592 to 3, 1 on the page, close
    // to the left edge, which the viewer sees as the top.
    EXPECT_EQ(Drawn(Line(-1, 2)), "q 2 w 0 1 -1 0 595 0 cm 1 592 m 843 592 l S Q ");
}

TEST_F(LineDrawing, UnderlayFlagsTheStampsStream)
{
    auto params = Line(-1, 1);
    params.layer = 1;
    // Read before drawing, since it names the stream the stamp is about to fill.
    const int first = writer::CurrentStreamIndex(w);
    ASSERT_TRUE(compose::DrawLineStamp(w, resources, engine::LineStampFrom(params)));
    ASSERT_GT(w->page.streams.size(), static_cast<std::size_t>(first));
    EXPECT_TRUE(w->page.streams[static_cast<std::size_t>(first)].beforeExisting);
    params.layer = 0;
    // Read again for the second stamp: the underlay flag must not carry over to its stream.
    const int second = writer::CurrentStreamIndex(w);
    ASSERT_TRUE(compose::DrawLineStamp(w, resources, engine::LineStampFrom(params)));
    EXPECT_FALSE(w->page.streams[static_cast<std::size_t>(second)].beforeExisting);
}

} // namespace
