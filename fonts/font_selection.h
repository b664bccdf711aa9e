// Turning a font name into an index of the document's FontTable: the 14 standard fonts from the
// built-in table, anything else from the installed fonts.
#pragma once

#include "fonts/encodings.h"
#include "fonts/font_table.h"

#include <functional>
#include <string_view>

namespace fonts {

// Hands out the local object id of a new font dictionary (the writer's object numbering).
using NewObjectIdFunction = std::function<long()>;

// Classification codes of the standard font names; 0 for any other name.
enum StandardFontCode : int {
    kNotStandard = 0,
    kTimesRoman = 100, kTimesBold = 101, kTimesItalic = 102, kTimesBoldItalic = 103,
    kCourier = 200, kCourierBold = 201, kCourierOblique = 202, kCourierBoldOblique = 203,
    kHelvetica = 300, kHelveticaBold = 301, kHelveticaOblique = 302, kHelveticaBoldOblique = 303,
    kSymbol = 400,
    kZapfDingbats = 500,
};

// The code of a standard font name, compared without regard to case.
int ClassifyFontName(std::string_view name);

// A standard font requested with an encoding name ("host" for the writer's own, "builtin", or
// an EncodingTable name). Reuses a record of the same name and encoding; else copies the
// built-in record; else loads the installed font of that name. Returns the font index, or -1
// (the table then holds the same records, possibly with a larger capacity).
int FindStandardFont(FontTable &table, const EncodingTable &encodings, std::string_view name,
                     std::string_view encodingName, const NewObjectIdFunction &newObjectId);

// An installed font by face name; reuses any record of that name. Returns the font index or -1.
int FindSystemFont(FontTable &table, const EncodingTable &encodings, std::string_view faceName,
                   const NewObjectIdFunction &newObjectId);

// The font of a text stamp: FindStandardFont with `encodingName` for the standard names,
// FindSystemFont for every other name.
int SelectTextFont(FontTable &table, const EncodingTable &encodings, std::string_view name,
                   std::string_view encodingName, const NewObjectIdFunction &newObjectId);

// An installed face, by face name, as a font embedded in the document (a composite font with the
// subset of the glyphs it shows). Reuses an embedded record of that name or of the same face.
// Returns the font index or -1 when no installed face can be loaded for the name, or the face is
// a Type 1 font (those are embedded whole, as simple fonts).
int FindEmbeddedFont(FontTable &table, std::string_view faceName, const NewObjectIdFunction &newObjectId);

// The embedded font that shows `character` in place of the font at `base`, which lacks it:
// fontconfig's choice for that character in the base font's generic family (serif, sans-serif,
// monospace) and style. Answers are remembered per table. -1 when no installed font has it.
int FindFallbackFont(FontTable &table, int base, char32_t character, const NewObjectIdFunction &newObjectId);

} // namespace fonts
