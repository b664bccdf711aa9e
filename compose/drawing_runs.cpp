// Lines of shaped text: each run in its font, composite runs as glyph ids with the shaping's
// own placement, and the line's text kept for extraction.
#include "compose/drawing_runs.h"

#include "compose/drawing.h"
#include "writer/pdf_format.h"
#include "writer/writer.h"

#include <cmath>
#include <cstdio>

namespace compose {

namespace {

// A TJ number: how far to move back (thousandths of the font size).
void AppendMove(std::string &array, double thousandths)
{
    if (std::fabs(thousandths) < 0.01)
        return;
    char number[32];
    std::snprintf(number, sizeof number, " %.2f ", -thousandths);
    array += number;
}

// The run's glyphs as "[<gid> n <gid>] TJ", with "Ts" around glyphs that shaping raised or
// lowered. Glyph ids are noted in their font, with the text they stand for.
void ShowCompositeRun(writer::Writer *w, fonts::EmbeddedFace &face, const TextRun &run, double size)
{
    std::string array;
    double rise = 0;
    auto flush = [&] {
        if (array.empty())
            return;
        writer::WriteText(w, "[" + array + "] TJ ");
        array.clear();
    };
    for (const PlacedGlyph &glyph : run.glyphs) {
        face.NoteGlyph(glyph.glyph, glyph.text);
        const double wantedRise = glyph.offsetY * size / 1000.0;
        if (std::fabs(wantedRise - rise) > 0.001) {
            flush();
            writer::WriteFormatted(w, "%f Ts ", wantedRise);
            rise = wantedRise;
        }
        AppendMove(array, glyph.offsetX);
        char hex[8];
        std::snprintf(hex, sizeof hex, "<%04X>", static_cast<unsigned>(glyph.glyph & 0xFFFF));
        array += hex;
        AppendMove(array, glyph.advance - glyph.fontWidth - glyph.offsetX);
    }
    flush();
    if (rise != 0)
        writer::WriteText(w, "0 Ts ");
}

// A string of UTF-16BE with its byte order mark, as a hexadecimal string.
std::string Utf16Hex(std::string_view utf8)
{
    std::string hex = "<FEFF";
    char unit[16];
    for (const DecodedCharacter &c : DecodeUtf8(utf8)) {
        if (c.value >= 0x10000) {
            const char32_t v = c.value - 0x10000;
            std::snprintf(unit, sizeof unit, "%04X%04X", static_cast<unsigned>(0xD800 + (v >> 10)),
                          static_cast<unsigned>(0xDC00 + (v & 0x3FF)));
        } else {
            std::snprintf(unit, sizeof unit, "%04X", static_cast<unsigned>(c.value));
        }
        hex += unit;
    }
    return hex + ">";
}

} // namespace

void ShowShapedLine(writer::Writer *w, const ShapedLine &line, std::string_view text, double size)
{
    if (!writer::IsValid(w) || line.runs.empty())
        return;
    // Readers extract a composite line's text from here, in reading order, whatever the glyphs.
    // Right-to-left text is left to the glyphs' own text: readers turn glyphs from visual order
    // to reading order themselves, and would turn the marked text as well.
    const bool marked = line.composite && !line.rightToLeft;
    if (marked)
        writer::WriteText(w, "/Span <</ActualText " + Utf16Hex(text) + ">> BDC ");
    for (const TextRun &run : line.runs) {
        const auto &level = w->page.graphics.current();
        if (level.font != run.font || level.fontSize != size)
            SetFont(w, run.font, size);
        if (!run.composite) {
            ShowText(w, run.codes);
            continue;
        }
        fonts::FontRecord *font = w->fonts.At(run.font);
        if (!font || !font->embedded)
            continue;
        if (BeginTextObject(w))
            SetTextPosition(w, level.textX, level.textY);
        ShowCompositeRun(w, *font->embedded, run, size);
        w->page.graphics.current().textX += run.width * size / 1000.0;
    }
    if (marked)
        writer::WriteText(w, "EMC ");
}

} // namespace compose
