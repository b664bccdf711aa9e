// Copying pages of another document, with everything they refer to, into a new
// document: objects renumbered on the way, stream data copied as it is stored
// (decrypted from an encrypted source, encrypted for the new document).
#pragma once

#include <cstddef>
#include <optional>
#include <string>

class PDFDoc;
struct Ref;

namespace writer {

struct Writer;

// Makes `fileName` the current source; with `fresh` a new object-number map is
// started even when the name was seen before. Returns the entry number (from 1).
int RegisterImportSource(Writer *writer, PDFDoc *source, const std::string &fileName, bool fresh);

// The local id of source object (number, generation) in the current source's
// map, taken on first use; `mapped` tells whether it existed already.
long MapSourceObject(Writer *writer, int number, int generation, bool *mapped = nullptr);

// Copies page `pageRef` of the current source and everything it refers to, and
// writes the copies. The page becomes the new document's next page.
bool ImportPage(Writer *writer, const Ref &pageRef);

// A page of another document copied as a form XObject of the document being written.
struct ImportedForm {
    long objectId = 0;   // local id of the form
    double width = 0;    // the page as displayed (its crop box, turned by its rotation), in points
    double height = 0;
};

// Copies page `page` (from 1) of `source` as a form XObject (a transparency group, so that
// the opacity it is drawn with applies to all of it): its content streams decoded and joined, its resources and everything they refer to copied (encrypted when the
// output is), its crop box as the form's box and a matrix that puts the page as it is
// displayed with its lower left corner at (0, 0). References to pages in what is copied
// become null. Nothing is written (and nothing is answered) when the page cannot be
// read, has an empty box or more content than kMaxFormContentBytes.
std::optional<ImportedForm> ImportPageAsForm(Writer *writer, PDFDoc *source, const std::string &fileName, int page);
// The same for page `page` of the PDF file at `path`, opened here (a regular file that opens without
// a password); nothing when it cannot be read or has no such page.
std::optional<ImportedForm> ImportFilePageAsForm(Writer *writer, const std::string &path, int page);
inline constexpr std::size_t kMaxFormContentBytes = std::size_t(256) << 20;

// Copies the document-level entries of the current source's catalog (those the
// import options allow) and keeps its text as the new document's catalog.
void ImportCatalog(Writer *writer);

} // namespace writer
