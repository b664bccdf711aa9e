// Lines of shaped text: each run in its font, composite runs as glyph ids with the shaping's
// own placement, and the line's text kept for extraction.
#include "compose/drawing_runs.h"

#include "compose/drawing.h"
#include "fonts/font_table.h"
#include "writer/page_canvas.h"
#include "writer/pdf_format.h"
#include "writer/writer.h"

#include <cmath>
#include <cstdio>

namespace compose {

namespace {

// Moves smaller than half a unit of the widths written (1/1000 em) are rounding, not shaping.
bool IsMove(double thousandths) { return std::fabs(thousandths) >= 0.5; }

// The run's glyphs as their codes in the font (glyph_codes.h): "(codes) Tj" where shaping moved nothing, else
// "[(codes) n (codes)] TJ", with "Ts" around glyphs that shaping raised or lowered. Glyph ids
// are noted in their font, with the text they stand for.
void ShowCompositeRun(writer::Writer *w, fonts::EmbeddedFace &face, const TextRun &run, double size)
{
    std::string codes;            // glyphs since the last move
    std::string array;            // the TJ array so far
    bool moved = false;
    double rise = 0;
    auto endCodes = [&] {
        if (!codes.empty())
            array += writer::WriterLiteralString(codes);
        codes.clear();
    };
    auto move = [&](double thousandths) {
        if (!IsMove(thousandths))
            return;
        endCodes();
        array += " " + writer::FormatReal(-thousandths, 1) + " ";
        moved = true;
    };
    auto flush = [&] {
        endCodes();
        if (array.empty())
            return;
        if (moved)
            writer::WriteText(w, "[" + array + "] TJ ");
        else
            writer::WriteText(w, array + "Tj ");
        array.clear();
        moved = false;
    };
    for (const PlacedGlyph &glyph : run.glyphs) {
        const std::optional<fonts::GlyphCode> code = face.NoteGlyph(glyph.glyph, glyph.text);
        if (!code) {
            move(glyph.advance);
            continue;
        }
        const double wantedRise = glyph.offsetY * size / 1000.0;
        if (std::fabs(wantedRise - rise) > 0.001) {
            flush();
            writer::WriteFormatted(w, "%f Ts ", wantedRise);
            rise = wantedRise;
        }
        move(glyph.offsetX);
        codes += fonts::GlyphCodeBytes(*code);
        move(glyph.advance - glyph.fontWidth - glyph.offsetX);
    }
    flush();
    if (rise != 0)
        writer::WriteText(w, "0 Ts ");
}

// Whether the glyphs' own texts, in the order they stand, read as the line: then readers need
// no marked text (left-to-right text whose every glyph stands for one character of its own).
bool GlyphsReadAsTheLine(const ShapedLine &line, std::string_view text)
{
    if (line.rightToLeft)
        return true; // readers turn right-to-left glyphs into reading order themselves
    std::u32string read;
    for (const TextRun &run : line.runs) {
        if (!run.composite) {
            for (char c : run.codes)
                read.push_back(static_cast<unsigned char>(c)); // its character where that is ASCII
            continue;
        }
        for (const PlacedGlyph &glyph : run.glyphs) {
            if (glyph.text.size() != 1)
                return false;
            read += glyph.text;
        }
    }
    std::u32string typed;
    for (const DecodedCharacter &c : DecodeUtf8(text))
        typed.push_back(c.value);
    if (read.size() != typed.size())
        return false;
    return read == typed;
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

void ShowShapedLine(writer::Writer *w, fonts::FontTable &fonts, const ShapedLine &line, std::string_view text,
                    double size)
{
    if (!writer::IsValid(w) || line.runs.empty())
        return;
    // Readers extract a composite line's text from here, in reading order, whatever the glyphs
    // (clusters of several characters, reordered marks). Right-to-left text is left to the
    // glyphs' own text: readers turn glyphs from visual order into reading order themselves, and
    // would turn the marked text as well.
    const bool marked = line.composite && !GlyphsReadAsTheLine(line, text);
    if (marked)
        writer::WriteText(w, "/Span <</ActualText " + Utf16Hex(text) + ">> BDC ");
    for (const TextRun &run : line.runs) {
        const auto &level = writer::PageGraphics(w).current();
        if (level.font != run.font || level.fontSize != size)
            SetFont(w, fonts, run.font, size);
        if (!run.composite) {
            ShowText(w, fonts, run.codes);
            continue;
        }
        fonts::FontRecord *font = fonts.At(run.font);
        if (!font || !font->embedded)
            continue;
        PrepareTextShowing(w);
        ShowCompositeRun(w, *font->embedded, run, size);
        writer::PageGraphics(w).current().textX += run.width * size / 1000.0;
    }
    if (marked)
        writer::WriteText(w, "EMC ");
}

} // namespace compose
