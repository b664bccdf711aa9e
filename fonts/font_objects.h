// Fonts of a writer's document: selection through the writer's tables, and the
// font dictionaries written when the document is saved.
#pragma once

#include <string_view>

namespace writer {
struct Writer;
}

namespace fonts {

// The writer's wrappers of the catalogue: -1 for a missing or foreign writer.
int FindStandardFont(writer::Writer *writer, std::string_view name, std::string_view encodingName);
int FindSystemFont(writer::Writer *writer, std::string_view faceName);
// A standard name with the writer's current encoding, any other name as an installed font.
int SelectTextFont(writer::Writer *writer, std::string_view name);

// An installed face embedded as a composite font; the font that shows a character another lacks.
int FindEmbeddedFont(writer::Writer *writer, std::string_view faceName);
int FindFallbackFont(writer::Writer *writer, int base, char32_t character);

// Writes every font of the table in table order, used on a page or not.
void WriteFontObjects(writer::Writer *writer);

} // namespace fonts
