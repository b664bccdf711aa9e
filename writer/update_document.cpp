// The update route: take over an opened document and append an incremental update.
#include "source/block_reader.h"
#include "writer/document_info_writer.h"
#include "writer/encryption.h"
#include "source/interrupted_update.h"
#include "writer/string_encryption.h"
#include "source/page_list.h"
#include "writer/page_tree.h"
#include "writer/page_update.h"
#include "writer/pdf_format.h"
#include "writer/resource_names.h"
#include "writer/save.h"
#include "source/length_marker.h"
#include "source/source_document.h"
#include "writer/source_serializer.h"
#include "source/text_scan.h"
#include "writer/resources.h"
#include "writer/writer.h"
#include "writer/writer_state.h"
#include "source/xref_chain.h"
#include "writer/xref_section.h"

#include <Catalog.h>
#include <Object.h>
#include <PDFDoc.h>
#include <XRef.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>
#include <unistd.h>

namespace writer {

namespace {

void SetProgress(int *progress, int value)
{
    if (progress && *progress < value)
        *progress = value;
}

// The offset that the last "startxref" of the original bytes names, or 0.
std::int64_t FindLastXrefOffset(Writer *writer, std::int64_t length)
{
    const std::int64_t tail = std::min<std::int64_t>(length, 2048);
    std::string bytes(static_cast<std::size_t>(tail), '\0');
    bytes.resize(writer->file->ReadAt(length - tail, bytes.data(), bytes.size()));
    std::size_t pos = bytes.rfind("startxref");
    if (pos == std::string::npos)
        return 0;
    long long value = 0;
    std::size_t end = ReadNumber(bytes, pos + 9, &value);
    if (end == kNotFound || value <= 0 || value >= length)
        return 0;
    return value;
}

std::string IdentifierElement(const Object &element)
{
    if (!element.isString())
        return std::string(16, '\0');
    const GooString *string = element.getString();
    return std::string(string->c_str(), static_cast<std::size_t>(string->getLength()));
}

std::string ObjectText(Writer *writer, XRef *xref, const Object &object, long number, int generation)
{
    std::string text = "";
    text += std::to_string(number) + " " + std::to_string(generation) + " obj ";
    SerializeOptions options;
    options.xref = xref;
    options.objectNumber = number;
    options.objectGeneration = generation;
    SerializeSourceObject(writer, object, text, options);
    text += "endobj ";
    return text;
}

// The catalog text with its /Pages value replaced by the new root node.
std::string CatalogWithPages(const std::string &catalog, long pagesNumber)
{
    std::size_t open = catalog.find("<<");
    if (open == std::string::npos)
        return catalog;
    std::string reference = std::string(" ").append(std::to_string(pagesNumber)).append(" 0 R ");
    if (auto entry = FindDictEntry(catalog, open, "Pages"))
        return catalog.substr(0, entry->keyPos + 6) + reference + catalog.substr(entry->valueEnd);
    return catalog.substr(0, open + 2) + " /Pages" + reference + catalog.substr(open + 2);
}

// After each leaf: the pages that get it as their new parent.
void WriteLeafPages(Writer *writer, int leafIndex, int firstPage, int pageCount)
{
    if (writer->sourceDocument)
        WritePagesOfLeaf(writer, *writer->sourceDocument, leafIndex, firstPage, pageCount);
}

// An update can only extend a file whose offsets count from its first byte.
bool HeaderAtStart(Writer *writer)
{
    char head[5] = {};
    return writer->file->ReadAt(0, head, sizeof head) == sizeof head && std::string_view(head, 5) == "%PDF-";
}

// Every object the table places in the file begins where the table says. A
// table that is wrong anywhere (and that a reader would repair) cannot be
// extended by an update: the document is rebuilt instead. The objects are
// visited in file order, so the file is read in a few large blocks.
bool EntriesPointAtTheirObjects(Writer *writer, XRef *xref, BlockReader &bytes)
{
    struct Placed {
        std::int64_t offset;
        int number;
        int generation;
    };
    std::vector<Placed> placed;
    const int size = xref->getNumObjects();
    for (int i = 1; i < size; ++i) {
        XRefEntry *entry = xref->getEntry(i, false);
        if (!entry || entry->type != xrefEntryUncompressed)
            continue;
        if (entry->offset == 0)
            continue; // an object nobody can read: null to every reader, not a broken table
        if (entry->offset < 0 || entry->offset >= writer->source.fileLength)
            return false;
        placed.push_back(Placed{entry->offset, i, entry->gen});
    }
    // In file order, block by block, so that the bytes are read once: a counting
    // sort by block costs a fraction of sorting by offset, and the order within a
    // block does not matter.
    constexpr int kBlockShift = 14;
    std::vector<std::size_t> starts(static_cast<std::size_t>(writer->source.fileLength >> kBlockShift) + 2, 0);
    for (const Placed &object : placed)
        ++starts[static_cast<std::size_t>(object.offset >> kBlockShift) + 1];
    for (std::size_t i = 1; i < starts.size(); ++i)
        starts[i] += starts[i - 1];
    std::vector<Placed> ordered(placed.size());
    for (const Placed &object : placed)
        ordered[starts[static_cast<std::size_t>(object.offset >> kBlockShift)]++] = object;
    placed = std::move(ordered);
    for (const Placed &object : placed) {
        std::string_view text = bytes.Read(object.offset, 48);
        std::size_t pos = SkipWhitespace(text, 0);
        long long number = -1, generation = -1;
        std::size_t end = ReadNumber(text, pos, &number);
        if (end == kNotFound || pos >= text.size() || text[pos] < '0' || text[pos] > '9' || number != object.number)
            return false;
        end = ReadNumber(text, end, &generation);
        if (end == kNotFound || generation != object.generation)
            return false;
        std::size_t obj = SkipWhitespace(text, end);
        if (text.compare(obj, 3, "obj") != 0)
            return false;
    }
    return true;
}

// Keeps the shape of the tree our walk found, so that the pages' inherited
// attributes can be worked out without poppler's page objects.
void KeepTreeShape(Writer *writer, XRef *xref, const std::vector<Ref> &pages, PageTreeShape &shape)
{
    SourcePageTree &tree = writer->sourcePageTree;
    tree.nodeOfPage.assign(static_cast<std::size_t>(std::max(xref->getNumObjects(), 0)), -1);
    for (std::size_t i = 0; i < pages.size() && i < shape.pageNode.size(); ++i) {
        if (pages[i].num < 0 || static_cast<std::size_t>(pages[i].num) >= tree.nodeOfPage.size())
            continue;
        int &node = tree.nodeOfPage[static_cast<std::size_t>(pages[i].num)];
        node = node == -1 || node == shape.pageNode[i] ? shape.pageNode[i] : -2;
    }
    for (const Ref &ref : shape.nodes) {
        tree.nodeNumber.push_back(ref.num);
        tree.nodeGeneration.push_back(ref.gen);
    }
    tree.nodeParent = std::move(shape.nodeParent);
    tree.nodeAttributes.assign(shape.nodes.size(), std::nullopt);
}

// The page objects in page order: from our own walk of the tree when it is
// plain, else from poppler, which builds every page on the way.
std::optional<std::vector<Ref>> ListPages(Writer *writer, PDFDoc *doc, XRef *xref, BlockReader &bytes,
                                          const Object &pagesRef)
{
    Catalog *catalog = doc->getCatalog();
    const int pageCount = catalog ? catalog->getNumPages() : 0;
    if (pageCount <= 0)
        return std::nullopt;
    PageTreeShape shape;
    if (pagesRef.isRef()) {
        if (auto pages = ListPagesFromTree(xref, bytes, pagesRef.getRef(), pageCount, &shape)) {
            KeepTreeShape(writer, xref, *pages, shape);
            return pages;
        }
    }
    std::vector<Ref> pages;
    pages.reserve(static_cast<std::size_t>(pageCount));
    for (int i = 1; i <= pageCount; ++i) {
        const Ref *ref = catalog->getPageRef(i);
        if (!ref || ref->num <= 0)
            return std::nullopt;
        pages.push_back(*ref);
    }
    return pages;
}

// The update's cross-reference section, in the form of the section it follows: the objects of
// the source it wrote again, its new objects, and the trailer's entries carried over.
void WriteUpdateXref(Writer *writer, long infoNumber, int infoGeneration, std::int64_t rewrittenInfoOffset,
                     std::int64_t catalogOffset)
{
    SourceData &data = writer->source;
    std::vector<XrefEntry> entries;
    entries.reserve(writer->touchedObjects.size() + static_cast<std::size_t>(writer->lastId) + 2);
    if (rewrittenInfoOffset)
        entries.push_back({infoNumber, rewrittenInfoOffset, infoGeneration});
    if (catalogOffset)
        entries.push_back({data.rootNumber, catalogOffset, data.rootGeneration});
    for (long number : writer->touchedObjects) {
        if (number < 0 || static_cast<std::size_t>(number) >= writer->sourceOffsets.size())
            continue;
        entries.push_back({number, writer->sourceOffsets[static_cast<std::size_t>(number)], SourceGeneration(writer, number)});
    }
    const XrefForm form = data.newestXrefIsStream ? XrefForm::Stream : XrefForm::Table;
    // A stream is an object too: it takes the number after the update's last one.
    const long streamNumber = form == XrefForm::Stream ? writer->objectBase + writer->lastId + 1 : 0;
    for (long id = 1; id <= writer->lastId; ++id) {
        const std::int64_t offset = writer->offsets[static_cast<std::size_t>(id)];
        entries.push_back({writer->objectBase + id, offset > 0 ? offset : 0,
                           offset > 0 ? writer->generations[static_cast<std::size_t>(id)] : 0});
    }
    TrailerEntries trailer;
    trailer.size = writer->objectBase + writer->lastId + 1 + (form == XrefForm::Stream ? 1 : 0);
    trailer.root = std::to_string(data.rootNumber) + " " + std::to_string(data.rootGeneration) + " R";
    trailer.info = std::to_string(infoNumber) + " " + std::to_string(infoGeneration) + " R";
    trailer.prev = data.lastXrefOffset;
    if (IsOutputEncrypted(writer) && writer->encryptDictionaryInTrailer)
        trailer.encrypt = writer->copiedEncryptDictionary;
    else if (IsOutputEncrypted(writer) && writer->encryption.encryptionObject)
        trailer.encrypt = std::to_string(writer->encryption.encryptionObject) + " " +
                          std::to_string(writer->encryptionGeneration) + " R";
    trailer.id[0] = data.id[0];
    trailer.id[1] = data.id[1];
    trailer.extra = "/Zuruved " + LengthMarker(data.fileLength) + " ";
    WriteXrefSection(writer, form, std::move(entries), trailer, streamNumber);
}

} // namespace

Writer *OpenForUpdate(SourceDocument &source, bool readOnly, int *progress, std::string *problem)
{
    const auto fail = [&](Writer *writer, const char *why) -> Writer * {
        if (writer)
            DeleteWriter(writer);
        if (problem)
            *problem = why;
        return nullptr;
    };
    PDFDoc *doc = source.doc.get();
    XRef *xref = source.xref();
    if (!doc || !xref || source.descriptor < 0)
        return fail(nullptr, "it has no cross-reference table that can be read");
    Writer *writer = CreateWriter();
    if (!writer)
        return fail(nullptr, "there is not enough memory to stamp it");
    ResetWriter(writer);
    if (readOnly)
        return writer;

    if (!source.bytes)
        return fail(writer, "its bytes cannot be read");
    const std::int64_t length = source.originalLength;
    // Undoing the update cuts the file back only while it is still the document as it was.
    std::optional<AppendStart> start = RecordAppendStart(source.descriptor, length);
    int fd = start ? dup(source.descriptor) : -1;
    writer->file = start ? MakeAppendHandle(fd, std::move(*start)) : nullptr;
    if (!writer->file) {
        if (fd >= 0)
            close(fd);
        return fail(writer, "it cannot be opened for appending (it changed while it was opened, or no file handle "
                            "is left)");
    }
    writer->fileName = source.path;
    writer->documentPath = source.path;
    writer->sourceDocument = &source;
    writer->source.fileLength = length;
    SetRepeatableResourcePrefix(writer, length);

    const int size = xref->getNumObjects();
    SetProgress(progress, 17);
    for (int i = 0; i < size; ++i) {
        XRefEntry *entry = xref->getEntry(i, false);
        if (!entry)
            continue;
        if (entry->type == xrefEntryUncompressed)
            SetSourceOffset(writer, i, entry->offset, entry->gen);
        else if (entry->type == xrefEntryCompressed)
            SetSourceOffset(writer, i, -1, 0);
        if (i == size / 2)
            SetProgress(progress, 18);
    }
    writer->objectBase = size;
    // Everything the update writes is encrypted with the source's own key.
    TakeOverSourceEncryption(writer, doc);

    Object *trailer = xref->getTrailerDict();
    SourceData &data = writer->source;
    data.rootNumber = xref->getRootNum();
    data.rootGeneration = xref->getRootGen();
    if (trailer && trailer->isDict()) {
        const Object &info = trailer->dictLookupNF("Info");
        if (info.isRef() && IsFetchable(xref, info.getRef())) {
            data.infoNumber = info.getRefNum();
            data.infoGeneration = info.getRefGen();
        }
        Object ids = trailer->dictLookup("ID");
        if (ids.isArray() && ids.arrayGetLength() >= 2) {
            data.id[0] = IdentifierElement(ids.arrayGet(0));
            data.id[1] = IdentifierElement(ids.arrayGet(1));
        } else if (xref->isEncrypted()) {
            // The key was derived with an empty identifier; a zero one would change it.
            data.id[0].clear();
            data.id[1].clear();
        }
    }
    data.lastXrefOffset = FindLastXrefOffset(writer, length);
    FileHandle &file = *writer->file;
    const auto readAt = [&file](std::int64_t offset, char *bytes, std::size_t count) { return file.ReadAt(offset, bytes, count); };
    XrefChain chain = ReadXrefChain(readAt, length, data.lastXrefOffset);
    data.newestXrefIsStream = chain.valid && chain.newestIsStream;
    BlockReader bytes(*source.bytes);
    data.xrefSound = chain.valid && HeaderAtStart(writer) && EntriesPointAtTheirObjects(writer, xref, bytes);

    ReadSourceInfo(writer, doc, false);

    Object catalog = FetchChecked(xref, Ref{static_cast<int>(data.rootNumber), data.rootGeneration});
    if (!catalog.isDict())
        return fail(writer, "its catalog (the document's root object) cannot be read");
    data.catalogText = ObjectText(writer, xref, catalog, data.rootNumber, data.rootGeneration);
    const Object &pagesRef = catalog.dictLookupNF("Pages");
    if (pagesRef.isRef()) {
        data.pagesNumber = pagesRef.getRefNum();
        Object pages = FetchChecked(xref, pagesRef.getRef());
        if (pages.isDict()) {
            Object count = pages.dictLookup("Count");
            if (count.isInt())
                data.pageCount = count.getInt();
            data.rootNodeText = ObjectText(writer, xref, pages, pagesRef.getRefNum(), pagesRef.getRefGen());
        }
    }

    // Every page must be known: an update whose tree left one out would lose it.
    auto pageRefs = ListPages(writer, doc, xref, bytes, pagesRef);
    if (!pageRefs)
        return fail(writer, "not every page can be found in its page tree");
    for (const Ref &ref : *pageRefs)
        AppendPage(writer, ref.num - writer->objectBase, ref.gen);

    // From here on every offset is a position in the document's file. The update's first line
    // lets the next run recognise it when this one is killed before it is complete.
    writer->output.flushed = length;
    WriteText(writer, UpdateStartLine(length));
    // Which version of ours wrote the update.
    WriteText(writer, "%" + DefaultProducer() + "\r");
    writer->rootId = data.rootNumber - writer->objectBase;
    writer->infoId = data.infoNumber ? data.infoNumber - writer->objectBase : 0;
    data.modified = false;
    return writer;
}

SaveResult FinishUpdate(Writer *writer, [[maybe_unused]] SourceDocument &source)
{
    if (!IsValid(writer))
        return {WriteError{WriteCall::Write, EBADF}};
    SourceData &data = writer->source;
    if (data.modified && writer->file) {
        // The page tree and the table of an update of thousands of pages run to
        // megabytes; they go out in buffer-sized pieces instead of growing the buffer.
        writer->flags |= kFlushBeforeGrowing;
        if (writer->saveHook)
            writer->saveHook->WriteAtSave(writer);
        long root = WritePageTree(writer, PageTreeForm::Update, WriteLeafPages, InheritedLeafEntries);

        std::int64_t infoOffset = CurrentPosition(writer);
        long infoNumber = data.infoNumber;
        int infoGeneration = data.infoGeneration;
        long newInfoId = 0;
        if (!infoNumber) {
            newInfoId = NewObjectId(writer);
            writer->offsets[static_cast<std::size_t>(newInfoId)] = infoOffset;
            infoNumber = ObjectNumber(writer, newInfoId);
            infoGeneration = 0;
        }
        WriteInfoDictionary(writer, infoNumber, infoGeneration);

        std::int64_t catalogOffset = 0;
        if (root) {
            catalogOffset = CurrentPosition(writer);
            WriteText(writer, CatalogWithPages(data.catalogText, ObjectNumber(writer, root)));
        }

        WriteChar(writer, '\r');
        WriteUpdateXref(writer, infoNumber, infoGeneration, newInfoId == 0 ? infoOffset : 0, catalogOffset);

        Flush(writer);
        if (!writer->writeError && writer->syncUpdate && !writer->file->Sync())
            NoteWriteFailure(writer, WriteCall::Sync);
        if (writer->writeError) {
            // Undo the partial append: the document stays exactly as it was.
            writer->file->Truncate(data.fileLength);
        }
    } else if (writer->file && CurrentPosition(writer) > data.fileLength) {
        // Nothing is to be appended, but pages were flushed: take them back.
        writer->file->Truncate(data.fileLength);
    }
    if (writer->file && !writer->file->Close())
        NoteWriteFailure(writer, WriteCall::Close);
    writer->file.reset();
    SetState(writer, WriterState::NoDocument);
    SaveResult result{writer->writeError};
    DeleteWriter(writer);
    return result;
}

} // namespace writer
