// Text stamps: dynamic fields expanded, lines laid out and aligned, the block
// placed and drawn, and a link over it when the stamp has a click action.
#pragma once

#include "engine/stamp_params.h"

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

// Centres (17) or right-aligns (18) the lines in a block of `blockWidth` by
// putting spaces in front of them.
void AlignLines(const WidthFunction &width, int blockWidth, int alignment, TextLayout &layout);
void AlignLines(const writer::Writer *writer, const fonts::FontTable &fonts, int font, double size, int blockWidth,
                int alignment, TextLayout &layout);

// How long a line may be on a page of `width` x `height` when it runs at `angle` degrees: as
// far as the page reaches in that direction from one edge to the other.
int LineRoom(int width, int height, int angle);

// What drawing a text stamp could not do as asked.
struct TextStampNotes {
    std::string leftOut;      // characters no installed font has (UTF-8, each once)
    bool defaultSize = false; // the font size was not a positive number: the default was used
};

// Draws the stamp on the page open in the writer with the document's resources: 1 drawn, 0
// skipped (the font cannot be loaded). The text is UTF-8.
int DrawTextStamp(writer::Writer *writer, DocumentResources &resources, const engine::TextStampParams &params,
                  TextStampNotes *notes = nullptr);

// The link of a text or image stamp over `rect` (page space), by its action.
void AddStampLink(writer::Writer *writer, int action, const char *link, int targetPage, const std::array<double, 4> &rect);

} // namespace compose
