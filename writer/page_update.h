// Rewriting a stamped page of an update, and blank pages added to a document.
#pragma once

#include <string>

namespace writer {

struct Writer;
struct SourceDocument;

// Prepares the rewrite of page `pageIndex` (1-based): records its box and
// rotation, writes the "q " and "Q " streams around its existing content and
// opens the stream the stamps draw into.
bool BeginPageUpdate(Writer *writer, SourceDocument &source, int pageIndex);
// Draws the page's own content, read as `content` and found broken (cut off, or ending inside
// an unfinished construct), from a form XObject of its own instead of its streams, so that
// nothing it leaves open reaches the stamps drawn after it. Call between BeginPageUpdate and
// EndPageUpdate; pages whose content is sound keep their streams as they are.
void IsolatePageContent(Writer *writer, std::string content);
// Closes the open stream and appends the new version of the page dictionary
// with its content streams, resources, annotations and new parent.
void EndPageUpdate(Writer *writer, SourceDocument &source);

// Starts a blank page of the given size in points; `position` 0 appends it, in
// an update 1 to the source page count inserts it there.
void BeginNewPage(Writer *writer, double width, double height, int position);
void EndNewPage(Writer *writer);

// The entries a leaf node of an update's page tree carries so that the source pages under
// it that were not rewritten keep what they inherited from their old nodes (readers that
// walk the tree down pass attributes along it, not along /Parent). Pages the leaf cannot
// serve so are noted to be given their own attributes by WritePagesOfLeaf.
std::string InheritedLeafEntries(Writer *writer, int leafIndex, int firstPage, int pageCount);

// Writes the page objects of one leaf after it that name the new leaf as their /Parent:
// all of them in an update that gained blank pages, else those noted by
// InheritedLeafEntries.
void WritePagesOfLeaf(Writer *writer, SourceDocument &source, int leafIndex, int firstPage, int pageCount);

} // namespace writer
