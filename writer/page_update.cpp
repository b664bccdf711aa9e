#include "writer/page_update.h"

#include "writer/content_stream.h"
#include "writer/link_annotations.h"
#include "source/page_inheritance.h"
#include "writer/page_tree.h"
#include "writer/pdf_format.h"
#include "source/plain_stream.h"
#include "writer/resources.h"
#include "source/source_document.h"
#include "writer/source_serializer.h"
#include "writer/stream_output.h"
#include "writer/string_encryption.h"
#include "source/text_scan.h"
#include "writer/writer.h"
#include "writer/writer_state.h"

#include <Catalog.h>
#include <Object.h>
#include <PDFDoc.h>
#include <Page.h>
#include <XRef.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <set>
#include <vector>

namespace writer {

namespace {

int Truncate(double value) { return static_cast<int>(std::trunc(std::clamp(value, -1e9, 1e9))); }

void ResetPage(Writer *writer)
{
    writer->page.Reset();
    for (auto &family : writer->pageResources)
        family.clear();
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

void DeleteLookup(InheritanceLookup *lookup) { delete lookup; }

InheritanceLookup &Inheritance(Writer *writer, XRef *xref)
{
    if (!writer->inheritance)
        writer->inheritance = {new InheritanceLookup(xref, &writer->sourcePageTree), &DeleteLookup};
    return *writer->inheritance;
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

// Gives `key` the value `value`: in place of the dictionary's own value, or as a new entry.
void SetEntry(std::string &text, std::size_t dictOpen, const char *key, const std::string &value)
{
    if (auto entry = FindDictEntry(text, dictOpen, key))
        text.replace(entry->valuePos, entry->valueEnd - entry->valuePos, value);
    else
        AppendEntries(text, dictOpen, std::string("/") + key + " " + value + " ");
}

// The text of the value of `kind` that node `provider` holds, for object `holder` (whose key
// encrypts the strings of a resource dictionary copied into it).
std::string InheritedValueText(Writer *writer, XRef *xref, InheritanceLookup &lookup, const Ref &provider,
                               Inheritable kind, long holder, int holderGeneration)
{
    const Object &node = lookup.Node(provider);
    if (!node.isDict())
        return {};
    const Object &value = node.dictLookupNF(InheritableKey(kind));
    if (kind == Inheritable::Resources && value.isRef())
        return std::to_string(value.getRefNum()) + " " + std::to_string(value.getRefGen()) + " R ";
    Object resolved = value.isRef() ? FetchChecked(xref, value.getRef()) : value.copy();
    switch (kind) {
    case Inheritable::MediaBox:
    case Inheritable::CropBox:
        return resolved.isArray() ? BoxText(xref, resolved) : std::string();
    case Inheritable::Rotate:
        return resolved.isInt() ? std::to_string(resolved.getInt()) + " " : std::string();
    case Inheritable::Resources: {
        if (!resolved.isDict())
            return {};
        std::string text;
        SerializeOptions options;
        options.xref = xref;
        options.objectNumber = holder;
        options.objectGeneration = holderGeneration;
        SerializeSourceObject(writer, resolved, text, options);
        return text;
    }
    }
    return {};
}

// The text of what a page is given of `kind`, for object `holder`; empty for nothing.
std::string GivenText(Writer *writer, XRef *xref, InheritanceLookup &lookup, const GivenValue &given,
                      Inheritable kind, long holder, int holderGeneration)
{
    if (given.node)
        return InheritedValueText(writer, xref, lookup, *given.node, kind, holder, holderGeneration);
    return given.text;
}

// A page moved under a node of ours inherits nothing more: it is given every attribute it
// inherited, and an own value that poppler passes over gives way to the inherited one.
// `attributes` are the page's as poppler reads them. Returns the attributes the page then
// holds itself (InheritableBit).
unsigned GiveInheritedAttributes(Writer *writer, XRef *xref, const Ref &ref, const Object &pageObject,
                                 const PageAttributes &attributes, bool resourcesToo, std::string &text,
                                 std::size_t open)
{
    InheritanceLookup &lookup = Inheritance(writer, xref);
    const GivenValues given = lookup.Given(ref, pageObject, attributes);
    unsigned holds = 0;
    for (Inheritable kind : kInheritables) {
        if (kind == Inheritable::Resources && !resourcesToo)
            continue; // merged with the stamps' resources instead
        const std::string value =
            GivenText(writer, xref, lookup, given[static_cast<std::size_t>(kind)], kind, ref.num, ref.gen);
        if (!value.empty()) {
            SetEntry(text, open, InheritableKey(kind), value);
            holds |= InheritableBit(kind);
        } else if (HoldsUsable(xref, pageObject, kind)) {
            holds |= InheritableBit(kind);
        }
    }
    return holds;
}

// Puts the page's new content streams around its existing content.
void RewriteContents(Writer *writer, std::string &text, std::size_t open)
{
    std::string before, after;
    for (const auto &stream : writer->page.streams) {
        std::string reference = std::to_string(ObjectNumber(writer, stream.id)) + " 0 R";
        std::string &side = stream.beforeExisting ? before : after;
        side += (side.empty() ? "" : " ") + reference;
    }
    const auto joined = [](std::initializer_list<const std::string *> parts) {
        std::string list;
        for (const std::string *part : parts)
            if (!part->empty())
                list += (list.empty() ? "" : " ") + *part;
        return "[" + list + "]";
    };
    auto entry = FindDictEntry(text, open, "Contents");
    if (!entry) {
        text.insert(open + 2, "/Contents " + joined({&before, &after}) + " ");
        return;
    }
    std::string_view value(text.data() + entry->valuePos, entry->valueEnd - entry->valuePos);
    std::string existing;
    if (writer->page.ownContentStream)
        existing = std::to_string(ObjectNumber(writer, writer->page.ownContentStream)) + " 0 R";  // draws the form
    else if (!value.empty() && value.front() == '[')
        existing = std::string(value.substr(1, value.size() - 2));
    else if (!value.empty() && value.front() >= '1' && value.front() <= '9')
        existing = std::string(value);
    // Any other value (null, a broken entry) draws nothing and is dropped.
    const std::size_t first = existing.find_first_not_of(" \t\r\n");
    existing = first == std::string::npos ? std::string() : existing.substr(first, existing.find_last_not_of(" \t\r\n") + 1 - first);
    text.replace(entry->valuePos, entry->valueEnd - entry->valuePos, joined({&before, &existing, &after}));
}

// Adds references to annotations `ids` to the page's /Annots.
void AppendAnnotationReferences(Writer *writer, std::string &text, std::size_t open, const std::vector<long> &ids)
{
    if (ids.empty())
        return;
    std::string references;
    for (long id : ids)
        references.append(" ").append(std::to_string(ObjectNumber(writer, id))).append(" 0 R ");
    auto entry = FindDictEntry(text, open, "Annots");
    if (entry) {
        std::string_view value(text.data() + entry->valuePos, entry->valueEnd - entry->valuePos);
        if (!value.empty() && value.front() == '[') {
            text.insert(entry->valueEnd - 1, references);
            return;
        }
        if (!value.empty() && value.front() >= '1' && value.front() <= '9') {
            text.replace(entry->valuePos, entry->valueEnd - entry->valuePos,
                         "[ " + std::string(value) + " " + references + "]");
            return;
        }
        text.replace(entry->valuePos, entry->valueEnd - entry->valuePos, "[" + references + "]");
        return;
    }
    AppendEntries(text, open, " /Annots [" + references + "] ");
}

// Adds the page's new link annotations; returns their ids in order.
std::vector<long> AddAnnotations(Writer *writer, std::string &text, std::size_t open)
{
    std::vector<long> ids;
    for (std::size_t i = 0; i < writer->page.annotations.size(); ++i)
        ids.push_back(NewObjectId(writer));
    AppendAnnotationReferences(writer, text, open, ids);
    return ids;
}

// Each stamp of the page as a printing, locked stamp annotation over the whole page box, whose
// appearance is the stamp's drawing in page space: it lands where the same drawing in the page's
// content would. Returns the annotations' ids.
std::vector<long> WriteStampAnnotations(Writer *writer, const Ref &page)
{
    PageRecord &record = writer->page;
    std::vector<long> ids;
    if (record.appearances.empty())
        return ids;
    std::string box = "[";
    for (double value : {record.x0, record.y0, record.x0 + record.realWidth, record.y0 + record.realHeight}) {
        const FormatArg args[] = {FormatArg(value), FormatArg()};
        box += FormatDirectives("%f ", args, 1, FloatDigits(writer));
    }
    box.back() = ']';
    std::string resources = "<< >>";
    MergePageResources(writer, resources, 0);
    const std::string formEntries = "/Type /XObject /Subtype /Form /BBox " + box + " /Resources " + resources + " ";
    for (const std::string &appearance : record.appearances) {
        const long form = FormStreamObject(writer, appearance, formEntries);
        const long annotation = BeginObject(writer, 0);
        // Flags: print (4) and locked (128); the appearance is drawn as it is.
        WriteText(writer, "<</Type /Annot /Subtype /Stamp /F 132 /Rect " + box + " /P " + std::to_string(page.num) +
                              " " + std::to_string(page.gen) + " R /AP <</N " +
                              std::to_string(ObjectNumber(writer, form)) + " 0 R>> >> endobj ");
        ids.push_back(annotation);
    }
    return ids;
}

// Merges the stamps' resources into the page's own, inline or inherited dictionary.
void RewriteResources(Writer *writer, SourceDocument &document, const Ref &pageRef, const Object &pageObject,
                      std::string &text, std::size_t open)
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
    // The page's own dictionary, else (an own value poppler passes over included) the inherited one.
    Object value(objNull);
    if (HoldsUsable(xref, pageObject, Inheritable::Resources)) {
        value = pageObject.dictLookupNF("Resources").copy();
    } else {
        InheritanceLookup &lookup = Inheritance(writer, xref);
        if (auto from = lookup.Provider(pageRef, pageObject, Inheritable::Resources))
            value = lookup.Node(from->node).dictLookupNF("Resources").copy();
    }
    // The page's own entry leaves it; a copy with our entries takes its place.
    if (entry)
        text.erase(entry->keyPos, entry->valueEnd - entry->keyPos);
    if (value.isRef())
        fetch(value.getRef());
    else
        source = std::move(value);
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

// A page's resources that an earlier page of the update got too become one object that both
// name: stamped pages mostly end up with the same dictionary. Not in an encrypted document,
// where strings in it are encrypted for the page that holds them.
void ShareResources(Writer *writer, std::string &text, std::size_t open)
{
    constexpr std::size_t kMaxKept = 1024;
    constexpr std::size_t kMaxBytes = 16 * 1024;
    if (IsOutputEncrypted(writer))
        return;
    auto entry = FindDictEntry(text, open, "Resources");
    if (!entry || text.compare(entry->valuePos, 2, "<<") != 0)
        return;
    std::string value = text.substr(entry->valuePos, entry->valueEnd - entry->valuePos);
    auto &seen = writer->sharedResources;
    auto known = seen.find(value);
    if (known == seen.end()) {
        // Seen once: it stays in the page, where a dictionary no other page has costs least.
        if (seen.size() < kMaxKept && value.size() <= kMaxBytes)
            seen.emplace(std::move(value), 0);
        return;
    }
    if (known->second == 0) {
        known->second = BeginObject(writer, 0);
        WriteText(writer, known->first);
        WriteText(writer, " endobj ");
    }
    text.replace(entry->valuePos, entry->valueEnd - entry->valuePos,
                 std::to_string(ObjectNumber(writer, known->second)) + " 0 R");
}

// The page's resources as its own content uses them, for object `holder`: a reference to
// the page's own or inherited dictionary, or that dictionary's text.
std::string OwnResourcesText(Writer *writer, XRef *xref, const Ref &pageRef, const Object &pageObject, long holder)
{
    if (HoldsUsable(xref, pageObject, Inheritable::Resources)) {
        const Object &own = pageObject.dictLookupNF("Resources");
        if (own.isRef())
            return std::to_string(own.getRefNum()) + " " + std::to_string(own.getRefGen()) + " R ";
        std::string text;
        SerializeOptions options;
        options.xref = xref;
        options.objectNumber = holder;
        SerializeSourceObject(writer, own, text, options);
        return text;
    }
    InheritanceLookup &lookup = Inheritance(writer, xref);
    if (auto from = lookup.Provider(pageRef, pageObject, Inheritable::Resources)) {
        std::string text = InheritedValueText(writer, xref, lookup, from->node, Inheritable::Resources, holder, 0);
        if (!text.empty())
            return text;
    }
    return "<< >> ";
}

// Writes the page's own content into a form XObject with the page's resources, and the
// stream that draws it where the content was. Whatever the content leaves unfinished ends
// with the form, so the stamps after it are read as they are in every reader.
void WriteOwnContentForm(Writer *writer, XRef *xref, const Ref &pageRef, const Object &pageObject)
{
    PageRecord &record = writer->page;
    const long formId = NewObjectId(writer);
    const long lengthId = NewObjectId(writer);
    const std::string resources =
        OwnResourcesText(writer, xref, pageRef, pageObject, ObjectNumber(writer, formId));
    BeginObject(writer, formId);
    WriteText(writer, " <</Type /XObject /Subtype /Form /BBox " + RectText(record.attributes.mediaBox) +
                          "/Resources " + resources + " /Length " +
                          std::to_string(ObjectNumber(writer, lengthId)) + " 0 R ");
    if (writer->compressLevel != 0)
        WriteText(writer, "/Filter /FlateDecode ");
    WriteText(writer, ">>  stream\r\n");
    BeginStreamData(writer, formId, 0, StreamSize::Large);
    const std::int64_t start = CurrentPosition(writer);
    WriteBytes(writer, record.isolatedContent.data(), record.isolatedContent.size());
    EndStreamData(writer);
    const std::int64_t length = CurrentPosition(writer) - start;
    WriteText(writer, "\rendstream endobj ");
    BeginObject(writer, lengthId);
    WriteDecimal(writer, length);
    WriteText(writer, " endobj ");
    record.isolatedContent.clear();
    record.isolatedContent.shrink_to_fit();

    const int index = RegisterXObject(writer, formId);
    UseResourceOnPage(writer, ResourceFamily::XObject, index, formId);
    BeginContentStream(writer);
    WriteText(writer, "/" + ResourceName(writer, ResourceFamily::XObject, index) + " Do ");
    EndContentStream(writer);
    record.ownContentStream = record.streams.back().id;
    record.streams.pop_back();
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

// The boxes and rotation poppler gives page `ref` (page `pageIndex` when known, else found).
std::optional<PageAttributes> PopplerPageAttributes(SourceDocument &source, const Ref &ref, int pageIndex = 0)
{
    Catalog *catalog = source.doc ? source.doc->getCatalog() : nullptr;
    if (!catalog)
        return std::nullopt;
    if (pageIndex <= 0)
        pageIndex = catalog->findPage(ref);
    Page *page = pageIndex > 0 ? source.doc->getPage(pageIndex) : nullptr;
    // Our page list must agree with poppler's pages.
    if (!page || page->getRef() != ref)
        return std::nullopt;
    PageAttributes attributes;
    const PDFRectangle *media = page->getMediaBox();
    const PDFRectangle *crop = page->getCropBox();
    attributes.mediaBox = {media->x1, media->y1, media->x2, media->y2};
    attributes.cropBox = {crop->x1, crop->y1, crop->x2, crop->y2};
    attributes.hasCropBox = page->isCropped();
    attributes.rotate = page->getRotate();
    return attributes;
}

// The attributes of a source page that was not stamped. The writer's page list also holds
// the blank pages an update gained, so its index is no source page index.
PageAttributes UnstampedPageAttributes(Writer *writer, SourceDocument &source, const Ref &ref,
                                       const Object &pageObject)
{
    if (auto known = ListedPageAttributes(writer, source, ref))
        return *known;
    if (auto known = PopplerPageAttributes(source, ref))
        return *known;
    return Inheritance(writer, source.xref()).Attributes(ref, pageObject);
}

} // namespace

bool BeginPageUpdate(Writer *writer, SourceDocument &source, int pageIndex)
{
    if (!IsValid(writer) || !source.doc || pageIndex < 1 || pageIndex > writer->pageCount)
        return false;
    const auto listed = static_cast<std::size_t>(pageIndex);
    const Ref ref{static_cast<int>(ObjectNumber(writer, writer->pageIds[listed])), writer->pageGenerations[listed]};
    PageAttributes attributes;
    if (auto known = ListedPageAttributes(writer, source, ref))
        attributes = *known;
    else if (auto read = PopplerPageAttributes(source, ref, pageIndex))
        attributes = *read;
    else
        return false;
    ResetPage(writer);
    PageRecord &record = writer->page;
    const PageRect &box = attributes.hasCropBox ? attributes.cropBox : attributes.mediaBox;
    SetPageBox(record, box.x1, box.y1, box.x2, box.y2);
    record.rotation = attributes.rotate;
    record.attributes = attributes;
    record.index = pageIndex;
    record.isNewPage = false;
    record.objectNumber = ObjectNumber(writer, writer->pageIds[static_cast<std::size_t>(pageIndex)]);
    record.objectGeneration = writer->pageGenerations[static_cast<std::size_t>(pageIndex)];
    SetState(writer, WriterState::Page);

    // The page's own content between "q " and "Q ", so that nothing it leaves set reaches the
    // stamps drawn after it; one stream of each per document.
    if (!writer->stampsAsAnnotations) {
        record.streams.push_back({ContentStreamObject(writer, "q "), true});
        record.streams.push_back({ContentStreamObject(writer, "Q "), false});
    }
    BeginContentStream(writer);
    return true;
}

void EndPageUpdate(Writer *writer, SourceDocument &source)
{
    if (!IsValid(writer) || CurrentState(writer) != WriterState::Page)
        return;
    PageRecord &record = writer->page;
    record.graphics.Reset();
    EndContentStream(writer);
    SetState(writer, WriterState::Document);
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

    if (record.isolateContent && !writer->stampsAsAnnotations)
        WriteOwnContentForm(writer, xref, ref, pageObject);
    const unsigned holds =
        GiveInheritedAttributes(writer, xref, ref, pageObject, record.attributes, false, text, open);
    std::vector<long> stampAnnotations;
    if (writer->stampsAsAnnotations) {
        // The page's content and resources stay as they are; each stamp is an annotation.
        stampAnnotations = WriteStampAnnotations(writer, ref);
        AppendAnnotationReferences(writer, text, open, stampAnnotations);
    } else {
        RewriteContents(writer, text, open);
    }
    std::vector<long> annotationIds = AddAnnotations(writer, text, open);
    if (!writer->stampsAsAnnotations) {
        RewriteResources(writer, source, ref, pageObject, text, open);
        ShareResources(writer, text, open);
    }
    writer->pageHolds[ref.num] = holds | (writer->stampsAsAnnotations ? 0u : InheritableBit(Inheritable::Resources));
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
    SetState(writer, WriterState::Page);
    BeginContentStream(writer);
}

void EndNewPage(Writer *writer)
{
    if (!IsValid(writer) || CurrentState(writer) != WriterState::Page || !writer->page.isNewPage)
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
    SetState(writer, WriterState::Document);
    FlushAtPageEnd(writer);
}

void IsolatePageContent(Writer *writer, std::string content)
{
    if (!IsValid(writer) || CurrentState(writer) != WriterState::Page || writer->page.isNewPage)
        return;
    writer->page.isolateContent = true;
    writer->page.isolatedContent = std::move(content);
}

std::string InheritedLeafEntries(Writer *writer, int leafIndex, int firstPage, int pageCount)
{
    if (!IsValid(writer))
        return {};
    writer->leafPagesToRewrite.clear();
    SourceDocument *source = writer->sourceDocument;
    XRef *xref = source ? source->xref() : nullptr;
    if (!xref || leafIndex < 0 || static_cast<std::size_t>(leafIndex) >= writer->pageNodes.size())
        return {};
    InheritanceLookup &lookup = Inheritance(writer, xref);
    const unsigned held = lookup.HeldByTree();
    if (held == 0)
        return {}; // nothing is inherited anywhere: the common case, read without a page fetched

    // What each page of the leaf holds itself, and what the source pages not rewritten
    // inherited, as the text of the value the leaf would carry for them.
    const long leafNumber = ObjectNumber(writer, writer->pageNodes[static_cast<std::size_t>(leafIndex)]);
    struct Member {
        int page;
        unsigned holds;
        std::array<std::string, kInheritables.size()> needs;
    };
    std::vector<Member> members;
    for (int page = firstPage; page < firstPage + pageCount; ++page) {
        const long id = writer->pageIds[static_cast<std::size_t>(page)];
        if (id > 0) {
            // A blank page of ours: its own box and resources, no crop box, no rotation.
            const unsigned holds = InheritableBit(Inheritable::MediaBox) | InheritableBit(Inheritable::Resources);
            members.push_back({page, holds, {}});
            continue;
        }
        const Ref ref{static_cast<int>(ObjectNumber(writer, id)),
                      writer->pageGenerations[static_cast<std::size_t>(page)]};
        if (auto known = writer->pageHolds.find(ref.num); known != writer->pageHolds.end()) {
            members.push_back({page, known->second, {}});
            continue;
        }
        const Object object = FetchChecked(xref, ref);
        Member member{page, 0, {}};
        for (Inheritable kind : kInheritables) {
            if (HoldsUsable(xref, object, kind))
                member.holds |= InheritableBit(kind);
        }
        const GivenValues given = lookup.Given(ref, object, lookup.Attributes(ref, object));
        for (Inheritable kind : kInheritables) {
            const auto index = static_cast<std::size_t>(kind);
            if (!(member.holds & InheritableBit(kind)))
                member.needs[index] = GivenText(writer, xref, lookup, given[index], kind, leafNumber, 0);
        }
        members.push_back(std::move(member));
    }

    // Per attribute: the leaf passes a value on when every page that lacks it needs that
    // value; else the pages that need one are given theirs.
    std::string entries;
    std::set<int> rewrite;
    for (Inheritable kind : kInheritables) {
        const auto index = static_cast<std::size_t>(kind);
        const std::string *common = nullptr;
        bool mixed = false;
        std::vector<int> needing;
        for (const Member &member : members) {
            if (member.holds & InheritableBit(kind))
                continue;
            const std::string &need = member.needs[index];
            if (!common)
                common = &need;
            else if (need != *common)
                mixed = true;
            if (!need.empty())
                needing.push_back(member.page);
        }
        if (mixed)
            rewrite.insert(needing.begin(), needing.end());
        else if (common && !common->empty())
            entries.append("/").append(InheritableKey(kind)).append(" ").append(*common);
    }
    writer->leafPagesToRewrite.assign(rewrite.begin(), rewrite.end());
    return entries;
}

void WritePagesOfLeaf(Writer *writer, SourceDocument &source, int leafIndex, int firstPage, int pageCount)
{
    if (!IsValid(writer))
        return;
    const std::vector<int> toRewrite = std::move(writer->leafPagesToRewrite);
    writer->leafPagesToRewrite.clear();
    if (!writer->pagesAdded && toRewrite.empty())
        return;
    const long leafNumber = ObjectNumber(writer, writer->pageNodes[static_cast<std::size_t>(leafIndex)]);
    XRef *xref = source.xref();
    for (int page = firstPage; page < firstPage + pageCount; ++page) {
        // Without blank pages added, only the pages the leaf cannot pass their attributes to.
        if (!writer->pagesAdded && !std::binary_search(toRewrite.begin(), toRewrite.end(), page))
            continue;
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
        const Ref ref{static_cast<int>(number), generation};
        const std::optional<std::string> rewritten = RewrittenSourceText(writer, number);
        Object pageObject(objNull);
        if (rewritten) {
            text = *rewritten;
        } else {
            pageObject = FetchChecked(xref, ref);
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
            const PageAttributes attributes = UnstampedPageAttributes(writer, source, ref, pageObject);
            GiveInheritedAttributes(writer, xref, ref, pageObject, attributes, true, text, open);
        }
        SetParent(writer, text, open, leafNumber);
        WriteRewrittenSourceObject(writer, number, generation, text);
    }
}

} // namespace writer
