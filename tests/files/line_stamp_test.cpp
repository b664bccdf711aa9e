// Line stamps drawn through the whole engine and rendered with pdftoppm: the nine positions
// on pages of every /Rotate, the length rules and the examples of the line geometry.
#include "tests/files/stamp_pictures.h"
#include "tests/support/corpus.h"
#include "tests/support/pdf_checks.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>


namespace {

using namespace testing_support;
using stamp_pictures::LineStamp;
using stamp_pictures::StampAllPages;

// The ninth of the displayed page (column, row) a position code names.
struct Ninth {
    int column, row;
};
Ninth NinthOf(int code)
{
    switch (code) {
    case engine::kTopLeft: return {0, 0};
    case engine::kTopCenter: return {1, 0};
    case engine::kTopRight: return {2, 0};
    case engine::kCenterLeft: return {0, 1};
    case engine::kCenter: return {1, 1};
    case engine::kCenterRight: return {2, 1};
    case engine::kBottomLeft: return {0, 2};
    case engine::kBottomCenter: return {1, 2};
    default: return {2, 2};
    }
}

int Stamp(const std::filesystem::path &file, const std::vector<engine::LineStampParams> &lines)
{
    return StampAllPages(file, [&](engine::StampJob &job) {
        for (const auto &line : lines)
            job.AddLineStamp(line);
    });
}

TEST(LineStamp, NinePositionsOnPagesOfEveryRotation)
{
    PLATTERO_NEEDS_CORPUS();
    // Pages with /Rotate 90, 180, 270 and 360: a horizontal line on the displayed page, in
    // the ninth its code names.
    for (int code = engine::kTopLeft; code >= engine::kCenter; --code) {
        TempDir dir;
        auto file = CopyCorpusFile("rotate-own-90-180-270-360.pdf", dir.path());
        auto line = LineStamp(code, 6);
        line.widthPercent = 30;
        ASSERT_EQ(Stamp(file, {line}), 1);
        EXPECT_EQ(QpdfCheck(file), 0) << "code " << code;
        for (int page = 1; page <= 4; ++page) {
            SCOPED_TRACE("code " + std::to_string(code) + " page " + std::to_string(page));
            const ColorBox box = RedBox(file, page);
            ASSERT_TRUE(box.found);
            const int w = box.xMax - box.xMin + 1, h = box.yMax - box.yMin + 1;
            EXPECT_GT(w, 4 * h) << "horizontal as displayed";
            EXPECT_NEAR(w, box.pageWidth * 3 / 10, 3) << "30 % of the displayed width";
            const Ninth expected = NinthOf(code);
            EXPECT_EQ((box.xMin + box.xMax) / 2 * 3 / box.pageWidth, expected.column);
            EXPECT_EQ((box.yMin + box.yMax) / 2 * 3 / box.pageHeight, expected.row);
        }
    }
}

TEST(LineStamp, WithoutPercentagesAsLongAsTheDisplayedPageIsWide)
{
    PLATTERO_NEEDS_CORPUS();
    TempDir dir;
    auto file = CopyCorpusFile("rotate-own-90-180-270-360.pdf", dir.path());
    ASSERT_EQ(Stamp(file, {LineStamp(engine::kBottomCenter, 4)}), 1);
    for (int page = 1; page <= 4; ++page) {
        SCOPED_TRACE(page);
        const ColorBox box = RedBox(file, page);
        ASSERT_TRUE(box.found);
        EXPECT_LE(box.xMin, 1);
        EXPECT_GE(box.xMax, box.pageWidth - 2);
        EXPECT_GE(box.yMax, box.pageHeight - 3) << "along the bottom edge";
    }
}

// The examples of the line geometry on an unrotated A4 page (595.3 × 841.89 points; the page
// box is 595 × 841), rendered at 72 dpi so that pixels are points, counted from the top.
TEST(LineStamp, GeometryExamples)
{
    struct Case {
        const char *name;
        engine::LineStampParams line;
        int xMin, xMax, yMin, yMax; // expected red box, as displayed
    };
    auto with = [](engine::LineStampParams p, auto change) {
        change(p);
        return p;
    };
    const Case cases[] = {
        // The path lies 1 point above the bottom edge; the stroke reaches 1 point below it
        // (off the page) and 3 above: rows 839 to 841 of 842.
        {"bottom left, width 4", LineStamp(engine::kBottomLeft, 4), 1, 595, 839, 841},
        // 50 % of the height wins over 100 % of the width: 420 points long, centred.
        {"height percentage wins", with(LineStamp(engine::kCenter, 4), [](auto &p) {
             p.heightPercent = 50;
             p.widthPercent = 100;
         }), 87, 506, 421, 424},
        // Anchored at the left edge as 119 × 4, then turned about the box centre (60, 421).
        {"rotation 90, centre left", with(LineStamp(engine::kCenterLeft, 4), [](auto &p) {
             p.rotation = 90;
             p.widthPercent = 20;
         }), 58, 61, 361, 479},
        {"offsets", with(LineStamp(engine::kTopLeft, 2), [](auto &p) {
             p.widthPercent = 10;
             p.offsetX = 100;
             p.offsetY = 200;
         }), 101, 159, 203, 204},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        auto file = WritePlainPdf(dir.path(), "plain.pdf"); // A4, as a word processor writes it
        ASSERT_EQ(Stamp(file, {c.line}), 1);
        EXPECT_EQ(QpdfCheck(file), 0);
        const ColorBox box = RedBox(file, 1, 72);
        ASSERT_TRUE(box.found);
        ASSERT_EQ(box.pageHeight, 842); // 841.89 points
        EXPECT_NEAR(box.xMin, c.xMin, 1);
        EXPECT_NEAR(box.xMax, c.xMax, 1);
        EXPECT_NEAR(box.yMin, c.yMin, 1);
        EXPECT_NEAR(box.yMax, c.yMax, 1);
    }
}

} // namespace
