/*
 * Keeps an opened document's parts together and fetches its objects with a check first. PageObject
 * holds one page and SharedObject a few recent objects; both load through FetchChecked, which asks
 * IsFetchable before poppler may follow a reference.
 */
#include "source/source_document.h"

#include "source/source_bytes.h"

#include <Object.h>
#include <PDFDoc.h>
#include <XRef.h>

#include <unistd.h>

#include <algorithm>
#include <iterator>

namespace writer {

SourceDocument::SourceDocument() = default;

SourceDocument::~SourceDocument()
{
    // Cached objects go before the document they were fetched from, and the document before the
    // bytes it reads through.
    page_.reset();
    shared_.clear();
    doc.reset();
    bytes.reset();
    if (descriptor >= 0)
        close(descriptor);
}

XRef *SourceDocument::xref() const { return doc ? doc->getXRef() : nullptr; }

struct SourceDocument::CachedObject {
    const XRef *xref;
    Ref ref;
    Object object;
};

const Object &SourceDocument::SharedObject(const Ref &ref)
{
    constexpr std::size_t kMaxShared = 8;
    for (auto it = shared_.rbegin(); it != shared_.rend(); ++it) {
        // The table is compared too, because doc can be replaced by a reopened one with the same
        // object numbers.
        if ((*it)->xref == xref() && (*it)->ref == ref) {
            if (it != shared_.rbegin())
                std::rotate(std::prev(it.base()), it.base(), shared_.end());
            return shared_.back()->object;
        }
    }
    if (shared_.size() >= kMaxShared)
        shared_.erase(shared_.begin());
    // A null result is cached like any other object.
    shared_.push_back(std::make_unique<CachedObject>(CachedObject{xref(), ref, FetchChecked(xref(), ref)}));
    return shared_.back()->object;
}

const Object &SourceDocument::PageObject(const Ref &ref)
{
    if (!page_ || xref() != pageXref_ || ref.num != pageNumber_ || ref.gen != pageGeneration_) {
        page_.reset();  // freed before anything else is fetched
        page_ = std::make_unique<Object>(FetchChecked(xref(), ref));
        pageXref_ = xref();
        pageNumber_ = ref.num;
        pageGeneration_ = ref.gen;
    }
    return *page_;
}

bool IsFetchable(XRef *xref, const Ref &ref)
{
    if (!xref || ref.num < 0 || ref.num >= xref->getNumObjects())
        return false;
    XRefEntry *entry = xref->getEntry(ref.num, false);
    if (!entry)
        return false;
    // An object inside an object stream has generation 0 by definition; any other must match the
    // generation in its table entry.
    if (entry->type == xrefEntryUncompressed)
        return entry->gen == ref.gen;
    return entry->type == xrefEntryCompressed && ref.gen == 0;
}

Object FetchChecked(XRef *xref, const Ref &ref, int recursion)
{
    if (!IsFetchable(xref, ref))
        return Object(objNull);
    return xref->fetch(ref, recursion);
}

} // namespace writer
