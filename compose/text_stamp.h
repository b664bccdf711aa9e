// Text stamps: dynamic fields expanded, lines laid out and aligned, the block
// placed and drawn, and a link over it when the stamp has a click action.
#pragma once

#include "stamps/stamp.h"

#include <functional>
#include <string>
#include <string_view>
#include <array>
#include <vector>

namespace writer {
struct Writer;
}

namespace fonts {
class FontTable;
}

namespace compose {

struct DocumentResources;

constexpr int kMaxTextLines = 1024;

struct TextLine {
    std::string text;
    int width = 0; // whole points
};

struct TextLayout {
    std::vector<TextLine> lines;
    int maxWidth = 0;
};

// The width of a piece of text in whole points (truncated).
using WidthFunction = std::function<int(std::string_view)>;

// Breaks the UTF-8 text into lines: at line feeds, where a line passes `boxWidth` (when 1 or
// more), or where it passes `room` less 2 points (the page's room along the line). A line never
// breaks inside a character or between a character and its marks.
TextLayout LayoutText(const WidthFunction &width, double size, int boxWidth, int boxHeight, bool wordWrap,
                      int room, std::string_view text);
// The same with the bytes of the text measured in a font of the table, the room being the
// width of the page open in the writer.
TextLayout LayoutText(const writer::Writer *writer, const fonts::FontTable &fonts, int font, double size, int boxWidth,
                      int boxHeight, bool wordWrap, std::string_view text);

// Centres or right-aligns the lines in a block of `blockWidth` by putting spaces in front of them.
void AlignLines(const WidthFunction &width, int blockWidth, stamps::Alignment alignment, TextLayout &layout);
void AlignLines(const writer::Writer *writer, const fonts::FontTable &fonts, int font, double size, int blockWidth,
                stamps::Alignment alignment, TextLayout &layout);

// How long a line may be on a page of `width` x `height` when it runs at `angle` degrees: as
// far as the page reaches in that direction from one edge to the other.
int LineRoom(int width, int height, int angle);

// Draws the stamp on the page open in the writer with the document's resources: true drawn,
// false skipped (the font cannot be loaded). What it could not draw as asked goes to `findings` (characters no installed font
// has, a font size that was not a positive number).
bool DrawTextStamp(writer::Writer *writer, DocumentResources &resources, const stamps::TextStamp &stamp,
                   stamps::StampFindings *findings = nullptr);

// The link of a text or image stamp over `rect` (page space), by its action.
void AddStampLink(writer::Writer *writer, const stamps::Link &link, const std::array<double, 4> &rect);

} // namespace compose
