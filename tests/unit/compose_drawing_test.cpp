// The drawing layer: operator text, redundancy rules, nesting of saves, text
// objects and paths, literal strings and text measurement.
#include "compose/drawing.h"
#include "fonts/font_objects.h"
#include "writer/resources.h"
#include "writer/writer.h"
#include "writer/writer_state.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>

namespace {

using compose::ColorTarget;

// A writer on a freshly opened page whose operators land in a string, with
// Helvetica loaded as font 0.
struct Page {
    // The memory handle keeps a pointer to this string, so it has to live as long as the writer.
    // The destructor body deletes the writer while the members still exist, which keeps that
    // order.
    std::string out;
    writer::Writer *w;
    fonts::DocumentFonts fonts;
    int helvetica;

    // ResetWriter comes before the assignments, so the file, compression level and prefix are set
    // on a writer already in its initial state. Compression level 0 keeps the operators readable,
    // so the cases can compare plain text.
    Page()
    {
        w = writer::CreateWriter();
        writer::ResetWriter(w);
        w->file = writer::MakeMemoryHandle(&out);
        w->fileName = "memory";
        w->compressLevel = 0;
        // A fixed prefix makes font resource names predictable: F, the prefix, then the font's
        // index, so Helvetica as font 0 appears as /FABCDE0 in the expected strings.
        w->resourcePrefix = "ABCDE";
        // The content state is set directly instead of opening a page through the writer, so no
        // page setup output precedes the operators under test.
        w->page.graphics.contentState = writer::kContentPage;
        compose::ResetGraphicsState(w);
        helvetica = fonts::FindStandardFont(w, fonts, "Helvetica", "host");
    }
    ~Page() { writer::DeleteWriter(w); }
    // Two copies would delete the same writer, hence no copying.
    Page(const Page &) = delete;
    Page &operator=(const Page &) = delete;

