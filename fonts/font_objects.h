// Fonts of a document: selection into its tables, and the font dictionaries written
// when the document is saved.
#pragma once

#include "fonts/encodings.h"
#include "fonts/font_table.h"

#include <string>
#include <string_view>

namespace writer {
struct Writer;
}

namespace fonts {

// The fonts loaded for one document and the encodings they use.
struct DocumentFonts {
    FontTable table;
    EncodingTable encodings;
    std::string encodingName = "host"; // the encoding standard fonts are selected with
};

// The catalogue for a document written by `writer` (new fonts get its object ids): -1 for a
// missing writer.
int FindStandardFont(writer::Writer *writer, DocumentFonts &fonts, std::string_view name,
                     std::string_view encodingName);
int FindSystemFont(writer::Writer *writer, DocumentFonts &fonts, std::string_view faceName);
// A standard name with the document's encoding, any other name as an installed font.
int SelectTextFont(writer::Writer *writer, DocumentFonts &fonts, std::string_view name);

// An installed face embedded as a composite font; the font that shows a character another lacks.
int FindEmbeddedFont(writer::Writer *writer, DocumentFonts &fonts, std::string_view faceName);
int FindFallbackFont(writer::Writer *writer, DocumentFonts &fonts, int base, char32_t character);

// Writes every font of the table in table order, used on a page or not.
void WriteFontObjects(writer::Writer *writer, DocumentFonts &fonts);

} // namespace fonts
