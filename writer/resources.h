// Resources that stamps use: image and form XObjects, fonts and graphics states, named by a family
// letter, the writer's five-letter prefix and a number, and merged into the resource dictionary of
// each page that uses them. The tables behind them (fonts, pictures, opacities) belong to the
// caller; the writer only knows the names and objects each page uses.
#pragma once

#include <string>

namespace writer {

struct Writer;

// The kinds of named resources a stamp draws with; each has its own letter in the names.
enum class ResourceFamily : int {
    Font,      // "F": fonts, numbered by the caller's font table
    XObject,   // "I": image and form objects, numbered by the writer (RegisterXObject)
    ExtGState, // "G": graphics states, numbered by their owner
};

// Objects that belong to the whole document and are written when it is saved: the writer
// calls the hook once, before its page tree. Fonts need it (a subset is known only then).
class SaveHook {
public:
    virtual void WriteAtSave(Writer *writer) = 0;

protected:
    ~SaveHook() = default;
};

// The hook stays owned by the caller and must outlive the writer's save.
void SetSaveHook(Writer *writer, SaveHook *hook);

// Enters an XObject written into the document in the document's numbered list of XObjects
// and returns its number; its name is ResourceName(XObject, number).
int RegisterXObject(Writer *writer, long objectId);
// The local id of XObject `index`; 0 when there is none.
long XObjectId(const Writer *writer, int index);

// The family letter + the writer's prefix + `index`, without the leading "/".
std::string ResourceName(const Writer *writer, ResourceFamily family, int index);
// Names object `objectId` as resource `index` of `family` in the resources of the current
// page. A page lists each resource once, in the order of their numbers.
void UseResourceOnPage(Writer *writer, ResourceFamily family, int index, long objectId);
void MarkProcSets(Writer *writer, int procSets);

// The entries of the resource object of a blank page.
void WriteNewPageResources(Writer *writer);

// Adds the current page's resources to the dictionary that opens at `dictOpen`
// ("<<") in `text`. Referenced font, XObject and ProcSet objects are rewritten as
// new versions of themselves; the page text changes only for inline entries.
void MergePageResources(Writer *writer, std::string &text, std::size_t dictOpen);

} // namespace writer
