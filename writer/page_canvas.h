// What the drawing layer sees of the page open in a writer: its box, number and the graphics
// state of what is drawn on it. Operators go out through WriteText and WriteFormatted, resources
// are named through resources.h and links added through link_annotations.h; nothing else of the
// writer is touched while drawing.
#pragma once

#include "writer/page_state.h"

namespace writer {

struct Writer;

// The page being stamped or added (an empty record without a writer).
const PageRecord &OpenPage(const Writer *writer);
// The graphics state of the page's content, which the drawing layer keeps; `writer` must not be
// null.
GraphicsState &PageGraphics(Writer *writer);
// The pages of the document.
int PageCount(const Writer *writer);

} // namespace writer
