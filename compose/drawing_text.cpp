// Text objects of the drawing layer: font, rendering mode, position, shown lines
// and their width.
#include "compose/drawing.h"

#include "fonts/font_table.h"
#include "fonts/text_width.h"
#include "writer/page_canvas.h"
#include "writer/pdf_format.h"
#include "writer/resources.h"
#include "writer/writer.h"

namespace compose {

namespace {

// Writes the PDF text operators of a page and keeps the current graphics level in step with them,
// so that a setting already in force can be skipped and the next position computed. Setting a
// font, mode or position opens a text object if none is open. Showing text does the same and then
// writes the line setup, whose flag is cleared when an object opens or the leading changes.
// ShowText moves the tracked position along the line, while ContinueText goes back to the line
// start and down by the leading.
void WriteTextMatrix(writer::Writer *writer, double x, double y)
{
    writer::WriteFormatted(writer, "%f %f %f %f %f %f Tm ", 1, 0, 0, 1, x, y);
    auto &level = writer::PageGraphics(writer).current();
    level.textX = level.lineStartX = x;
    level.textY = level.lineStartY = y;
}

// Leading, word and character spacing once per text object (Tj and ' use them).
void WriteLineSetup(writer::Writer *writer)
{
    auto &graphics = writer::PageGraphics(writer);
    if (graphics.lineSetupDone)
        return;
    const auto &level = graphics.current();
    writer::WriteFormatted(writer, "%f TL ", level.leading);
    if (level.wordSpacing != 0)
        writer::WriteFormatted(writer, "%f Tw ", level.wordSpacing);
    if (level.charSpacing != 0)
        writer::WriteFormatted(writer, "%f Tc ", level.charSpacing);
    graphics.lineSetupDone = true;
}

// An unchanged leading keeps the line setup valid. A new one clears the flag, so the next shown
// line writes TL again, even in the middle of a text object.
void SetLeading(writer::Writer *writer, double leading)
{
    auto &graphics = writer::PageGraphics(writer);
    if (graphics.current().leading == leading)
        return;
    graphics.current().leading = leading;
    graphics.lineSetupDone = false;
}

} // namespace

// True only when this call opened the object, which tells PrepareTextShowing that no position has
// been set in it yet. PDF text objects cannot nest, so an open one is left as it is.
bool BeginTextObject(writer::Writer *writer)
{
    if (!writer::IsValid(writer))
        return false;
    auto &graphics = writer::PageGraphics(writer);
    if (graphics.contentState == writer::kContentText)
        return false;
    writer::WriteText(writer, "BT ");
    graphics.contentState = writer::kContentText;
    graphics.lineSetupDone = false;
    auto &level = graphics.current();
    // BT resets the text matrix to the identity, so the tracked position and line start go back to
    // the origin with it.
    level.textX = level.textY = 0;
    level.lineStartX = level.lineStartY = 0;
    return true;
}

void EndTextObject(writer::Writer *writer)
{
    if (!writer::IsValid(writer))
        return;
    auto &graphics = writer::PageGraphics(writer);
    if (graphics.contentState != writer::kContentText)
        return;
    writer::WriteText(writer, "ET ");
    graphics.contentState = writer::kContentPage;
}

// A size of 0 or an unknown font index returns before anything is written, so the level keeps its
// previous font.
void SetFont(writer::Writer *writer, fonts::FontTable &fonts, int fontIndex, double size)
{
    if (!writer::IsValid(writer) || size == 0)
        return;
    fonts::FontRecord *font = fonts.At(fontIndex);
    if (font == nullptr)
        return;
    BeginTextObject(writer);
    writer::WriteFormatted(writer, "/%s %f Tf ", writer::ResourceName(writer, writer::ResourceFamily::Font, fontIndex), size);
    auto &level = writer::PageGraphics(writer).current();
    level.font = fontIndex;
    level.fontSize = size;
    font->used = true;
    writer::UseResourceOnPage(writer, writer::ResourceFamily::Font, fontIndex, font->objectId);
    writer::MarkProcSets(writer, writer::kProcText);
    // The leading follows the font size: after a 12 point font, ContinueText goes down 12 points.
    // This replaces any leading set before.
    SetLeading(writer, size);
}

void SetTextRendering(writer::Writer *writer, int mode)
{
    if (!writer::IsValid(writer) || mode < 0 || mode > 7)
        return;
    // Checked before BeginTextObject, so that asking for the mode already in force does not open
    // an empty text object.
    if (writer::PageGraphics(writer).current().renderingMode == mode)
        return;
    BeginTextObject(writer);
    writer::WriteFormatted(writer, "%d Tr ", mode);
    writer::PageGraphics(writer).current().renderingMode = mode;
}

// Tm sets the matrix outright instead of adding to it, so x and y are absolute within the current
// coordinate system. They also become the line start that ContinueText returns to.
void SetTextPosition(writer::Writer *writer, double x, double y)
{
    if (!writer::IsValid(writer))
        return;
    BeginTextObject(writer);
    WriteTextMatrix(writer, x, y);
}

void PrepareTextShowing(writer::Writer *writer)
{
    if (!writer::IsValid(writer))
        return;
    if (BeginTextObject(writer)) {
        const auto &level = writer::PageGraphics(writer).current();
        WriteTextMatrix(writer, level.textX, level.textY);
    }
    WriteLineSetup(writer);
}

void ShowText(writer::Writer *writer, const fonts::FontTable &fonts, std::string_view text)
{
    if (!writer::IsValid(writer) || text.empty())
        return;
    PrepareTextShowing(writer);
    writer::WriteText(writer, writer::WriterLiteralString(text));
    writer::WriteText(writer, "Tj ");
    auto &level = writer::PageGraphics(writer).current();
    // Only textX advances; the line start stays, so a later ContinueText begins under the start of
    // this line and not under its end.
    level.textX += TextWidth(writer, fonts, text, level.font, level.fontSize);
    // Clipping modes take effect when the text object ends.
    if (level.renderingMode > 3)
        EndTextObject(writer);
}

void ContinueText(writer::Writer *writer, std::string_view text)
{
    if (!writer::IsValid(writer))
        return;
    auto &level = writer::PageGraphics(writer).current();
    // Taken before BeginTextObject can run, because opening an object zeroes the same level. With
    // a line start of 72, a textY of 700 and a leading of 12, the next line goes to 72, 688.
    const double x = level.lineStartX;
    const double y = level.textY - level.leading;
    if (writer::PageGraphics(writer).contentState == writer::kContentText) {
        level.textX = x;
        level.textY = y;
        // Must come before the string: the ' operator moves down by the TL in force and then shows
        // the text. An empty text still moves down a line here, unlike in ShowText.
        WriteLineSetup(writer);
        writer::WriteText(writer, writer::WriterLiteralString(text));
        writer::WriteText(writer, "'\n");
        return;
    }
    BeginTextObject(writer);
    WriteTextMatrix(writer, x, y);
    WriteLineSetup(writer);
    writer::WriteText(writer, writer::WriterLiteralString(text));
    writer::WriteText(writer, "Tj ");
}

float TextWidth(const writer::Writer *writer, const fonts::FontTable &fonts, std::string_view text, int fontIndex,
                double size)
{
    if (!writer::IsValid(writer))
        return 0;
    const fonts::FontRecord *font = fonts.At(fontIndex);
    if (font == nullptr || text.empty())
        return 0;
    const auto &level = writer::OpenPage(writer).graphics.current();
    fonts::TextMeasureState state;
    state.charSpacing = level.charSpacing;
    state.wordSpacing = level.wordSpacing;
    // The level holds the scaling as a factor, while the measuring state gets a percentage: 1
    // becomes 100.
    state.horizontalScaling = level.horizontalScaling * 100;
    // Our text matrices are all translations (Tm 1 0 0 1 x y), so their first element is 1.
    state.matrixA = 1;
    return static_cast<float>(fonts::TextWidth(*font, text, text.size(), size, state));
}

} // namespace compose
