// The objects of an installed Type 1 font in a document: a simple font with its whole program
// embedded, naming by glyph name the characters the document gives byte codes to.
#pragma once

#include "fonts/font_record.h"

#include <string>

namespace writer {
struct Writer;
}

namespace fonts {

// True when a glyph name alone gives a reader back `character`: a name of the Windows or Mac
// Latin character set that stands for it there, or "uniXXXX".
bool GlyphNameGivesCharacter(std::string_view glyphName, char32_t character);

// The ToUnicode CMap for the codes given to characters.
std::string Type1ToUnicodeCMap(const Type1Codes &codes);

// Font dictionary (/Subtype /Type1 with /FirstChar, /LastChar, /Widths), its /Encoding with the
// /Differences of the used codes, the font descriptor with /FontFile, and a /ToUnicode map when
// glyph names alone would not give the text back.
void WriteType1Font(writer::Writer *writer, const FontRecord &font);

} // namespace fonts
