// Text stamps: token replacement, line layout and alignment, the operator sequence.
#include "compose/document_resources.h"
#include "compose/dynamic_text.h"
#include "compose/text_stamp.h"
#include "fonts/font_objects.h"
#include "writer/content_stream.h"
#include "writer/writer.h"
#include "writer/writer_state.h"

#include <gtest/gtest.h>

namespace {

using namespace compose;

DynamicContext Context(int page, int count)
{
    DynamicContext context;
    context.pageNumber = page;
    context.pageCount = count;
    context.documentPath = "/home/anna/out/a.pdf";
    context.now.tm_year = 2024 - 1900;
    context.now.tm_mon = 2;
    context.now.tm_mday = 5;
    context.now.tm_hour = 9;
    context.now.tm_min = 7;
    context.now.tm_sec = 3;
    return context;
}

TEST(DynamicText, Tokens)
{
    struct Case {
        const char *text;
        int page, count;
        const char *expanded;
    } cases[] = {
        {"Page \\p of \\c", 3, 10, "Page 3 of 10"},
        {"\\P+10", 2, 5, "12"},
        {"\\P-1", 1, 5, "0"},
        {"\\P3+1", 9, 20, "010"},
        {"\\P3-1", 9, 20, "008"},
        {"\\P5", 2, 5, "7"},
        {"\\Px", 2, 5, "2x"},
        {"\\b[0001]", 12, 20, "0012"},
        {"\\b[001]", 7, 20, "007"},
        {"\\b[10]", 7, 20, "16"},
        {"\\B[00]", 1, 5, "05"},
        {"\\b[12 x", 7, 20, "[12 x"},
        {"a\\nb", 1, 1, "a\nb"},
        {"a\\\\b", 1, 1, "a\\b"},
        {"\\x", 1, 1, "\\x"},
        {"end\\", 1, 1, "end\\"},
        {"\\T", 1, 1, "\\T"},
        {"\\f", 1, 1, "a.pdf"},
        {"\\F", 1, 1, "/home/anna/out"},
        {"\\t", 1, 1, "09:07:03"},
        {"\\d", 1, 1, "03-05-2024"},
        {"\\D", 1, 1, "05-03-2024"},
        {"\\h\\H", 1, 1, "1XXX"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ExpandDynamicText(c.text, Context(c.page, c.count)), c.expanded) << c.text;

    DynamicContext titled = Context(1, 1);
    titled.title = "Report";
    titled.documentPath = "a.pdf";
    EXPECT_EQ(ExpandDynamicText("\\T \\f [\\F]", titled), "Report a.pdf []");
}

TEST(DynamicText, ExpansionIsBounded)
{
    DynamicContext context = Context(1, 1);
    context.documentPath = std::string(2000, 'a');
    std::string text;
    for (int i = 0; i < 10; ++i)
        text += "\\f";
    EXPECT_EQ(ExpandDynamicText(text, context).size(), text.size() + 10240);
}

// A writer with a page of the given width open, Helvetica loaded.
struct TextFixture : ::testing::Test {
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
        font = fonts::FindStandardFont(w, resources.fonts, "Helvetica", "host");
    }
    void TearDown() override { writer::DeleteWriter(w); }
    std::vector<std::string> Lines(const TextLayout &layout)
    {
        std::vector<std::string> lines;
        for (const auto &line : layout.lines)
            lines.push_back(line.text);
        return lines;
    }
};

TEST_F(TextFixture, LayoutBreaks)
{
    ASSERT_GE(font, 0);
    // Line feeds, and the block height the stamp reserves for them.
    TextLayout two = LayoutText(w, resources.fonts.table, font, 10, -1, -1, true, "Line 1\nLine 2");
    EXPECT_EQ(Lines(two), (std::vector<std::string>{"Line 1", "Line 2"}));
    // A box width breaks at the last space.
    TextLayout boxed = LayoutText(w, resources.fonts.table, font, 10, 60, -1, true, "alpha beta gamma delta");
    for (const auto &line : boxed.lines)
        EXPECT_LE(line.width, 60) << line.text;
    EXPECT_EQ(boxed.lines.front().text, "alpha beta");
    // A box height caps the lines.
    TextLayout capped = LayoutText(w, resources.fonts.table, font, 10, -1, 25, true, "1\n2\n3\n4");
    EXPECT_EQ(capped.lines.size(), 2u);
    // A word wider than the page is cut where it stops fitting; the rest of it is lost.
    w->page.width = 100;
    TextLayout cut = LayoutText(w, resources.fonts.table, font, 20, -1, -1, true, "WWWWWWWWWWWWWW next");
    ASSERT_EQ(cut.lines.size(), 2u);
    EXPECT_LE(cut.lines[0].width, 98);
    EXPECT_EQ(cut.lines[1].text, "next");
    // Without word wrap the next line starts at the byte that did not fit.
    TextLayout nowrap = LayoutText(w, resources.fonts.table, font, 20, -1, -1, false, "WWWWWWWWWW");
    std::string joined;
    for (const auto &line : nowrap.lines)
        joined += line.text;
    EXPECT_EQ(joined, "WWWWWWWWWW");
    EXPECT_GT(nowrap.lines.size(), 1u);
}

// Long lines are broken with a few measurements per line, not one per character (shaped text
// costs its whole length to measure), and still where the character-by-character rule breaks them.
TEST(TextLayoutTest, LongParagraphsAreMeasuredAFewTimesPerLine)
{
    int calls = 0;
    const WidthFunction tenPerByte = [&](std::string_view piece) {
        ++calls;
        return static_cast<int>(piece.size()) * 10;
    };
    std::string words;
    for (int i = 0; i < 300; ++i)
        words += "word" + std::to_string(i % 10) + " ";
    words.pop_back(); // 1799 bytes

    TextLayout fits = LayoutText(tenPerByte, 10, -1, -1, true, 100000, words);
    ASSERT_EQ(fits.lines.size(), 1u);
    EXPECT_LE(calls, 3);

    calls = 0;
    TextLayout boxed = LayoutText(tenPerByte, 10, 175, -1, true, 100000, words);
    // 17 bytes fit; the line breaks at the last space before the byte that does not, and the
    // next line starts at that space.
    ASSERT_EQ(boxed.lines.size(), 150u);
    EXPECT_EQ(boxed.lines[0].text, "word0 word1");
    EXPECT_EQ(boxed.lines[1].text, " word2 word3");
    std::string joined;
    for (const auto &line : boxed.lines) {
        EXPECT_LE(line.width, 175) << line.text;
        joined += line.text;
    }
    EXPECT_EQ(joined, words);
    EXPECT_LT(calls, 2000);

    // A paragraph wider than the page: what fits stays, the rest of the word is dropped.
    calls = 0;
    TextLayout room = LayoutText(tenPerByte, 10, -1, -1, true, 62, std::string(500, 'W') + " next");
    ASSERT_EQ(room.lines.size(), 2u);
    EXPECT_EQ(room.lines[0].text, "WWWWWW");
    EXPECT_EQ(room.lines[1].text, "next");
    EXPECT_LT(calls, 40);
}

TEST_F(TextFixture, RightAlignmentPadsShortLines)
{
    TextLayout layout = LayoutText(w, resources.fonts.table, font, 20, -1, -1, true, "A\nAAAA");
    AlignLines(w, resources.fonts.table, font, 20, layout.maxWidth, stamps::Alignment::Right, layout);
    EXPECT_EQ(layout.lines[1].text, "AAAA");
    ASSERT_GT(layout.lines[0].text.size(), 1u);
    EXPECT_EQ(layout.lines[0].text.back(), 'A');
    EXPECT_EQ(layout.lines[0].text.find_first_not_of(' '), layout.lines[0].text.size() - 1);
    TextLayout left = LayoutText(w, resources.fonts.table, font, 20, -1, -1, true, "A\nAAAA");
    AlignLines(w, resources.fonts.table, font, 20, left.maxWidth, stamps::Alignment::Left, left);
    EXPECT_EQ(left.lines[0].text, "A");
}

TEST_F(TextFixture, DrawingSequence)
{
    w->page.llx = 0;
    w->page.lly = 0;
    writer::BeginContentStream(w);
    stamps::TextStamp stamp;
    stamp.font = "Helvetica";
    stamp.text = "One\\nTwo";
    stamp.color = stamps::Color{255, 0, 0};
    stamp.wordWrap = true;
    stamp.placement.position = stamps::Distance{10, 10};
    ASSERT_TRUE(DrawTextStamp(w, resources, stamp));
    writer::EndContentStream(w);
    writer::Flush(w);
    const std::string name = "/F" + w->resourcePrefix + std::to_string(font);
    EXPECT_NE(out.find("q BT " + name + " 16 Tf 1 0 0 rg 1 0 0 RG 1 0 0 1 10 776 Tm 16 TL (One)Tj ()'\n(Two)Tj ()'\nET Q "),
              std::string::npos)
        << out;

    // Turned: the text object of the font is ended before the frame, outline mode around the lines.
    out.clear();
    writer::BeginContentStream(w);
    stamp.placement.rotation = 90;
    stamp.outline = true;
    ASSERT_TRUE(DrawTextStamp(w, resources, stamp));
    writer::EndContentStream(w);
    writer::Flush(w);
    std::size_t tr1 = out.find("1 Tr ");
    std::size_t et = out.find("ET ", tr1);
    std::size_t cm = out.find(" cm ", et);
    std::size_t bt = out.find("BT ", cm);
    std::size_t tr0 = out.find("0 Tr ", bt);
    EXPECT_TRUE(tr1 != std::string::npos && et != std::string::npos && cm != std::string::npos &&
                bt != std::string::npos && tr0 != std::string::npos)
        << out;
}

TEST_F(TextFixture, UnknownFontSkipsTheStamp)
{
    writer::BeginContentStream(w);
    stamps::TextStamp stamp;
    stamp.font = "A face name far longer than thirty-one bytes";
    stamp.text = "x";
    EXPECT_FALSE(DrawTextStamp(w, resources, stamp));
    writer::EndContentStream(w);
    writer::Flush(w);
    EXPECT_EQ(out.find("BT"), std::string::npos);
}

} // namespace
