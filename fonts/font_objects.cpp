#include "fonts/font_objects.h"

#include "fonts/code_page_font.h"
#include "fonts/encodings.h"
#include "fonts/font_selection.h"
#include "fonts/font_streams.h"
#include "fonts/glyph_codes.h"
#include "fonts/type1_objects.h"
#include "writer/pdf_format.h"
#include "writer/string_encryption.h"
#include "writer/writer.h"

#include <cmath>
#include <cstdio>

namespace fonts {

namespace {

using writer::Writer;

int Trunc(double value) { return static_cast<int>(std::trunc(std::clamp(value, -1e9, 1e9))); }

NewObjectIdFunction IdSource(Writer *w)
{
    return [w] { return writer::NewObjectId(w); };
}

// "/Encoding /Name " or "/Encoding N 0 R " (returning the new encoding object's id), or nothing.
long WriteEncodingEntry(Writer *w, const EncodingTable &encodings, const FontRecord &font)
{
    if (font.encoding == kBuiltinEncoding)
        return 0;
    const EncodingRecord *encoding = encodings.At(font.encoding);
    if (!encoding)
        return 0;
    if (!encoding->pdfName.empty()) {
        writer::WriteFormatted(w, "/Encoding /%s ", encoding->pdfName);
        return 0;
    }
    long id = writer::NewObjectId(w);
    writer::WriteFormatted(w, "/Encoding %ld 0 R ", writer::ObjectNumber(w, id));
    return id;
}

void WriteEncodingObject(Writer *w, const EncodingTable &encodings, long id, const FontRecord &font)
{
    const EncodingRecord *encoding = encodings.At(font.encoding);
    writer::BeginObject(w, id);
    writer::WriteText(w, " <</Type /Encoding /Differences[0 ");
    for (int code = 0; code < 256; ++code) {
        std::string_view glyph = encoding ? encoding->glyphNames[static_cast<std::size_t>(code)] : std::string_view();
        writer::WriteFormatted(w, "/%s ", glyph.empty() ? std::string_view(".notdef") : glyph);
    }
    writer::WriteText(w, "] >> endobj ");
}

void WriteStandardFont(Writer *w, const EncodingTable &encodings, const FontRecord &font)
{
    writer::BeginObject(w, font.objectId);
    writer::WriteText(w, " <</Type /Font /Subtype /Type1 ");
    long encodingId = WriteEncodingEntry(w, encodings, font);
    writer::WriteFormatted(w, "/BaseFont /%s >> endobj ", writer::EscapeWriterName(font.name));
    if (encodingId)
        WriteEncodingObject(w, encodings, encodingId, font);
}

void WriteSimpleFont(Writer *w, const EncodingTable &encodings, FontRecord &font, int index)
{
    const std::string name = writer::EscapeWriterName(font.name);
    writer::BeginObject(w, font.objectId);
    writer::WriteText(w, " <</Type /Font ");
    writer::WriteText(w, font.kind == FontKind::Cff ? "/Subtype /Type1 " : "/Subtype /TrueType ");
    writer::WriteFormatted(w, "/Name /F%d /BaseFont /%s  /FirstChar 0 /LastChar 255 /Widths [ ", index, name);
    for (int line = 0; line < 16; ++line) {
        for (int i = 0; i < 16; ++i)
            writer::WriteFormatted(w, " %d", font.widths[static_cast<std::size_t>(line * 16 + i)]);
        writer::WriteChar(w, ' ');
    }
    writer::WriteText(w, "] ");
    long encodingId = WriteEncodingEntry(w, encodings, font);
    long descriptor = writer::NewObjectId(w);
    writer::WriteFormatted(w, "/FontDescriptor %ld 0 R >> endobj ", writer::ObjectNumber(w, descriptor));

    writer::BeginObject(w, descriptor);
    writer::WriteText(w, " <</Type /FontDescriptor ");
    writer::WriteFormatted(w, "/Ascent %d /CapHeight %d /Descent %d /Flags %ld ", font.ascender, font.capHeight,
                           font.descender, font.flags);
    writer::WriteFormatted(w, "/FontBBox[%d %d %d %d] ", Trunc(font.boundingBox[0]), Trunc(font.boundingBox[1]),
                           Trunc(font.boundingBox[2]), Trunc(font.boundingBox[3]));
    writer::WriteFormatted(w, "/FontName /%s /ItalicAngle %d /StemV %d ", name, Trunc(font.italicAngle), font.stemV);
    if (font.stemH > 0)
        writer::WriteFormatted(w, "/StemH %d ", font.stemH);
    if (font.xHeight > 0)
        writer::WriteFormatted(w, "/XHeight %d ", font.xHeight);
    writer::WriteText(w, ">> endobj ");
    if (encodingId)
        WriteEncodingObject(w, encodings, encodingId, font);
    font.trueTypeTables.reset();
}

// A string value of a font object: hexadecimal and encrypted when the output is.
std::string FontString(Writer *w, long id, std::string_view value)
{
    if (writer::IsOutputEncrypted(w))
        return "<" + writer::HexString(writer::EncryptString(w, value, writer::ObjectNumber(w, id), 0), true) + "> ";
    return writer::WriterLiteralString(value) + " ";
}

// "/DW 1000 /W [...]": the widths of the CIDs the document shows, runs of consecutive CIDs in
// one array each.
void WriteCodePageWidths(Writer *w, const CodePageFont &codePage)
{
    writer::WriteText(w, "/DW 1000 /W [");
    std::uint32_t next = 0;
    bool open = false;
    for (const auto &[cid, width] : codePage.Widths()) {
        if (!open || cid != next) {
            writer::WriteText(w, open ? "] " : " ");
            writer::WriteFormatted(w, "%ld [", static_cast<long>(cid));
            open = true;
        }
        writer::WriteFormatted(w, " %d", width);
        next = cid + 1;
    }
    writer::WriteText(w, open ? "] ] " : "] ");
}

void WriteFontString(Writer *w, long id, std::string_view value) { writer::WriteText(w, FontString(w, id, value)); }

void WriteCompositeFont(Writer *w, FontRecord &font)
{
    const std::string name = writer::EscapeWriterName(font.name);
    const DoubleByteForm form = DoubleByteFormFor(font.charset);
    long descriptor = writer::NewObjectId(w);
    long descendant = writer::NewObjectId(w);

    writer::BeginObject(w, font.objectId);
    writer::WriteFormatted(w, " <</Type /Font /Subtype /Type0 /BaseFont /%s /DescendantFonts [%ld 0 R] ", name,
                           writer::ObjectNumber(w, descendant));
    writer::WriteFormatted(w, "/Encoding /%s >> endobj ", form.cmap);

    writer::BeginObject(w, descendant);
    writer::WriteFormatted(w, " <</Type /Font /Subtype /CIDFontType2 /BaseFont /%s ", name);
    writer::WriteFormatted(w, "/WinCharSet %d/FontDescriptor %ld 0 R /CIDSystemInfo << /Registry", font.charset,
                           writer::ObjectNumber(w, descriptor));
    WriteFontString(w, descendant, "Adobe");
    writer::WriteText(w, "/Ordering");
    WriteFontString(w, descendant, form.ordering);
    writer::WriteFormatted(w, "/Supplement %d >> ", form.supplement);
    if (font.codePage)
        WriteCodePageWidths(w, *font.codePage);
    writer::WriteText(w, ">> endobj ");

    writer::BeginObject(w, descriptor);
    writer::WriteFormatted(w, " <</Type /FontDescriptor /FontName /%s /Flags %ld ", name, font.flags);
    writer::WriteFormatted(w, "/FontBBox [%d %d %d %d] ", Trunc(font.boundingBox[0]), Trunc(font.boundingBox[1]),
                           Trunc(font.boundingBox[2]), Trunc(font.boundingBox[3]));
    writer::WriteFormatted(w, "/MissingWidth 500 /ItalicAngle %d /StemV %d ", Trunc(font.italicAngle), font.stemV);
    if (font.stemH > 0)
        writer::WriteFormatted(w, "/StemH %d ", font.stemH);
    if (font.stemV > 0)
        writer::WriteFormatted(w, "/StdVW %d ", font.stemV);
    if (font.xHeight > 0)
        writer::WriteFormatted(w, "/XHeight %d ", font.xHeight);
    writer::WriteFormatted(w, "/CapHeight %d /Ascent %d /Descent %d ", font.capHeight, font.ascender, font.descender);
    writer::WriteText(w, "/Leading 141 /MaxWidth 1000 /AvgWidth 500 /Style << /Panose <");
    const std::string panose(12, '\0');
    if (writer::IsOutputEncrypted(w))
        writer::WriteText(w, writer::HexString(writer::EncryptString(w, panose, writer::ObjectNumber(w, descriptor), 0), true));
    else
        writer::WriteText(w, writer::HexString(panose, false));
    writer::WriteText(w, "> >> >> endobj ");
    font.trueTypeTables.reset();
}

// Six capital letters that name the subset, taken from the glyphs it holds: the same glyphs
// give the same name, so output stays repeatable.
std::string SubsetTag(const EmbeddedFace &face)
{
    std::uint64_t hash = 1469598103934665603ULL;
    for (const auto &[glyph, text] : face.UsedGlyphs()) {
        hash ^= glyph;
        hash *= 1099511628211ULL;
    }
    std::string tag;
    for (int i = 0; i < 6; ++i) {
        tag.push_back(static_cast<char>('A' + hash % 26));
        hash /= 26;
    }
    return tag;
}

// The CIDToGIDMap of short codes: two bytes per CID up to the last one used, each naming the
// glyph (in the subset, or in the whole font when there is no subset) that the CID stands for.
std::string GlyphMap(const std::vector<std::pair<GlyphCode, std::uint32_t>> &glyphOfCode,
                     const std::optional<FontSubset> &subset)
{
    if (glyphOfCode.empty())
        return std::string(2, '\0');
    std::string map(2 * (static_cast<std::size_t>(glyphOfCode.back().first.value) + 1), '\0');
    for (const auto &[code, glyph] : glyphOfCode) {
        std::uint32_t target = glyph;
        if (subset) {
            const auto renumbered = subset->newGlyphs.find(glyph);
            target = renumbered != subset->newGlyphs.end() ? renumbered->second : 0;
        }
        map[2 * code.value] = static_cast<char>((target >> 8) & 0xFF);
        map[2 * code.value + 1] = static_cast<char>(target & 0xFF);
    }
    return map;
}

// A font embedded with the subset of its glyphs that the document shows: a Type 0 font (short
// codes with their CMap, or Identity-H for CFF fonts: see glyph_codes.h), a CID font with the
// glyphs' widths, the font program, and a ToUnicode map for text extraction.
void WriteEmbeddedFont(Writer *w, FontRecord &font)
{
    EmbeddedFace &face = *font.embedded;
    const bool shortCodes = face.Coding() == GlyphCoding::Short;
    const std::string tag = SubsetTag(face);
    const std::string baseName = tag + "+" + writer::EscapeWriterName(face.PostScriptName());
    const long descendant = writer::NewObjectId(w);
    const long descriptor = writer::NewObjectId(w);
    const long toUnicode = writer::NewObjectId(w);
    const long codeMap = shortCodes ? writer::NewObjectId(w) : 0;
    const std::optional<FontSubset> subset = face.Subset();
    const long fontFile = subset ? writer::NewObjectId(w) : 0;
    // CFF glyphs are found by their CIDs in the program itself.
    const long glyphMap = shortCodes && !face.IsCff() ? writer::NewObjectId(w) : 0;

    // The glyphs by their codes (CIDs), and what each stands for.
    std::vector<std::pair<GlyphCode, std::uint32_t>> glyphOfCode;
    std::vector<std::pair<GlyphCode, const std::u32string *>> textOfCode;
    for (const auto &[glyph, code] : face.GlyphCodes()) {
        glyphOfCode.emplace_back(code, glyph);
        const auto text = face.UsedGlyphs().find(glyph);
        textOfCode.emplace_back(code, text != face.UsedGlyphs().end() ? &text->second : nullptr);
    }
    std::sort(glyphOfCode.begin(), glyphOfCode.end());
    std::sort(textOfCode.begin(), textOfCode.end(),
              [](const auto &a, const auto &b) { return a.first < b.first; });

    writer::BeginObject(w, font.objectId);
    writer::WriteFormatted(w, " <</Type /Font /Subtype /Type0 /BaseFont /%s ", baseName);
    if (codeMap)
        writer::WriteFormatted(w, "/Encoding %ld 0 R ", writer::ObjectNumber(w, codeMap));
    else
        writer::WriteText(w, "/Encoding /Identity-H ");
    writer::WriteFormatted(w, "/DescendantFonts [%ld 0 R] /ToUnicode %ld 0 R >> endobj ",
                           writer::ObjectNumber(w, descendant), writer::ObjectNumber(w, toUnicode));

    writer::BeginObject(w, descendant);
    writer::WriteFormatted(w, " <</Type /Font /Subtype /%s /BaseFont /%s /CIDSystemInfo << /Registry",
                           face.IsCff() ? "CIDFontType0" : "CIDFontType2", baseName);
    WriteFontString(w, descendant, "Adobe");
    writer::WriteText(w, "/Ordering");
    WriteFontString(w, descendant, "Identity");
    writer::WriteFormatted(w, "/Supplement 0 >> /FontDescriptor %ld 0 R ", writer::ObjectNumber(w, descriptor));
    if (glyphMap)
        writer::WriteFormatted(w, "/CIDToGIDMap %ld 0 R ", writer::ObjectNumber(w, glyphMap));
    writer::WriteFormatted(w, "/DW %d /W [", face.GlyphWidth(0));
    for (const auto &[code, glyph] : glyphOfCode)
        writer::WriteFormatted(w, " %ld [%d]", static_cast<long>(code.value), face.GlyphWidth(glyph));
    writer::WriteText(w, " ] >> endobj ");

    writer::BeginObject(w, descriptor);
    writer::WriteFormatted(w, " <</Type /FontDescriptor /FontName /%s /Flags %ld ", baseName, font.flags);
    writer::WriteFormatted(w, "/FontBBox [%d %d %d %d] ", Trunc(font.boundingBox[0]), Trunc(font.boundingBox[1]),
                           Trunc(font.boundingBox[2]), Trunc(font.boundingBox[3]));
    writer::WriteFormatted(w, "/ItalicAngle %d /Ascent %d /Descent %d /CapHeight %d /StemV %d ",
                           Trunc(font.italicAngle), font.ascender, font.descender, font.capHeight, font.stemV);
    if (font.xHeight > 0)
        writer::WriteFormatted(w, "/XHeight %d ", font.xHeight);
    if (fontFile)
        writer::WriteFormatted(w, "/%s %ld 0 R ", face.IsCff() ? "FontFile3" : "FontFile2",
                               writer::ObjectNumber(w, fontFile));
    writer::WriteText(w, ">> endobj ");

    WriteFontStream(w, toUnicode, "", GlyphCodeToUnicode(face.Coding(), textOfCode));
    if (codeMap) {
        const std::string name = tag + "-Codes";
        WriteFontStream(w, codeMap,
                        "/Type /CMap /CMapName /" + name + " /CIDSystemInfo << /Registry " +
                            FontString(w, codeMap, "Adobe") + "/Ordering " + FontString(w, codeMap, "Identity") +
                            "/Supplement 0 >> ",
                        ShortCodesCMap(name));
    }
    if (glyphMap)
        WriteFontStream(w, glyphMap, "", GlyphMap(glyphOfCode, subset));
    if (fontFile) {
        const std::string_view bytes(reinterpret_cast<const char *>(subset->program.data()), subset->program.size());
        if (subset->bareCff)
            WriteFontStream(w, fontFile, "/Subtype /CIDFontType0C ", bytes);
        else if (face.IsCff())
            WriteFontStream(w, fontFile, "/Subtype /OpenType ", bytes);
        else
            WriteFontStream(w, fontFile, "/Length1 " + std::to_string(bytes.size()) + " ", bytes);
    }
}

} // namespace

int FindStandardFont(Writer *w, DocumentFonts &fonts, std::string_view name, std::string_view encodingName)
{
    if (!writer::IsValid(w))
        return -1;
    return fonts::FindStandardFont(fonts.table, fonts.encodings, name, encodingName, IdSource(w));
}

int FindSystemFont(Writer *w, DocumentFonts &fonts, std::string_view faceName)
{
    if (!writer::IsValid(w))
        return -1;
    return fonts::FindSystemFont(fonts.table, fonts.encodings, faceName, IdSource(w));
}

int SelectTextFont(Writer *w, DocumentFonts &fonts, std::string_view name)
{
    if (!writer::IsValid(w))
        return -1;
    return fonts::SelectTextFont(fonts.table, fonts.encodings, name, fonts.encodingName, IdSource(w));
}

int FindEmbeddedFont(Writer *w, DocumentFonts &fonts, std::string_view faceName)
{
    if (!writer::IsValid(w))
        return -1;
    return fonts::FindEmbeddedFont(fonts.table, faceName, IdSource(w));
}

int FindFallbackFont(Writer *w, DocumentFonts &fonts, int base, char32_t character)
{
    if (!writer::IsValid(w))
        return -1;
    return fonts::FindFallbackFont(fonts.table, base, character, IdSource(w));
}

void WriteFontObjects(Writer *w, DocumentFonts &fonts)
{
    if (!writer::IsValid(w))
        return;
    for (int index = 0; index < fonts.table.Count(); ++index) {
        FontRecord *font = fonts.table.At(index);
        if (!font)
            continue;
        if (font->embedded)
            WriteEmbeddedFont(w, *font);
        else if (font->kind == FontKind::Standard)
            WriteStandardFont(w, fonts.encodings, *font);
        else if (font->type1)
            WriteType1Font(w, *font);
        else if (font->cjk)
            WriteCompositeFont(w, *font);
        else
            WriteSimpleFont(w, fonts.encodings, *font, index);
    }
}

} // namespace fonts
