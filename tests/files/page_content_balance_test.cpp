// Pages whose own content pops more graphics states than it pushed, or leaves some pushed: the
// overlay stamps still show, in poppler (which stops a page at an unmatched "Q") as elsewhere.
#include "stamper/stamper.h"
#include "tests/files/stamp_pictures.h"
#include "tests/support/document_checks.h"
#include "tests/support/pdf_checks.h"
#include "tests/support/test_files.h"
#include "writer/page_update.h"
#include "writer/save.h"
#include "writer/writer.h"
#include "writer/writer_state.h"

#include <gtest/gtest.h>

namespace {

using namespace testing_support;

TEST(PageContentBalance, OverlayStampsShowOnUnbalancedPages)
{
    // The second and third pages end with an origin moved 5000 units away on a page of 300 by 200,
    // so a stamp drawn in that state would be out of sight. The balanced page is there for
    // comparison.
    const char *const pages[] = {
        "0 0 0 rg Q ",                           // a stray restore
        "q 1 0 0 1 5000 5000 cm ",               // left pushed, far off the page
        "Q q 1 0 0 1 5000 5000 cm q 2 0 0 2 0 0 cm ", // both
        "q 0 0 0 rg Q ",                         // balanced
    };
    TempDir dir;
    const auto file = dir / "unbalanced.pdf";
    writer::Writer *w = writer::OpenOutputFile(file.string(), 14);
    ASSERT_NE(w, nullptr);
    for (const char *content : pages) {
        writer::BeginNewPage(w, 300, 200, 0);
        writer::WriteText(w, content);
        writer::EndNewPage(w);
    }
    ASSERT_TRUE(writer::SaveNewDocument(w));
    writer::DeleteWriter(w);

    engine::TextStampParams text;
    engine::InitTextStampParams(text);
    text.fontName = "Helvetica";
    // Each page must show its own number in place of "\p", so page 2 reads "ABOVE-2" and a stamp
    // cannot be mistaken for that of another page.
    text.text = "ABOVE-\\p";
    text.positionX = text.positionY = engine::kTopLeft;
    text.color = 0xFF0000; // blue: the line is the page's only red
    ASSERT_EQ(stamp_pictures::StampAllPages(file,
                                            [&](engine::StampJob &job) {
                                                job.AddTextStamp(text);
                                                // The colour has its red in the lowest byte, so
                                                // 0x0000FF is red, the colour searched for below.
                                                auto line = stamp_pictures::LineStamp(engine::kBottomCenter, 4,
                                                                                      0x0000FF);
                                                line.widthPercent = 100;
                                                job.AddLineStamp(line);
                                            }),
              1);

    EXPECT_EQ(QpdfCheck(file), 0);
    const std::vector<std::string> texts = PageTexts(file);
    // Stops here on a wrong number of texts, since the loop indexes them by page.
    ASSERT_EQ(texts.size(), std::size(pages));
    for (int page = 1; page <= static_cast<int>(std::size(pages)); ++page) {
        EXPECT_NE(texts[static_cast<std::size_t>(page - 1)].find("ABOVE-" + std::to_string(page)), std::string::npos)
            << "page " << page;
        const ColorBox red = RedBoxOfCropBox(file, page, 36, Renderer::Poppler);
        EXPECT_TRUE(red.found) << "page " << page;
        // The box has meaningful edges only when red was found.
        if (red.found) {
            // Both edges belong to the box, hence the + 1. A picture 150 pixels wide needs at
            // least 135 of them covered, which leaves some tolerance at the ends.
            EXPECT_GE(red.xMax - red.xMin + 1, red.pageWidth * 9 / 10) << "page " << page;
            // Rows count from the top, so the line's upper edge must lie within the last five
            // rows.
            EXPECT_GE(red.yMin, red.pageHeight - 5) << "page " << page << ": along the bottom edge";
        }
    }
}

} // namespace