    // Flushes first, because operators may still sit in the writer's buffer and not yet be in the
    // string. It returns everything written since the page was made, so a test that wants only the
    // latest operators must cut off the earlier part itself.
    std::string Written()
    {
        writer::Flush(w);
        return out;
    }
    writer::GraphicsState &graphics() { return w->page.graphics; }
};

// 128 / 255 is 0.50196..., which the colour operators write rounded as 0.502.
constexpr float kGrey128 = 128.0f / 255.0f;

// One drawing sequence and the exact text it must produce. The comparison covers the whole output,
// including the space that ends each operator, and an empty string means that nothing may be
// written.
struct OperatorCase {
    const char *name;
    std::function<void(writer::Writer *, fonts::FontTable &, int font)> draw;
    const char *expected;
};

// Each case gets its own Page, so colours, fonts and saves from one case cannot make an operator
// redundant in the next. A failed ASSERT leaves only this function; the caller's loop goes on with
// the next case, and the trace names the one that failed.
void ExpectOperators(const OperatorCase &c)
{
    SCOPED_TRACE(c.name);
    Page page;
    ASSERT_GE(page.helvetica, 0);
    c.draw(page.w, page.fonts.table, page.helvetica);
    EXPECT_EQ(page.Written(), c.expected);
}

// Three equal components are written as grey (g, G), others as RGB (rg, RG); lower case sets the
// fill and upper case the stroke. An operator is left out when the tracked state already holds
// that colour, and a fresh page counts as black.
TEST(ComposeDrawing, ColourIsWrittenOnlyWhenItChanges)
{
    const OperatorCase cases[] = {
        {"black on a fresh page", [](auto *w, auto &, int) { compose::SetColor(w, ColorTarget::Both, 0, 0, 0); }, ""},
        {"grey 128", [](auto *w, auto &, int) { compose::SetColor(w, ColorTarget::Both, kGrey128, kGrey128, kGrey128); },
         "0.502 g 0.502 G "},
        {"red", [](auto *w, auto &, int) { compose::SetColor(w, ColorTarget::Both, 1, 0, 0); }, "1 0 0 rg 1 0 0 RG "},
        {"red twice",
         [](auto *w, auto &, int) {
             compose::SetColor(w, ColorTarget::Both, 1, 0, 0);
             compose::SetColor(w, ColorTarget::Both, 1, 0, 0);
         },
         "1 0 0 rg 1 0 0 RG "},
        {"fill then both",
         [](auto *w, auto &, int) {
             // Fill and stroke are tracked separately: the fill is already blue when Both is asked
             // for, so the second call adds only the stroke operator.
             compose::SetColor(w, ColorTarget::Fill, 0, 0, 1);
             compose::SetColor(w, ColorTarget::Both, 0, 0, 1);
         },
         "0 0 1 rg 0 0 1 RG "},
        {"stroke only", [](auto *w, auto &, int) { compose::SetColor(w, ColorTarget::Stroke, 0.25f, 0.5f, 0.75f); },
         "0.25 0.5 0.75 RG "},
        {"red then black goes back to grey",
         [](auto *w, auto &, int) {
             compose::SetColor(w, ColorTarget::Fill, 1, 0, 0);
             compose::SetColor(w, ColorTarget::Fill, 0, 0, 0);
         },
         "1 0 0 rg 0 g "},
        {"a colour set inside a save is forgotten after it",
         [](auto *w, auto &, int) {
             // The tracked colour has to follow Q, which brings back the stroke colour from before
             // q. If the red were still remembered after the restore, the second SetColor would
             // write nothing and later strokes would come out black.
             compose::SaveState(w);
             compose::SetColor(w, ColorTarget::Stroke, 1, 0, 0);
             compose::RestoreState(w);
             compose::SetColor(w, ColorTarget::Stroke, 1, 0, 0);
         },
         "q 1 0 0 RG Q 1 0 0 RG "},
        {"black inside a save made on a fresh page",
         [](auto *w, auto &, int) {
             // The new level takes over the colours of the one it was saved from, so black is
             // still current and only q appears.
             compose::SaveState(w);
             compose::SetColor(w, ColorTarget::Both, 0, 0, 0);
         },
         "q "},
        {"components out of range set nothing",
         [](auto *w, auto &, int) {
             // One component outside the range rejects the whole call for both targets. The valid
             // grey at the end shows that colours are still accepted after the two rejected calls.
             compose::SetColor(w, ColorTarget::Both, 1.1f, 0, 0);
             compose::SetColor(w, ColorTarget::Both, 0, -0.01f, 0);
             compose::SetColor(w, ColorTarget::Both, 0.5f, 0.5f, 0.5f);
         },
         "0.5 g 0.5 G "},
        {"a byte divided by 255 slightly above 1 still counts",
         [](auto *w, auto &, int) { compose::SetColor(w, ColorTarget::Fill, 1.00001f, 1.00001f, 1.00001f); }, "1 g "},
    };
    for (const auto &c : cases)
        ExpectOperators(c);
}

TEST(ComposeDrawing, LineWidthAndPaths)
{
    const OperatorCase cases[] = {
        {"width 1 is already current", [](auto *w, auto &, int) { compose::SetLineWidth(w, 1); }, ""},
        {"width 2 once",
         [](auto *w, auto &, int) {
             compose::SetLineWidth(w, 2);
             compose::SetLineWidth(w, 2);
         },
         "2 w "},
        {"width 0 or less is ignored",
         [](auto *w, auto &, int) {
             // A width of 0 is ignored along with negative ones, although PDF itself allows 0 as
             // the thinnest line the device can draw.
             compose::SetLineWidth(w, 0);
             compose::SetLineWidth(w, -3);
         },
         ""},
        {"an unrotated red line of width 2",
         [](auto *w, auto &, int) {
             compose::SaveState(w);
             compose::SetColor(w, ColorTarget::Stroke, 1, 0, 0);
             compose::SetLineWidth(w, 2);
             compose::MoveTo(w, 11, 820.5);
             compose::LineTo(w, 111, 820.5);
             compose::StrokePath(w);
             compose::RestoreState(w);
         },
         "q 1 0 0 RG 2 w 11 820.5 m 111 820.5 l S Q "},
        {"a path ends an open text object",
         [](auto *w, auto &, int) {
             // SetTextPosition opens a text object, and PDF does not allow path construction
             // between BT and ET. MoveTo therefore has to write ET before its own m operator.
             compose::SetTextPosition(w, 5, 6);
             compose::MoveTo(w, 1, 2);
             compose::LineTo(w, 3, 4);
             compose::StrokePath(w);
         },
         "BT 1 0 0 1 5 6 Tm ET 1 2 m 3 4 l S "},
    };
    for (const auto &c : cases)
        ExpectOperators(c);
}

// MoveTo switches the content state to path and StrokePath switches it back to page. Between the
// two, only operators that belong to a path may be written.
TEST(ComposeDrawing, PathChangesTheContentState)
{
    Page page;
    compose::MoveTo(page.w, 0, 0);
    EXPECT_EQ(page.graphics().contentState, writer::kContentPath);
    compose::StrokePath(page.w);
    EXPECT_EQ(page.graphics().contentState, writer::kContentPage);
}

// The six numbers before cm are a, b, c, d, e, f; a rotation gives cos, sin, -sin, cos, 0, 0. For
// 45 degrees both are 0.70710..., written with four decimals, and trailing zeros are dropped, so
// cos 30 comes out as 0.866. Positive angles turn counterclockwise.
TEST(ComposeDrawing, Transformations)
{
    const OperatorCase cases[] = {
        {"no-op transformations",
         [](auto *w, auto &, int) {
             compose::Rotate(w, 0);
             compose::Translate(w, 0, 0);
             compose::Scale(w, 1, 1);
             compose::Concat(w, 1, 0, 0, 1, 0, 0);
         },
         ""},
        {"translate", [](auto *w, auto &, int) { compose::Translate(w, 10, -20.25); }, "1 0 0 1 10 -20.25 cm "},
        {"translate along one axis", [](auto *w, auto &, int) { compose::Translate(w, 0, 5); }, "1 0 0 1 0 5 cm "},
        {"scale", [](auto *w, auto &, int) { compose::Scale(w, 2, 0.5); }, "2 0 0 0.5 0 0 cm "},
        {"rotate 90", [](auto *w, auto &, int) { compose::Rotate(w, 90); }, "0 1 -1 0 0 0 cm "},
        {"rotate 45", [](auto *w, auto &, int) { compose::Rotate(w, 45); }, "0.7071 0.7071 -0.7071 0.7071 0 0 cm "},
        {"rotate -30", [](auto *w, auto &, int) { compose::Rotate(w, -30); }, "0.866 -0.5 0.5 0.866 0 0 cm "},
        {"rotate 180", [](auto *w, auto &, int) { compose::Rotate(w, 180); }, "-1 0 0 -1 0 0 cm "},
        {"a transformation ends an open text object",
         [](auto *w, auto &, int) {
             compose::SetTextPosition(w, 1, 2);
             compose::Translate(w, 3, 4);
         },
         "BT 1 0 0 1 1 2 Tm ET 1 0 0 1 3 4 cm "},
        {"an identity inside a text object leaves it open",
         [](auto *w, auto &, int) {
             // The identity check comes before the text object is ended; otherwise a scale by 1
             // would write a needless ET and force the next text to open a new object.
             compose::SetTextPosition(w, 1, 2);
             compose::Scale(w, 1, 1);
         },
         "BT 1 0 0 1 1 2 Tm "},
    };
    for (const auto &c : cases)
        ExpectOperators(c);
}

// The tracked matrix must match what a viewer computes from the cm operators, where the latest one
// applies to a point first. A point (1, 1) is scaled to (2, 3), rotated to (-3, 2) and moved to
// (7, 22).
TEST(ComposeDrawing, ConcatMultipliesIntoTheCurrentMatrixAndSavesKeepIt)
{
    Page page;
    compose::Translate(page.w, 10, 20);
    compose::SaveState(page.w);
    compose::Rotate(page.w, 90);
    compose::Scale(page.w, 2, 3);
    // Scale, then rotate, then translate: x' = -3y + 10, y' = 2x + 20.
    const std::array<double, 6> turned{0, 2, -3, 0, 10, 20};
    // This is the matrix of the level made by the save. The check after the restore asks for
    // current() again to get the outer level.
    const auto &m = page.graphics().current().matrix;
    for (std::size_t i = 0; i < 6; ++i)
        EXPECT_NEAR(m[i], turned[i], 1e-6) << i;
    compose::RestoreState(page.w);
    // Exact comparison is possible here because the outer matrix only saw the translation. The
    // rotated matrix needs a tolerance, since the cosine of 90 degrees is not exactly 0 in
    // floating point.
    const std::array<double, 6> moved{1, 0, 0, 1, 10, 20};
    EXPECT_EQ(page.graphics().current().matrix, moved);
}

// Depth runs from 0 to 9, ten levels with the page's own, so nine saves can be open at once. A
// further save writes no q and is not counted, which keeps q and Q balanced in the output: ten
// saves and ten restores give nine of each.
TEST(ComposeDrawing, SavesNestUpToTenLevels)
{
    const OperatorCase cases[] = {
        {"restore at level 0 writes nothing", [](auto *w, auto &, int) { compose::RestoreState(w); }, ""},
        {"save inside a text object ends it first",
         [](auto *w, auto &fonts, int font) {
             // SetFont opens a text object, and q and Q are not allowed inside one. Both calls
             // therefore close it first.
             compose::SetFont(w, fonts, font, 12);
             compose::SaveState(w);
         },
         "BT /FABCDE0 12 Tf ET q "},
        {"restore inside a text object ends it first",
         [](auto *w, auto &fonts, int font) {
             compose::SaveState(w);
             compose::SetFont(w, fonts, font, 12);
             compose::RestoreState(w);
         },
         "q BT /FABCDE0 12 Tf ET Q "},
        {"the tenth save and the tenth restore write nothing",
         [](auto *w, auto &, int) {
             for (int i = 0; i < 10; ++i)
                 compose::SaveState(w);
             for (int i = 0; i < 10; ++i)
                 compose::RestoreState(w);
         },
         "q q q q q q q q q Q Q Q Q Q Q Q Q Q "},
    };
    for (const auto &c : cases)
        ExpectOperators(c);

    Page page;
    for (int i = 0; i < 12; ++i)
        compose::SaveState(page.w);
    EXPECT_EQ(page.graphics().depth, 9);
}

// Leading, word spacing and character spacing form the line setup. It is held back until text is
// actually shown, then written once, and again after a new font size or in a new text object. The
// leading equals the font size.
TEST(ComposeDrawing, TextObjects)
{
    const OperatorCase cases[] = {
        {"a font begins a text object",
         [](auto *w, auto &fonts, int font) { compose::SetFont(w, fonts, font, 12); }, "BT /FABCDE0 12 Tf "},
        {"a font that is not loaded writes nothing",
         [](auto *w, auto &fonts, int font) {
             // An index past the table, a negative index and a size of 0 are each refused before
             // BT is written, so no empty text object is left behind.
             compose::SetFont(w, fonts, font + 1, 12);
             compose::SetFont(w, fonts, -1, 12);
             compose::SetFont(w, fonts, font, 0);
         },
         ""},
        {"the leading is written once per text object",
         [](auto *w, auto &fonts, int font) {
             compose::SetFont(w, fonts, font, 12);
             compose::ShowText(w, fonts, "a");
             compose::ShowText(w, fonts, "b");
         },
         "BT /FABCDE0 12 Tf 12 TL (a)Tj (b)Tj "},
        {"the same size again keeps the line setup",
         [](auto *w, auto &fonts, int font) {
             compose::SetFont(w, fonts, font, 12);
             compose::ShowText(w, fonts, "a");
             compose::SetFont(w, fonts, font, 12);
             compose::ShowText(w, fonts, "b");
         },
         "BT /FABCDE0 12 Tf 12 TL (a)Tj /FABCDE0 12 Tf (b)Tj "},
        {"a new size writes the leading again",
         [](auto *w, auto &fonts, int font) {
             compose::SetFont(w, fonts, font, 12);
             compose::ShowText(w, fonts, "a");
             compose::SetFont(w, fonts, font, 9.5);
             compose::ShowText(w, fonts, "b");
         },
         "BT /FABCDE0 12 Tf 12 TL (a)Tj /FABCDE0 9.5 Tf 9.5 TL (b)Tj "},
        {"a new text object writes the leading again",
         [](auto *w, auto &fonts, int font) {
             // ShowText opens the new object by itself, at 0 0 because no position was set. The
             // font is not selected again, since Tf stays in force after ET.
             compose::SetFont(w, fonts, font, 12);
             compose::ShowText(w, fonts, "a");
             compose::EndTextObject(w);
             compose::ShowText(w, fonts, "b");
         },
         "BT /FABCDE0 12 Tf 12 TL (a)Tj ET BT 1 0 0 1 0 0 Tm 12 TL (b)Tj "},
        {"empty text shows nothing",
         [](auto *w, auto &fonts, int font) {
             compose::SetFont(w, fonts, font, 12);
             compose::ShowText(w, fonts, "");
         },
         "BT /FABCDE0 12 Tf "},
        {"rendering mode only when it changes",
         [](auto *w, auto &, int) {
             // Mode 0 is already current and 8 lies outside PDF's range of 0 to 7, so neither
             // writes a Tr. The last call is written because 8 left mode 1 in place.
             compose::SetTextRendering(w, 0);
             compose::SetTextRendering(w, 1);
             compose::SetTextRendering(w, 1);
             compose::SetTextRendering(w, 8);
             compose::SetTextRendering(w, 0);
         },
         "BT 1 Tr 0 Tr "},
        {"a clipping rendering mode ends the text object after the text",
         [](auto *w, auto &fonts, int font) {
             // Mode 7 adds the glyphs to the clipping path, and PDF applies that clip only at ET.
             // Closing the object right after the text makes the clip take effect for what is
             // drawn next.
             compose::SetFont(w, fonts, font, 10);
             compose::SetTextRendering(w, 7);
             compose::ShowText(w, fonts, "a");
         },
         "BT /FABCDE0 10 Tf 7 Tr 10 TL (a)Tj ET "},
        {"nonzero word and character spacing join the line setup",
         [](auto *w, auto &fonts, int font) {
             compose::SetFont(w, fonts, font, 10);
             // The spacings are set straight in the graphics state, and ShowText picks them up in
             // the line setup. Zero values are left out, which is why the other cases show only
             // TL.
             w->page.graphics.current().wordSpacing = 1.5;
             w->page.graphics.current().charSpacing = -0.25;
             compose::ShowText(w, fonts, "a");
         },
         "BT /FABCDE0 10 Tf 10 TL 1.5 Tw -0.25 Tc (a)Tj "},
        {"next line inside a text object",
         [](auto *w, auto &fonts, int font) {
             // Inside an open object the move to the next line is the ' operator with an empty
             // string, which relies on the TL already written. The line setup is not repeated for
             // the second text.
             compose::SetFont(w, fonts, font, 10);
             compose::SetTextPosition(w, 50, 700);
             compose::ShowText(w, fonts, "a");
             compose::ContinueText(w, "");
             compose::ShowText(w, fonts, "b");
         },
         "BT /FABCDE0 10 Tf 1 0 0 1 50 700 Tm 10 TL (a)Tj ()'\n(b)Tj "},
        {"next line outside a text object starts one at the next line",
         [](auto *w, auto &fonts, int font) {
             // With no object open there is no line for ' to continue from, so the new position is
             // computed: y is 700 minus the leading of 10, x stays 50. The text is then shown with
             // Tj.
             compose::SetFont(w, fonts, font, 10);
             compose::SetTextPosition(w, 50, 700);
             compose::EndTextObject(w);
             compose::ContinueText(w, "b");
         },
         "BT /FABCDE0 10 Tf 1 0 0 1 50 700 Tm ET BT 1 0 0 1 50 690 Tm 10 TL (b)Tj "},
    };
    for (const auto &c : cases)
        ExpectOperators(c);
}

// Unescaped parentheses or backslashes could end the string early or change its meaning, and a raw
// carriage return would be read as a line feed. Line breaks are therefore written as a backslash
// and a letter.
TEST(ComposeDrawing, LiteralStringsEscapeDelimitersAndLineBreaks)
{
    const struct {
        const char *text;
        const char *written;
    } cases[] = {
        {"(a)\\b", "(\\(a\\)\\\\b)Tj "},
        {"x\ny\rz", "(x\\ny\\rz)Tj "},
        {"\xE4\x80", "(\xE4\x80)Tj "}, // Windows-1252 bytes as they are
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        Page page;
        compose::SetFont(page.w, page.fonts.table, page.helvetica, 10);
        // Measured after SetFont, so that BT and Tf are cut off. The leading remains in the
        // compared part, because the first ShowText writes it.
        const std::size_t before = page.Written().size();
        compose::ShowText(page.w, page.fonts.table, c.text);
        EXPECT_EQ(page.Written().substr(before), std::string("10 TL ") + c.written);
    }
}

// Selecting a font is enough to register it, even if no text follows: it is marked as used, its
// object is entered in the page's font resources under its index, and the text procedure set is
// flagged. Without the resource entry the name after Tf would lead nowhere.
TEST(ComposeDrawing, FontSelectionMarksTheFontUsed)
{
    Page page;
    compose::SetFont(page.w, page.fonts.table, page.helvetica, 12);
    EXPECT_TRUE(page.fonts.table.At(page.helvetica)->used);
    const auto &pageFonts = page.w->pageResources[static_cast<std::size_t>(writer::ResourceFamily::Font)];
    // Stops the test if the entry is absent, as at() would throw on the next line.
    ASSERT_EQ(pageFonts.count(page.helvetica), 1u);
    EXPECT_EQ(pageFonts.at(page.helvetica), page.fonts.table.At(page.helvetica)->objectId);
    EXPECT_EQ(page.w->page.procSets & writer::kProcText, writer::kProcText);
    const auto &level = page.graphics().current();
    EXPECT_EQ(level.font, page.helvetica);
    EXPECT_EQ(level.fontSize, 12);
    EXPECT_EQ(level.leading, 12);
}

// Helvetica's widths for Hello are 722, 556, 222, 222 and 556, together 2278 thousandths. At size
// 10 that is 22.78, so the pen moves from 100 to 122.78. ContinueText takes x back to the line
// start and y down by the leading, while lineStartY keeps the 700 given to SetTextPosition.
TEST(ComposeDrawing, TextPositionFollowsShownTextAndLines)
{
    Page page;
    compose::SetFont(page.w, page.fonts.table, page.helvetica, 10);
    compose::SetTextPosition(page.w, 100, 700);
    compose::ShowText(page.w, page.fonts.table, "Hello");
    const auto &level = page.graphics().current();
    EXPECT_NEAR(level.textX, 122.78, 1e-4);
    EXPECT_EQ(level.textY, 700);
    compose::ContinueText(page.w, "");
    EXPECT_EQ(level.textX, 100);
    EXPECT_EQ(level.textY, 690);
    EXPECT_EQ(level.lineStartX, 100);
    EXPECT_EQ(level.lineStartY, 700);
}

// Font and size come from the arguments, the spacings and scaling from the current level. For "a
// a", word spacing 2 counts once for the single space (13.9 to 15.9) and character spacing 1
// counts for all three characters (18.9). The horizontal scaling then applies to the whole sum,
// giving 9.45.
TEST(ComposeDrawing, TextWidthUsesTheCurrentTextState)
{
    Page page;
    const int font = page.helvetica;
    auto &level = page.graphics().current();
    EXPECT_NEAR(compose::TextWidth(page.w, page.fonts.table, "Hello", font, 10), 22.78, 1e-4);
    // Space 278, a 556: 2 × 5.56 + 2.78 at size 10.
    EXPECT_NEAR(compose::TextWidth(page.w, page.fonts.table, "a a", font, 10), 13.9, 1e-4);
    level.wordSpacing = 2;
    EXPECT_NEAR(compose::TextWidth(page.w, page.fonts.table, "a a", font, 10), 15.9, 1e-4);
    level.charSpacing = 1;
    EXPECT_NEAR(compose::TextWidth(page.w, page.fonts.table, "a a", font, 10), 18.9, 1e-4);
    level.horizontalScaling = 0.5;
    EXPECT_NEAR(compose::TextWidth(page.w, page.fonts.table, "a a", font, 10), 9.45, 1e-4);
    EXPECT_EQ(compose::TextWidth(page.w, page.fonts.table, "", font, 10), 0);
    // A font that is not in the table measures 0 instead of failing, the same result as for empty
    // text.
    EXPECT_EQ(compose::TextWidth(page.w, page.fonts.table, "Hello", font + 1, 10), 0);
}

// Whole stamps, to check that the separate rules work together. Colour operators are allowed
// inside a text object, so SetColor leaves it open, while a transformation closes it.
TEST(ComposeDrawing, TextStampSequences)
{
    const OperatorCase cases[] = {
        {"two red lines, unrotated",
         [](auto *w, auto &fonts, int font) {
             compose::SaveState(w);
             compose::SetFont(w, fonts, font, 12);
             compose::SetColor(w, ColorTarget::Both, 1, 0, 0);
             compose::SetTextPosition(w, 11, 819);
             for (const char *line : {"Line 1", "Line 2"}) {
                 compose::ShowText(w, fonts, line);
                 compose::ContinueText(w, "");
             }
             compose::RestoreState(w);
         },
         "q BT /FABCDE0 12 Tf 1 0 0 rg 1 0 0 RG 1 0 0 1 11 819 Tm 12 TL (Line 1)Tj ()'\n(Line 2)Tj ()'\nET Q "},
        {"outlined and rotated",
         [](auto *w, auto &fonts, int font) {
             // Translate ends the object opened by SetFont, and SetTextPosition opens another in
             // the turned coordinates. There (-50, -2) lands at x = 60 + 2 = 62 and y = 400 - 50 =
             // 350 on the page. Font and rendering mode carry over the ET, so neither is written a
             // second time.
             compose::SaveState(w);
             compose::SetFont(w, fonts, font, 12);
             compose::SetTextRendering(w, 1);
             compose::Translate(w, 60, 400);
             compose::Rotate(w, 90);
             compose::SetTextPosition(w, -50, -2);
             compose::ShowText(w, fonts, "Up");
             compose::ContinueText(w, "");
             compose::SetTextRendering(w, 0);
             compose::RestoreState(w);
         },
         "q BT /FABCDE0 12 Tf 1 Tr ET 1 0 0 1 60 400 cm 0 1 -1 0 0 0 cm BT 1 0 0 1 -50 -2 Tm 12 TL (Up)Tj "
         "()'\n0 Tr ET Q "},
    };
    for (const auto &c : cases)
        ExpectOperators(c);
}

// The reset drops open saves as well as values. Font -1 means none is selected, and the cleared
// lineSetupDone makes the next text shown write its leading again.
TEST(ComposeDrawing, ResetGraphicsStateReturnsToThePageDefaults)
{
    Page page;
    compose::SaveState(page.w);
    compose::SetLineWidth(page.w, 3);
    compose::SetColor(page.w, ColorTarget::Both, 1, 0, 0);
    compose::SetFont(page.w, page.fonts.table, page.helvetica, 12);
    compose::ResetGraphicsState(page.w);
    const auto &graphics = page.graphics();
    EXPECT_EQ(graphics.depth, 0);
    EXPECT_FALSE(graphics.lineSetupDone);
    const auto &level = graphics.current();
    EXPECT_EQ(level.lineWidth, 1);
    EXPECT_EQ(level.fill.kind, 0);
    EXPECT_EQ(level.fill.components[0], 0);
    EXPECT_EQ(level.stroke.kind, 0);
    EXPECT_EQ(level.font, -1);
    EXPECT_EQ(level.leading, 0);
}

// Each drawing call must accept a null writer and simply return; for the void functions, getting
// past the call is the whole check. BeginTextObject reports false so that its caller can tell no
// object was opened, and TextWidth gives 0.
TEST(ComposeDrawing, NoWriterIsIgnored)
{
    fonts::FontTable fonts;
    {
        writer::Writer *w = nullptr;
        compose::ResetGraphicsState(w);
        compose::SaveState(w);
        compose::RestoreState(w);
        compose::Concat(w, 2, 0, 0, 2, 0, 0);
        compose::Translate(w, 1, 1);
        compose::Scale(w, 2, 2);
        compose::Rotate(w, 30);
        compose::SetLineWidth(w, 2);
        compose::MoveTo(w, 1, 1);
        compose::LineTo(w, 2, 2);
        compose::StrokePath(w);
        compose::SetColor(w, ColorTarget::Both, 1, 0, 0);
        EXPECT_FALSE(compose::BeginTextObject(w));
        compose::EndTextObject(w);
        compose::SetFont(w, fonts, 0, 12);
        compose::SetTextRendering(w, 1);
        compose::SetTextPosition(w, 1, 1);
        compose::ShowText(w, fonts, "x");
        compose::ContinueText(w, "x");
        EXPECT_EQ(compose::TextWidth(w, fonts, "x", 0, 12), 0);
    }
}

} // namespace
