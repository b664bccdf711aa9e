/*
 * Writes the PDF objects for one Type 1 font of a document: font dictionary, encoding, descriptor,
 * font program and, when needed, a ToUnicode map. WriteType1Font reserves the object ids first,
 * because the dictionaries refer to objects written after them. Codes, glyphs and characters come
 * from Type1Codes, so assigning must be finished by then: a code given later would be missing from
 * the widths, the encoding and the map.
 */
#include "fonts/type1_objects.h"

#include "fonts/encodings.h"
#include "fonts/font_streams.h"
#include "writer/pdf_format.h"
#include "writer/writer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace fonts {

namespace {

using writer::Writer;

// Cuts toward zero, so -15.5 becomes -15. The clamp keeps the cast to int defined.
int Trunc(double value) { return static_cast<int>(std::trunc(std::clamp(value, -1e9, 1e9))); }

// One code whose glyph name does not lead back to its character is enough to call for a map. A
// font without codes gives true and so gets no map.
bool NamesGiveText(const Type1Codes &codes)
{
    for (std::uint8_t code : codes.UsedCodes()) {
        const Type1Glyph *glyph = codes.GlyphOf(code);
        if (!glyph || !GlyphNameGivesCharacter(glyph->name, codes.CharacterOf(code)))
            return false;
    }
    return true;
}

} // namespace

bool GlyphNameGivesCharacter(std::string_view glyphName, char32_t character)
{
    // A reader takes a name for the character of its first code in these sets ("space" is
    // U+0020, though U+00A0 shows the same glyph).
    for (const EncodingRecord *encoding : {&WinAnsiEncoding(), &MacRomanEncoding()}) {
        for (std::size_t code = 0; code < 256; ++code) {
            // The first match settles the answer, even when it is no: a name found here for
            // another character is not tried in the second set.
            if (encoding->glyphNames[code] == glyphName)
                return encoding->unicode[code] == character;
        }
    }
    // Four hex digits reach no further than U+FFFF, and surrogates are not characters. The digits
    // are compared in upper case: U+00E9 needs the name uni00E9.
    if (character > 0xFFFF || (character >= 0xD800 && character < 0xE000))
        return false;
    char name[16];
    std::snprintf(name, sizeof name, "uni%04X", static_cast<unsigned>(character));
    return glyphName == name;
}

std::string Type1ToUnicodeCMap(const Type1Codes &font)
{
    std::string cmap = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                       "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                       "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                       "1 begincodespacerange\n<00> <FF>\nendcodespacerange\n";
    const std::vector<std::uint8_t> codes = font.UsedCodes();
    char code[8];
    // A bfchar block may hold at most 100 entries, so 250 codes come out as blocks of 100, 100 and
    // 50. Without codes no block is written.
    for (std::size_t first = 0; first < codes.size(); first += 100) {
        const std::size_t count = std::min<std::size_t>(100, codes.size() - first);
        cmap += std::to_string(count) + " beginbfchar\n";
        for (std::size_t i = first; i < first + count; ++i) {
            // For code 0x41 this gives "<41> <", six characters and the NUL, which fits the buffer
            // of eight.
            std::snprintf(code, sizeof code, "<%02X> <", static_cast<unsigned>(codes[i]));
            cmap += code;
            AppendUtf16Hex(cmap, font.CharacterOf(codes[i]));
            cmap += ">\n";
        }
        cmap += "endbfchar\n";
    }
    cmap += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    return cmap;
}

