// The content of a page as readers read it: its content streams decoded and read one after
// the other, and whether any of them could not be decoded to its end.
#pragma once

#include <string>

namespace writer {

struct SourceDocument;

struct PageContent {
    std::string data;      // every stream decoded, each followed by a line end
    bool complete = true;  // false: larger than any page's content should be, not read to its end
    bool damaged = false;  // a stream's data stops short of its end (cut off, or not inflatable)
};

// The content of page object `page`: a stream, or an array of streams, each given directly or
// by reference. A damaged stream contributes what poppler decodes of it.
PageContent ReadPageContent(SourceDocument &source, long pageNumber, int pageGeneration);

} // namespace writer
