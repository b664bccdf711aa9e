/*
 * Keeps the table of leaf nodes while pages are added and writes the whole page tree from it at
 * the end. RegisterPage reserves one leaf id for every ten pages, so an id exists before its node
 * is written; WritePageTree then recurses over the page range, using those ids for leaves and new
 * ones for the nodes above. Page n is at index n of pageIds and pageGenerations, while leaves
 * count from 0.
 */
#include "writer/page_tree.h"

#include "writer/writer.h"
#include "writer/writer_state.h"

#include <charconv>

namespace writer {

namespace {

struct TreeWalk {
    Writer *writer;
    PageTreeForm form;
    LeafCallback afterLeaf;
    LeafEntries leafEntries;
};

// "N G R " for one page: written directly, as a tree lists every page of the document.
void WriteKid(Writer *writer, int page)
{
    auto index = static_cast<std::size_t>(page);
    // At most 20 characters for the number, 12 for the generation and 4 for the rest: 36 of the
    // 48.
    char text[48];
    char *end = std::to_chars(text, text + 20, ObjectNumber(writer, writer->pageIds[index])).ptr;
    *end++ = ' ';
    end = std::to_chars(end, end + 12, writer->pageGenerations[index]).ptr;
    *end++ = ' ';
    *end++ = 'R';
    *end++ = ' ';
    WriteBytes(writer, text, static_cast<std::size_t>(end - text));
}

// A `parent` of 0 marks the root, which gets no /Parent. `entries` is written only in the Update
// form, where /Count follows the kids in WriteNodeEnd.
void WriteNodeStart(const TreeWalk &walk, long parent, int count, const std::string &entries = {})
{
    Writer *writer = walk.writer;
    WriteText(writer, " <<");
    if (walk.form == PageTreeForm::NewDocument) {
        WriteFormatted(writer, "/Type /Pages /Count %d ", count);
        if (parent)
            WriteFormatted(writer, "/Parent %ld 0 R ", ObjectNumber(writer, parent));
        WriteText(writer, "/Kids[");
    } else {
        if (parent)
            WriteFormatted(writer, "/Parent %ld 0 R ", ObjectNumber(writer, parent));
        WriteText(writer, "/Type /Pages ");
        WriteText(writer, entries);
        WriteText(writer, "/Kids[");
    }
}

void WriteNodeEnd(const TreeWalk &walk, int count)
{
    WriteText(walk.writer, "]");
    if (walk.form == PageTreeForm::Update)
        WriteFormatted(walk.writer, "/Count %d ", count);
    WriteText(walk.writer, ">> endobj ");
}

// Writes the subtree over `count` pages from `firstPage` whose leaves start at
// `firstLeaf`; returns the subtree's root id.
long WriteSubtree(const TreeWalk &walk, int firstPage, int count, int firstLeaf, long parent)
{
    Writer *writer = walk.writer;
    if (count <= 10) {
        long id = writer->pageNodes[static_cast<std::size_t>(firstLeaf)];
        // Called before the leaf's object is begun, and afterLeaf once it is closed, so both may
        // write objects of their own.
        const std::string entries =
            walk.leafEntries ? walk.leafEntries(writer, firstLeaf, firstPage, count) : std::string();
        BeginObject(writer, id);
        WriteNodeStart(walk, parent, count, entries);
        for (int page = firstPage; page < firstPage + count; ++page)
            WriteKid(writer, page);
        WriteNodeEnd(walk, count);
        if (walk.afterLeaf)
            walk.afterLeaf(writer, firstLeaf, firstPage, count);
        return id;
    }
    // The id is reserved first because the kids name it as their /Parent; the node itself follows
    // them, as it lists their ids.
    long id = NewObjectId(writer);
    long span = 10;
    // Picks the smallest power of ten that needs no more than ten kids. For 250 pages the span is
    // 100, giving kids of 100, 100 and 50; the last starts at page 201 and leaf 20.
    while (span * 10 < count)
        span *= 10;
    std::vector<long> kids;
    for (long start = 0; start < count; start += span) {
        int size = static_cast<int>(std::min<long>(span, count - start));
        kids.push_back(WriteSubtree(walk, firstPage + static_cast<int>(start), size,
                                    firstLeaf + static_cast<int>(start / 10), id));
    }
    BeginObject(writer, id);
    WriteNodeStart(walk, parent, count);
    for (long kid : kids)
        WriteFormatted(writer, "%ld 0 R ", ObjectNumber(writer, kid));
    WriteNodeEnd(walk, count);
    return id;
}

} // namespace

long RegisterPage(Writer *writer)
{
    if (!IsValid(writer))
        return 0;
    // Page 11 opens the second leaf. The table depends only on how many pages there are, so a page
    // inserted in the middle still extends it at the end.
    if (writer->pageNodes.empty() || writer->pagesInNode >= 10) {
        writer->pageNodes.push_back(NewObjectId(writer));
        writer->pagesInNode = 0;
    }
    ++writer->pagesInNode;
    return writer->pageNodes.back();
}

long WritePageTree(Writer *writer, PageTreeForm form, LeafCallback afterLeaf, LeafEntries leafEntries)
{
    if (!IsValid(writer) || writer->pageCount <= 0 || writer->pageNodes.empty())
        return 0;
    TreeWalk walk{writer, form, afterLeaf, leafEntries};
    return WriteSubtree(walk, 1, writer->pageCount, 0, 0);
}

} // namespace writer

namespace writer {

void AppendPage(Writer *writer, long id, int generation)
{
    if (!IsValid(writer))
        return;
    writer->pageIds.push_back(id);
    writer->pageGenerations.push_back(generation);
    ++writer->pageCount;
    RegisterPage(writer);
}

} // namespace writer
