// An opened PDF document: poppler's reading core over a length-limited view of
// the original bytes, plus our own descriptor on the same file for the update.
#pragma once

#include "platform/opened_file.h"
#include "platform/private_folder.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class PDFDoc;
class XRef;
class Object;
struct Ref;

namespace writer {

class SourceBytes;

// A rebuilt document waiting to take the document's place: `name` in a private folder beside it.
struct Replacement {
    std::shared_ptr<platform::PrivateFolder> folder;
    std::string name;
};

struct SourceDocument {
    std::string path;
    std::shared_ptr<platform::OpenedFile> file; // the document's file as opened (and locked)
    int descriptor = -1;                 // ours: read/write (stamping) or read-only
    bool writable = false;
    std::int64_t originalLength = 0;     // the bytes poppler sees; the update starts here
    std::shared_ptr<SourceBytes> bytes;  // the original bytes, read in blocks (poppler reads through them too)
    std::unique_ptr<PDFDoc> doc;
    bool xrefReconstructed = false;      // poppler had to rebuild the cross-reference table
    Replacement replacement;             // set by a rebuild: this file takes the document's place

    SourceDocument();
    ~SourceDocument();
    SourceDocument(const SourceDocument &) = delete;
    SourceDocument &operator=(const SourceDocument &) = delete;

    XRef *xref() const;

    // Page object `ref`, fetched once while a page is rewritten: opening the page,
    // reading its content and writing its new dictionary all look at it. The
    // reference stays valid until another page is asked for.
    const Object &PageObject(const Ref &ref);

    // Object `ref` through a small cache of recently fetched objects: many pages
    // share one resource dictionary, which each rewrite copies. Copy what you keep:
    // the reference stays valid only until the next call.
    const Object &SharedObject(const Ref &ref);

private:
    struct CachedObject;
    std::vector<std::unique_ptr<CachedObject>> shared_;  // most recently used last
    std::unique_ptr<Object> page_;
    const XRef *pageXref_ = nullptr;
    int pageNumber_ = -1;
    int pageGeneration_ = -1;
};

// Fetches `ref` only when the cross-reference table holds it as an object in use.
// Following a dangling reference would make poppler rebuild its whole table.
Object FetchChecked(XRef *xref, const Ref &ref, int recursion = 0);
bool IsFetchable(XRef *xref, const Ref &ref);

} // namespace writer
