#include "writer/page_canvas.h"

#include "writer/writer.h"
#include "writer/writer_state.h"

namespace writer {

const PageRecord &OpenPage(const Writer *writer)
{
    static const PageRecord kNoPage;
    return IsValid(writer) ? writer->page : kNoPage;
}

GraphicsState &PageGraphics(Writer *writer) { return writer->page.graphics; }

int PageCount(const Writer *writer) { return IsValid(writer) ? writer->pageCount : 0; }

} // namespace writer
