// The page tree both save routes write: leaf nodes of ten pages, grouped under
// nodes of 10, 100, 1000 ... pages.
#pragma once

#include <string>

namespace writer {

struct Writer;

enum class PageTreeForm { NewDocument, Update };

// Enters the next page in the leaf-node table and returns the id of its leaf node.
long RegisterPage(Writer *writer);

// Writes the nodes over all registered pages and returns the id of the root node
// (0 when there are no pages). `afterLeaf` is called after each leaf node is
// written, with the leaf's index and its first page (1-based) and page count.
// `leafEntries`, when given, returns entries that each leaf node carries besides its kids.
using LeafCallback = void (*)(Writer *writer, int leafIndex, int firstPage, int pageCount);
using LeafEntries = std::string (*)(Writer *writer, int leafIndex, int firstPage, int pageCount);
long WritePageTree(Writer *writer, PageTreeForm form, LeafCallback afterLeaf = nullptr,
                   LeafEntries leafEntries = nullptr);

} // namespace writer

namespace writer {

// Appends a page (local id; source pages carry number - objectBase) at the end of
// the page list and registers it with its leaf node.
void AppendPage(Writer *writer, long id, int generation);

} // namespace writer
