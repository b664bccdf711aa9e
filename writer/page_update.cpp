#include "writer/page_update.h"

#include "writer/content_stream.h"
#include "writer/link_annotations.h"
#include "writer/page_tree.h"
#include "writer/pdf_format.h"
#include "writer/plain_stream.h"
#include "writer/resources.h"
#include "writer/source_document.h"
#include "writer/source_serializer.h"
#include "writer/string_encryption.h"
#include "writer/text_scan.h"
#include "writer/writer.h"

#include <Catalog.h>
#include <Object.h>
#include <PDFDoc.h>
#include <Page.h>
#include <XRef.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>
#include <vector>

namespace writer {

namespace {

constexpr int kMaxParentDepth = 64;

int Truncate(double value) { return static_cast<int>(std::trunc(std::clamp(value, -1e9, 1e9))); }

void ResetPage(Writer *writer)
{
    writer->page.Reset();
    std::fill(writer->fontUsedOnPage.begin(), writer->fontUsedOnPage.end(), 0);
    for (auto &entry : writer->xobjects)
        entry.flags &= ~kXObjectUsedOnPage;
}

void SetPageBox(PageRecord &page, double x1, double y1, double x2, double y2)
{
    page.x0 = x1;
    page.y0 = y1;
    page.realWidth = x2 - x1;
    page.realHeight = y2 - y1;
    page.llx = Truncate(x1);
    page.lly = Truncate(y1);
    page.width = Truncate(x2 - x1);
    page.height = Truncate(y2 - y1);
}

// "[ n n n n ] " with integers as they are and reals in the copied form.
std::string BoxText(const Object &box)
{
    std::string text = "[ ";
    for (int i = 0; i < box.arrayGetLength(); ++i) {
        Object number = box.arrayGet(i);
        if (number.isInt())
            text += std::to_string(number.getInt());
        else if (number.isNum())
            text += FormatSourceReal(number.getNum());
        else
            text += "0";
        text.push_back(' ');
    }
    return text + "] ";
}

bool IsBox(const Object &object) { return object.isArray() && object.arrayGetLength() == 4; }

// The nearest box named `key` on the page's ancestors (not the page itself).
Object InheritedBox(XRef *xref, const Object &page, const char *key)
{
    std::set<int> seen;
    Object node = page.dictLookup("Parent");
    for (int depth = 0; depth < kMaxParentDepth && node.isDict(); ++depth) {
        Object box = node.dictLookup(key);
        if (IsBox(box))
            return box;
        const Object &parent = node.getDict()->lookupNF("Parent");
        if (!parent.isRef() || !seen.insert(parent.getRefNum()).second)
            break;
        node = FetchChecked(xref, parent.getRef());
    }
    return Object(objNull);
}

// The nearest /Resources value (a reference or a dictionary) along the page's ancestors. The
// ancestors come through the document's cache: the pages of a flat tree share one parent with
// thousands of kids, which parsed again for every page made stamping them quadratic.
Object InheritedResources(SourceDocument &document, const Object &page)
{
    std::set<int> seen;
    const Object &first = page.dictLookupNF("Parent");
    if (!first.isRef())
        return Object(objNull);
    Ref up = first.getRef();
    for (int depth = 0; depth < kMaxParentDepth && seen.insert(up.num).second; ++depth) {
        const Object &node = document.SharedObject(up);
        if (!node.isDict())
            break;
        const Object &resources = node.getDict()->lookupNF("Resources");
        if (resources.isRef() || resources.isDict())
            return resources.copy();
        const Object &parent = node.getDict()->lookupNF("Parent");
        if (!parent.isRef())
            break;
        up = parent.getRef();
    }
    return Object(objNull);
}

// Removes the closing ">> " of the object's dictionary and returns where it was.
std::size_t OpenClosing(std::string &text, std::size_t dictOpen)
{
    std::size_t end = FindMatchingEnd(text, dictOpen);
    if (end == kNotFound)
        return kNotFound;
    text.erase(end - 2, 2);
    return end - 2;
}

// Appends `entries` inside the dictionary opening at `dictOpen`, before its ">>".
void AppendEntries(std::string &text, std::size_t dictOpen, const std::string &entries)
{
    std::size_t at = OpenClosing(text, dictOpen);
    if (at != kNotFound)
        text.insert(at, entries + ">>");
}

// What the rewritten page needs of what it inherited from its old ancestors.
enum InheritedKind { kInheritedMediaBox = 0, kInheritedCropBox = 1 };

// What a page inherits depends only on its /Parent, so pages of one parent share
// the answer and the ancestors are read once, not once per page.
template <typename Compute>
std::string InheritedOnce(Writer *writer, const Object &pageObject, InheritedKind kind, Compute compute)
{
    const Object &parent = pageObject.dictLookupNF("Parent");
    if (!parent.isRef())
        return compute();
    const long key = static_cast<long>(parent.getRefNum()) * 2 + kind;
    auto known = writer->inheritedBoxes.find(key);
    if (known != writer->inheritedBoxes.end())
        return known->second;
    std::string text = compute();
    writer->inheritedBoxes.emplace(key, text);
    return text;
}

// The text of the crop box (or else media box) of the page's nearest ancestor
// that has one; empty when none has.
std::string NearestAncestorBox(XRef *xref, const Object &pageObject)
{
    std::set<int> seen;
    Object node = pageObject.dictLookup("Parent");
    for (int depth = 0; depth < kMaxParentDepth && node.isDict(); ++depth) {
        Object box = node.dictLookup("CropBox");
        if (!IsBox(box))
            box = node.dictLookup("MediaBox");
        if (IsBox(box))
            return BoxText(box);
        const Object &parent = node.getDict()->lookupNF("Parent");
        if (!parent.isRef() || !seen.insert(parent.getRefNum()).second)
            break;
        node = FetchChecked(xref, parent.getRef());
    }
    return {};
}

void AddInheritedAttributes(Writer *writer, XRef *xref, const Object &pageObject, int rotation, std::string &text,
                            std::size_t open)
{
    const bool ownMedia = FindDictEntry(text, open, "MediaBox").has_value();
    const bool ownCrop = FindDictEntry(text, open, "CropBox").has_value();
    if (!ownMedia && !ownCrop) {
        // The nearest ancestor's crop box (or media box) becomes the page's media box.
        std::string box = InheritedOnce(writer, pageObject, kInheritedMediaBox,
                                        [&] { return NearestAncestorBox(xref, pageObject); });
        if (!box.empty())
            AppendEntries(text, open, "/MediaBox " + box);
    } else if (ownMedia && !ownCrop) {
        // An inherited crop box would be lost with the old parent: the page keeps it.
        std::string crop = InheritedOnce(writer, pageObject, kInheritedCropBox, [&] {
            Object box = InheritedBox(xref, pageObject, "CropBox");
            return IsBox(box) ? BoxText(box) : std::string();
        });
        if (!crop.empty())
            AppendEntries(text, open, "/CropBox " + crop);
    }
    if (!FindDictEntry(text, open, "Rotate")) {
        if (rotation == 90 || rotation == 180 || rotation == 270)
            AppendEntries(text, open, "/Rotate " + std::to_string(rotation) + " ");
    }
    (void)writer;
}

// Puts the page's new content streams around its existing content.
void RewriteContents(Writer *writer, std::string &text, std::size_t open)
{
    std::string before, after;
    for (const auto &stream : writer->page.streams) {
        std::string reference = std::to_string(ObjectNumber(writer, stream.id)) + " 0 R ";
        (stream.beforeExisting ? before : after) += reference;
    }
    auto entry = FindDictEntry(text, open, "Contents");
    if (!entry) {
        text.insert(open + 2, " /Contents [ " + before + " " + after + " ] ");
        return;
    }
    std::string_view value(text.data() + entry->valuePos, entry->valueEnd - entry->valuePos);
    std::string existing;
    if (!value.empty() && value.front() == '[')
        existing = std::string(value.substr(1, value.size() - 2));
    else if (!value.empty() && value.front() >= '1' && value.front() <= '9')
        existing = std::string(value);
    // Any other value (null, a broken entry) draws nothing and is dropped.
    text.replace(entry->valuePos, entry->valueEnd - entry->valuePos,
                 "[ " + before + " " + existing + " " + after + " ]");
}

// Adds the page's new link annotations; returns their ids in order.
std::vector<long> AddAnnotations(Writer *writer, std::string &text, std::size_t open)
{
    std::vector<long> ids;
    if (writer->page.annotations.empty())
        return ids;
    std::string references;
    for (std::size_t i = 0; i < writer->page.annotations.size(); ++i) {
        long id = NewObjectId(writer);
        ids.push_back(id);
        references.append(" ").append(std::to_string(ObjectNumber(writer, id))).append(" 0 R ");
    }
    auto entry = FindDictEntry(text, open, "Annots");
    if (entry) {
        std::string_view value(text.data() + entry->valuePos, entry->valueEnd - entry->valuePos);
        if (!value.empty() && value.front() == '[') {
            text.insert(entry->valueEnd - 1, references);
            return ids;
        }
        if (!value.empty() && value.front() >= '1' && value.front() <= '9') {
            text.replace(entry->valuePos, entry->valueEnd - entry->valuePos,
                         "[ " + std::string(value) + " " + references + "]");
            return ids;
        }
        text.replace(entry->valuePos, entry->valueEnd - entry->valuePos, "[" + references + "]");
        return ids;
    }
    AppendEntries(text, open, " /Annots [" + references + "] ");
    return ids;
}

// Merges the stamps' resources into the page's own, inline or inherited dictionary.
void RewriteResources(Writer *writer, SourceDocument &document, const Object &pageObject, std::string &text,
                      std::size_t open)
{
    XRef *xref = document.xref();
    auto entry = FindDictEntry(text, open, "Resources");
    if (entry && text.compare(entry->valuePos, 2, "<<") == 0) {
        MergePageResources(writer, text, entry->valuePos);
        return;
    }
    Object source(objNull);
    std::optional<std::string> plain;
    // A referenced dictionary: its own text when it reads plainly (strings need no new key).
    auto fetch = [&](const Ref &ref) {
        if (!IsOutputEncrypted(writer))
            plain = PlainDictionaryText(document, ref);
        if (!plain)
            source = document.SharedObject(ref).copy();
    };
    if (entry) {
        const Object &own = pageObject.dictLookupNF("Resources");
        if (own.isRef())
            fetch(own.getRef());
        // The reference leaves the page; a copy with our entries takes its place.
        std::size_t keyEnd = entry->valueEnd;
        text.erase(entry->keyPos, keyEnd - entry->keyPos);
    } else {
        Object inherited = InheritedResources(document, pageObject);
        if (inherited.isRef())
            fetch(inherited.getRef());
        else
            source = std::move(inherited);
    }
    std::string resources;
    if (plain) {
        resources = std::move(*plain) + " ";
    } else if (source.isDict()) {
        SerializeOptions options;
        options.xref = xref;
        options.objectNumber = writer->page.objectNumber;
        options.objectGeneration = writer->page.objectGeneration;
        SerializeSourceObject(writer, source, resources, options);
    } else {
        resources = "<< >> "; // no resources anywhere: only what the stamps use
    }
    std::size_t resourceOpen = resources.find("<<");
    MergePageResources(writer, resources, resourceOpen);
    text.insert(open + 2, "/Resources " + resources + " ");
}

// Points the page's /Parent at its leaf node of the new tree.
void SetParent(Writer *writer, std::string &text, std::size_t open, long leafNumber)
{
    std::string reference = std::to_string(leafNumber) + " 0 R";
    auto entry = FindDictEntry(text, open, "Parent");
    if (entry)
        text.replace(entry->valuePos, entry->valueEnd - entry->valuePos, reference);
    else
        text.insert(open + 2, " /Parent " + reference + " ");
    (void)writer;
}

long LeafNumberOf(Writer *writer, int pageIndex)
{
    auto leaf = static_cast<std::size_t>((pageIndex - 1) / 10);
    if (leaf >= writer->pageNodes.size())
        return 0;
    return ObjectNumber(writer, writer->pageNodes[leaf]);
}

// The attributes of tree node `index`, worked out from the root down once.
const PageAttributes *NodeAttributes(Writer *writer, XRef *xref, int index)
{
    SourcePageTree &tree = writer->sourcePageTree;
    const auto count = static_cast<int>(tree.nodeAttributes.size());
    std::vector<int> path;
    for (int node = index; node >= 0 && node < count && !tree.nodeAttributes[static_cast<std::size_t>(node)];
         node = tree.nodeParent[static_cast<std::size_t>(node)]) {
        if (static_cast<int>(path.size()) >= count)
            return nullptr;  // parents that loop: the walk never makes them
        path.push_back(node);
    }
    for (auto it = path.rbegin(); it != path.rend(); ++it) {
        const auto node = static_cast<std::size_t>(*it);
        const int parent = tree.nodeParent[node];
        const PageAttributes *above =
            parent >= 0 && parent < count ? &*tree.nodeAttributes[static_cast<std::size_t>(parent)] : nullptr;
        Object dict = FetchChecked(xref, Ref{tree.nodeNumber[node], tree.nodeGeneration[node]});
        tree.nodeAttributes[node] = InheritAttributes(above, dict);
    }
    if (index < 0 || index >= count)
        return nullptr;
    return &*tree.nodeAttributes[static_cast<std::size_t>(index)];
}

// The page's attributes from our own walk of the tree; nothing when poppler listed
// the pages or the page sits in the tree more than once.
std::optional<PageAttributes> ListedPageAttributes(Writer *writer, SourceDocument &source, const Ref &ref)
{
    const SourcePageTree &tree = writer->sourcePageTree;
    if (ref.num < 0 || static_cast<std::size_t>(ref.num) >= tree.nodeOfPage.size())
        return std::nullopt;
    const int node = tree.nodeOfPage[static_cast<std::size_t>(ref.num)];
    const PageAttributes *above = node >= 0 ? NodeAttributes(writer, source.xref(), node) : nullptr;
    const Object &page = source.PageObject(ref);
    if (!above || !page.isDict())
        return std::nullopt;
    return FinishPageAttributes(InheritAttributes(above, page));
}

// The rotation poppler gives source page `ref`. The writer's page list also holds
// the blank pages an update gained, so its index is no source page index.
int SourcePageRotation(Writer *writer, SourceDocument &source, const Ref &ref)
{
    if (auto known = ListedPageAttributes(writer, source, ref))
        return known->rotate;
    Catalog *catalog = source.doc ? source.doc->getCatalog() : nullptr;
    const int index = catalog ? catalog->findPage(ref) : 0;
    Page *page = index > 0 ? source.doc->getPage(index) : nullptr;
    return page ? page->getRotate() : 0;
}

} // namespace

bool BeginPageUpdate(Writer *writer, SourceDocument &source, int pageIndex)
{
    if (!IsValid(writer) || !source.doc || pageIndex < 1 || pageIndex > writer->pageCount)
        return false;
    const auto listed = static_cast<std::size_t>(pageIndex);
    const Ref ref{static_cast<int>(ObjectNumber(writer, writer->pageIds[listed])), writer->pageGenerations[listed]};
    PageAttributes attributes;
    if (auto known = ListedPageAttributes(writer, source, ref)) {
        attributes = *known;
    } else {
        Page *page = source.doc->getPage(pageIndex);
        // Our page list must agree with poppler's pages.
        if (!page || page->getRef() != ref)
            return false;
        const PDFRectangle *media = page->getMediaBox();
        const PDFRectangle *crop = page->getCropBox();
        attributes.mediaBox = {media->x1, media->y1, media->x2, media->y2};
        attributes.cropBox = {crop->x1, crop->y1, crop->x2, crop->y2};
        attributes.hasCropBox = page->isCropped();
        attributes.rotate = page->getRotate();
    }
    ResetPage(writer);
    PageRecord &record = writer->page;
    const PageRect &box = attributes.hasCropBox ? attributes.cropBox : attributes.mediaBox;
    SetPageBox(record, box.x1, box.y1, box.x2, box.y2);
    record.rotation = attributes.rotate;
    record.index = pageIndex;
    record.isNewPage = false;
    record.objectNumber = ObjectNumber(writer, writer->pageIds[static_cast<std::size_t>(pageIndex)]);
    record.objectGeneration = writer->pageGenerations[static_cast<std::size_t>(pageIndex)];
    SetState(writer, kStatePage);

    BeginContentStream(writer);
    writer->page.streams.back().beforeExisting = true;
    WriteText(writer, "q ");
    EndContentStream(writer);
    BeginContentStream(writer);
    WriteText(writer, "Q ");
    EndContentStream(writer);
    BeginContentStream(writer);
    return true;
}

void EndPageUpdate(Writer *writer, SourceDocument &source)
{
    if (!IsValid(writer) || CurrentState(writer) != kStatePage)
        return;
    PageRecord &record = writer->page;
    record.graphics.Reset();
    EndContentStream(writer);
    SetState(writer, kStateDocument);
    XRef *xref = source.xref();
    const Ref ref{static_cast<int>(record.objectNumber), record.objectGeneration};
    if (record.objectNumber < 1 || !xref)
        return;
    const Object &pageObject = source.PageObject(ref);
    if (!pageObject.isDict())
        return; // the streams stay unreferenced; the page keeps its old dictionary

    std::string text = std::to_string(ref.num) + " " + std::to_string(ref.gen) + " obj ";
    SerializeOptions options;
    options.mode = SerializeMode::InlineArrays;
    options.xref = xref;
    options.objectNumber = ref.num;
    options.objectGeneration = ref.gen;
    SerializeSourceObject(writer, pageObject, text, options);
    const std::size_t open = text.find("<<");
    if (open == std::string::npos || FindMatchingEnd(text, open) == kNotFound)
        return;

    AddInheritedAttributes(writer, xref, pageObject, record.rotation, text, open);
    RewriteContents(writer, text, open);
    std::vector<long> annotationIds = AddAnnotations(writer, text, open);
    RewriteResources(writer, source, pageObject, text, open);
    SetParent(writer, text, open, LeafNumberOf(writer, record.index));
    text += "endobj ";

    WriteRewrittenSourceObject(writer, ref.num, ref.gen, text);
    WriteLinkAnnotations(writer, annotationIds);
    FlushAtPageEnd(writer);
}

void BeginNewPage(Writer *writer, double width, double height, int position)
{
    if (!IsValid(writer))
        return;
    const bool update = writer->objectBase > 0 || writer->sourceDocument;
    int place = writer->pageCount + 1;
    if (update && position >= 1 && position <= writer->source.pageCount && position <= writer->pageCount)
        place = position;
    long id = NewObjectId(writer);
    writer->pageIds.insert(writer->pageIds.begin() + place, id);
    writer->pageGenerations.insert(writer->pageGenerations.begin() + place, 0);
    ++writer->pageCount;
    RegisterPage(writer);
    if (update)
        writer->pagesAdded = true;

    ResetPage(writer);
    PageRecord &record = writer->page;
    SetPageBox(record, 0, 0, width, height);
    record.rotation = 0;
    record.index = place;
    record.isNewPage = true;
    record.objectNumber = ObjectNumber(writer, id);
    record.objectGeneration = 0;
    SetState(writer, kStatePage);
    BeginContentStream(writer);
}

void EndNewPage(Writer *writer)
{
    if (!IsValid(writer) || CurrentState(writer) != kStatePage || !writer->page.isNewPage)
        return;
    PageRecord &record = writer->page;
    record.graphics.Reset();
    EndContentStream(writer);

    long resourcesId = NewObjectId(writer);
    std::vector<long> annotationIds;
    for (std::size_t i = 0; i < record.annotations.size(); ++i)
        annotationIds.push_back(NewObjectId(writer));

    // The parent is filled in when the tree is written; the spaces leave room for it.
    long leaf = writer->pageNodes.empty() ? 0 : writer->pageNodes.back();
    std::string text = std::to_string(record.objectNumber) + " 0 obj  <</Parent " +
                       std::to_string(ObjectNumber(writer, leaf)) + "     0 R /MediaBox[0 0 " +
                       FormatFixed(record.realWidth, 6) + " " + FormatFixed(record.realHeight, 6) +
                       "] /Type /Page /Contents[";
    for (const auto &stream : record.streams)
        text += std::to_string(ObjectNumber(writer, stream.id)) + " 0 R ";
    text += "] /Resources " + std::to_string(ObjectNumber(writer, resourcesId)) + " 0 R ";
    if (!annotationIds.empty()) {
        text += "/Annots[";
        for (long id : annotationIds)
            text += std::to_string(ObjectNumber(writer, id)) + " 0 R ";
        text += "] ";
    }
    text += ">> endobj ";
    writer->rewrittenObjects.emplace_back(record.objectNumber, text);

    WriteLinkAnnotations(writer, annotationIds);
    BeginObject(writer, resourcesId);
    WriteText(writer, " <<");
    WriteNewPageResources(writer);
    WriteText(writer, ">> endobj ");
    SetState(writer, kStateDocument);
    FlushAtPageEnd(writer);
}

void WritePagesOfLeaf(Writer *writer, SourceDocument &source, int leafIndex, int firstPage, int pageCount)
{
    if (!IsValid(writer) || !writer->pagesAdded)
        return;
    const long leafNumber = ObjectNumber(writer, writer->pageNodes[static_cast<std::size_t>(leafIndex)]);
    XRef *xref = source.xref();
    for (int page = firstPage; page < firstPage + pageCount; ++page) {
        const long id = writer->pageIds[static_cast<std::size_t>(page)];
        const long number = ObjectNumber(writer, id);
        if (id > 0) {
            // A blank page added by this writer: its parent goes into the reserved room.
            for (auto &[objectNumber, text] : writer->rewrittenObjects) {
                if (objectNumber != number)
                    continue;
                std::size_t at = text.find("/Parent ");
                if (at != std::string::npos) {
                    at += 8;
                    std::size_t end = text.find(' ', at);
                    std::string digits = std::to_string(leafNumber);
                    if (end != std::string::npos && end - at + 5 >= digits.size()) {
                        std::fill(text.begin() + static_cast<long>(at), text.begin() + static_cast<long>(end), ' ');
                        text.replace(at, digits.size(), digits);
                    }
                }
                writer->offsets[static_cast<std::size_t>(id)] = CurrentPosition(writer);
                WriteText(writer, text);
            }
            continue;
        }
        // A source page: its latest version, with the new leaf as its parent.
        std::string text;
        const int generation = writer->pageGenerations[static_cast<std::size_t>(page)];
        const std::optional<std::string> rewritten = RewrittenSourceText(writer, number);
        if (rewritten) {
            text = *rewritten;
        } else {
            Object pageObject = FetchChecked(xref, Ref{static_cast<int>(number), generation});
            if (!pageObject.isDict())
                continue;
            text = std::to_string(number) + " " + std::to_string(generation) + " obj ";
            SerializeOptions options;
            options.xref = xref;
            options.objectNumber = number;
            options.objectGeneration = generation;
            SerializeSourceObject(writer, pageObject, text, options);
            text += "endobj ";
        }
        std::size_t open = text.find("<<");
        if (open == std::string::npos)
            continue;
        if (!rewritten) {
            // The old parent no longer passes anything down: the page keeps what it inherited.
            const Ref ref{static_cast<int>(number), generation};
            Object pageObject = FetchChecked(xref, ref);
            AddInheritedAttributes(writer, xref, pageObject, SourcePageRotation(writer, source, ref), text, open);
            if (!FindDictEntry(text, open, "Resources")) {
                Object inherited = InheritedResources(source, pageObject);
                if (inherited.isRef() || inherited.isDict()) {
                    std::string resources;
                    SerializeOptions options;
                    options.xref = xref;
                    options.objectNumber = number;
                    options.objectGeneration = generation;
                    SerializeSourceObject(writer, inherited, resources, options);
                    text.insert(open + 2, "/Resources " + resources);
                }
            }
        }
        SetParent(writer, text, open, leafNumber);
        WriteRewrittenSourceObject(writer, number, generation, text);
    }
}

} // namespace writer
