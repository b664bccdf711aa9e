// What the engine asks of an opened document's source side, without seeing the reader itself.
#pragma once

#include <optional>

namespace writer {

struct SourceDocument;
struct Writer;

int SourcePageCount(const SourceDocument &source);

// A page as readers display it: its crop box (the media box when it has none) and /Rotate.
struct SourcePageShape {
    double width = 0;
    double height = 0;
    int rotation = 0;
};
std::optional<SourcePageShape> PageShapeOf(const SourceDocument &source, int page);

enum class SourceEncryption { None, Rc4Short, Rc4, Aes128, Aes256 };
SourceEncryption EncryptionOf(const SourceDocument &source);

// Lets go of the reader's view of the file (before another file takes its name).
void CloseReader(SourceDocument &source);

// Copies page `page` of source into the new document of writer as its next page (its objects
// mapped afresh when `freshMap`); the document's version rises to the source's. False when the
// source has no such page or it cannot be copied.
bool ImportSourcePage(Writer *writer, const SourceDocument &source, int page, bool freshMap);

// A new document encrypted like source: the same key, so the source's passwords open it (with
// takeKind, or when no kind is set yet, the source's kind too); when rebuilt from it, its catalog
// and information as well.
void CopySourceEncryption(Writer *writer, const SourceDocument &source, bool takeKind);
void CopySourceCatalogAndInfo(Writer *writer, const SourceDocument &source);

} // namespace writer
