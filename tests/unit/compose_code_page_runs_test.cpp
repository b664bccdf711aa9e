// Runs of a double-byte font without its font program: code-page bytes measured with the face's
// widths, the pen moved by those widths, and the face embedded when the code page is not at hand.
#include "compose/document_resources.h"
#include "compose/drawing.h"
#include "compose/drawing_runs.h"
#include "compose/text_shaper.h"
#include "fonts/code_page_font.h"
#include "fonts/font_objects.h"
#include "writer/content_stream.h"
#include "writer/page_canvas.h"
#include "writer/writer.h"
#include "writer/writer_state.h"

#include <gtest/gtest.h>

namespace {

struct CodePageRuns : ::testing::Test {
    std::string out;
    writer::Writer *w = nullptr;
    compose::DocumentResources resources;
    int font = -1;
    void SetUp() override
    {
        w = writer::CreateWriter();
        writer::ResetWriter(w);
        w->file = writer::MakeMemoryHandle(&out);
        w->fileName = "memory";
        w->compressLevel = 0;
        w->page.width = 600;
        w->page.height = 800;
        font = fonts::SelectTextFont(w, resources.fonts, "WenQuanYi Zen Hei");
    }
    void TearDown() override { writer::DeleteWriter(w); }
    fonts::FontRecord &Record() { return *resources.fonts.table.At(font); }
};

TEST_F(CodePageRuns, CharactersTheCodePageHasAreOneRunOfItsBytes)
{
    ASSERT_GE(font, 0);
    ASSERT_TRUE(Record().cjk);
    ASSERT_TRUE(Record().codePage);
    const fonts::CodePageCharacter a = *Record().codePage->Character(U'A');
    compose::TextShaper shaper(w, resources.fonts, font, false);
    const compose::ShapedLine line = shaper.Shape("中A");
    ASSERT_EQ(line.runs.size(), 1u);
    EXPECT_FALSE(line.composite);
    EXPECT_EQ(line.runs[0].font, font);
    EXPECT_EQ(line.runs[0].codes, "\xD6\xD0" "A");
    EXPECT_DOUBLE_EQ(line.runs[0].width, 1000 + a.width);
    EXPECT_DOUBLE_EQ(shaper.Width("中A", 10), (1000 + a.width) / 100.0);

    // What the code page lacks goes to a face that is embedded.
    const compose::ShapedLine mixed = shaper.Shape("中ő");
    ASSERT_EQ(mixed.runs.size(), 2u);
    EXPECT_FALSE(mixed.runs[0].composite);
    EXPECT_TRUE(mixed.runs[1].composite);
}

TEST_F(CodePageRuns, ThePenMovesByTheMeasuredWidthsNotBySingleByteWidths)
{
    ASSERT_GE(font, 0);
    compose::TextShaper shaper(w, resources.fonts, font, false);
    const compose::ShapedLine line = shaper.Shape("中文 ab");
    writer::BeginContentStream(w);
    compose::SetTextPosition(w, 100, 200);
    compose::ShowShapedLine(w, resources.fonts.table, line, "中文 ab", 20);
    EXPECT_DOUBLE_EQ(writer::PageGraphics(w).current().textX, 100 + line.width * 20 / 1000.0);
    writer::EndContentStream(w);
}

TEST_F(CodePageRuns, WithoutTheCodePageTheFaceIsEmbedded)
{
    ASSERT_GE(font, 0);
    Record().codePage.reset(); // as when the CMap resource cannot be read
    compose::TextShaper shaper(w, resources.fonts, font, false);
    const compose::ShapedLine line = shaper.Shape("中A");
    ASSERT_EQ(line.runs.size(), 1u);
    EXPECT_TRUE(line.composite);
    EXPECT_NE(line.runs[0].font, font);
    EXPECT_TRUE(resources.fonts.table.At(line.runs[0].font)->embedded);
}

} // namespace