void WriteType1Font(Writer *w, const FontRecord &font)
{
    if (!font.type1)
        return;
    const Type1Codes &type1 = *font.type1;
    const std::string name = writer::EscapeWriterName(type1.Font().PostScriptName());
    const std::vector<std::uint8_t> codes = type1.UsedCodes();
    // A font no text went to still needs a valid range: the space alone.
    const int firstChar = codes.empty() ? 32 : codes.front();
    const int lastChar = codes.empty() ? 32 : codes.back();
    const long encoding = writer::NewObjectId(w);
    const long descriptor = writer::NewObjectId(w);
    const long fontFile = writer::NewObjectId(w);
    // 0 stands for no map; the tests of toUnicode further down rely on it.
    const long toUnicode = NamesGiveText(type1) ? 0 : writer::NewObjectId(w);

    writer::BeginObject(w, font.objectId);
    writer::WriteFormatted(w, " <</Type /Font /Subtype /Type1 /BaseFont /%s /FirstChar %d /LastChar %d /Widths [", name,
                           firstChar, lastChar);
    // /Widths needs an entry for each code from first to last, so gaps get 0: codes 65 and 67 give
    // three widths, the middle one 0. The counter is an int because a byte would wrap at 255 and
    // never end the loop.
    for (int code = firstChar; code <= lastChar; ++code) {
        const Type1Glyph *glyph = type1.GlyphOf(static_cast<std::uint8_t>(code));
        writer::WriteFormatted(w, " %d", glyph ? glyph->width : 0);
    }
    writer::WriteFormatted(w, " ] /Encoding %ld 0 R /FontDescriptor %ld 0 R ", writer::ObjectNumber(w, encoding),
                           writer::ObjectNumber(w, descriptor));
    if (toUnicode)
        writer::WriteFormatted(w, "/ToUnicode %ld 0 R ", writer::ObjectNumber(w, toUnicode));
    writer::WriteText(w, ">> endobj ");

    writer::BeginObject(w, encoding);
    writer::WriteText(w, " <</Type /Encoding /Differences [");
    // A number is written only where a run begins: codes 65, 66 and 70 give 65 and two names, then
    // 70 and one name. Starting at -1 makes the first code write its number.
    int expected = -1; // the code the previous name stands for plus one
    for (std::uint8_t code : codes) {
        if (code != expected)
            writer::WriteFormatted(w, " %d", static_cast<int>(code));
        // GlyphOf does not give nullptr here, because CodeFor assigns codes only to characters
        // whose glyph the font has.
        writer::WriteFormatted(w, " /%s", writer::EscapeWriterName(type1.GlyphOf(code)->name));
        expected = code + 1;
    }
    writer::WriteText(w, " ] >> endobj ");

    const Type1Metrics &metrics = type1.Font().Metrics();
    writer::BeginObject(w, descriptor);
    writer::WriteFormatted(w, " <</Type /FontDescriptor /FontName /%s /Flags %ld ", name, font.flags);
    writer::WriteFormatted(w, "/FontBBox [%d %d %d %d] ", metrics.boundingBox[0], metrics.boundingBox[1],
                           metrics.boundingBox[2], metrics.boundingBox[3]);
    writer::WriteFormatted(w, "/ItalicAngle %d /Ascent %d /Descent %d /CapHeight %d /StemV %d ",
                           Trunc(metrics.italicAngle), metrics.ascent, metrics.descent, metrics.capHeight,
                           metrics.stemV);
    // Without an x in the font the height is 0, and the entry is left out rather than written as
    // 0.
    if (metrics.xHeight > 0)
        writer::WriteFormatted(w, "/XHeight %d ", metrics.xHeight);
    writer::WriteFormatted(w, "/FontFile %ld 0 R >> endobj ", writer::ObjectNumber(w, fontFile));

    const Type1Program &program = type1.Font().Program();
    // The lengths tell a reader where to split the stream, so they must match the order and sizes
    // of the parts in Joined. The trailer counts 8 * 65 + 12 = 532 bytes.
    const std::string lengths = "/Length1 " + std::to_string(program.clearText.size()) + " /Length2 " +
                                std::to_string(program.encrypted.size()) + " /Length3 " +
                                std::to_string(Type1Program::Trailer().size()) + " ";
    WriteFontStream(w, fontFile, lengths, program.Joined());
    if (toUnicode)
        WriteFontStream(w, toUnicode, "", Type1ToUnicodeCMap(type1));
}

} // namespace fonts
