// Drawing a shaped line of stamp text (see text_shaper.h) at the current text position.
#pragma once

#include "compose/text_shaper.h"

#include <string_view>

namespace writer {
struct Writer;
}

namespace fonts {
class FontTable;
}

namespace compose {

// Shows the runs one after the other, each in its font at `size` (a font operator where the font
// changes). A line with composite runs is marked with its text (`text`, UTF-8) as the text
// readers extract.
void ShowShapedLine(writer::Writer *writer, fonts::FontTable &fonts, const ShapedLine &line, std::string_view text,
                    double size);

} // namespace compose
