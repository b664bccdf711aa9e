#include "writer/source_queries.h"

#include "writer/document_info_writer.h"
#include "writer/encryption.h"
#include "writer/import.h"
#include "source/source_document.h"
#include "writer/writer.h"
#include "writer/writer_state.h"

#include <Catalog.h>
#include <Object.h>
#include <PDFDoc.h>
#include <Page.h>
#include <XRef.h>

#include <cmath>

namespace writer {

int SourcePageCount(const SourceDocument &source) { return source.doc ? source.doc->getNumPages() : 0; }

std::optional<SourcePageShape> PageShapeOf(const SourceDocument &source, int page)
{
    if (page < 1 || page > SourcePageCount(source))
        return std::nullopt;
    Page *p = source.doc->getPage(page);
    if (!p)
        return std::nullopt;
    const PDFRectangle *box = p->getCropBox(); // the media box when the page has no crop box
    return SourcePageShape{std::fabs(box->x2 - box->x1), std::fabs(box->y2 - box->y1), p->getRotate()};
}

SourceEncryption EncryptionOf(const SourceDocument &source)
{
    XRef *xref = source.doc ? source.doc->getXRef() : nullptr;
    if (!xref || !xref->isEncrypted())
        return SourceEncryption::None;
    unsigned char *key = nullptr;
    CryptAlgorithm algorithm = cryptNone;
    int keyLength = 0;
    xref->getEncryptionParameters(&key, &algorithm, &keyLength);
    switch (algorithm) {
    case cryptRC4: {
        Object *trailer = xref->getTrailerDict();
        int v = 0;
        if (trailer && trailer->isDict()) {
            Object encrypt = trailer->dictLookup("Encrypt");
            if (encrypt.isDict()) {
                Object version = encrypt.dictLookup("V");
                if (version.isInt())
                    v = version.getInt();
            }
        }
        return v == 1 ? SourceEncryption::Rc4Short : SourceEncryption::Rc4;
    }
    case cryptAES:
        return SourceEncryption::Aes128;
    case cryptAES256:
        return SourceEncryption::Aes256;
    default:
        return SourceEncryption::None;
    }
}

void CloseReader(SourceDocument &source) { source.doc.reset(); }

bool ImportSourcePage(Writer *w, const SourceDocument &source, int page, bool freshMap)
{
    if (!IsValid(w) || !source.doc)
        return false;
    PDFDoc *doc = source.doc.get();
    const int version = doc->getPDFMajorVersion() * 10 + doc->getPDFMinorVersion();
    if (version > w->version)
        w->version = version;
    RegisterImportSource(w, doc, source.path, freshMap);
    const Ref *pageRef = page >= 1 && page <= doc->getNumPages() ? doc->getCatalog()->getPageRef(page) : nullptr;
    return pageRef && ImportPage(w, *pageRef);
}

void CopySourceEncryption(Writer *w, const SourceDocument &source, bool takeKind)
{
    if (source.doc)
        CopyEncryption(w, source.doc.get(), takeKind);
}

void CopySourceCatalogAndInfo(Writer *w, const SourceDocument &source)
{
    ImportCatalog(w);
    if (source.doc)
        ReadSourceInfo(w, source.doc.get(), true);
}

} // namespace writer
