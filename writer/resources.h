// Resources that stamps use: image and form XObjects, fonts and opacity states, named by a family letter,
// the writer's five-letter prefix and the table index, and merged into the
// resource dictionary of each page that uses them.
#pragma once

#include <string>

namespace writer {

struct Writer;

enum XObjectFlags : int {
    kXObjectImage = 1,
    kXObjectUsedOnPage = 2,
    kXObjectForm = 4,   // a form of ours: a page's own content, moved out of the stamps' way
};

struct XObjectEntry {
    long objectId;    // local id of the image object
    int flags;
    int imageSlot;    // the image table slot that wrote it (-1 for a form)
};

// A graphics-state parameter dictionary that sets the stroke and fill opacity of
// what a stamp draws: one object per value and document, shared by the pages.
struct OpacityEntry {
    int percent;
    long objectId;
    bool usedOnPage;
};

// The index of the opacity state for `percent` (0 to 99), its object written on
// first use in the document (an open content stream is suspended around it); -1
// for any other value, which means opaque.
int OpacityState(Writer *writer, int percent);
// Marks an opacity state as used on the current page.
void MarkOpacityUsed(Writer *writer, int index);
// "G" + prefix + index, without the leading "/".
std::string OpacityResourceName(const Writer *writer, int index);

// Enters an image object in the XObject table and returns its index.
int AddXObject(Writer *writer, long objectId, int imageSlot);
// Enters a form object in the XObject table and returns its index.
int AddFormXObject(Writer *writer, long objectId);
// Marks an XObject as used on the current page.
void MarkXObjectUsed(Writer *writer, int index);
// Marks a font of the font table as used on the current page.
void MarkFontUsed(Writer *writer, int fontIndex);
void MarkProcSets(Writer *writer, int procSets);

// "I" + prefix + index and "F" + prefix + index, without the leading "/".
std::string XObjectResourceName(const Writer *writer, int index);
std::string FontResourceName(const Writer *writer, int fontIndex);

// The entries of the resource object of a blank page.
void WriteNewPageResources(Writer *writer);

// Adds the current page's resources to the dictionary that opens at `dictOpen`
// ("<<") in `text`. Referenced font, XObject and ProcSet objects are rewritten as
// new versions of themselves; the page text changes only for inline entries.
void MergePageResources(Writer *writer, std::string &text, std::size_t dictOpen);

} // namespace writer
