#include "writer/import.h"

#include "platform/opened_file.h"
#include "source/source_bytes.h"
#include "source/source_view.h"

#include "writer/encryption.h"

#include "security/object_cipher.h"
#include "source/page_inheritance.h"
#include "writer/page_tree.h"
#include "writer/content_stream.h"
#include "writer/pdf_format.h"
#include "source/source_document.h"
#include "writer/source_serializer.h"
#include "writer/stream_output.h"
#include "writer/string_encryption.h"
#include "source/text_scan.h"
#include "writer/writer.h"
#include "writer/writer_state.h"

#include <Catalog.h>
#include <Page.h>
#include <Object.h>
#include <PDFDoc.h>
#include <Stream.h>
#include <XRef.h>

#include <array>
#include <deque>
#include <memory>
#include <optional>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace writer {

namespace {

constexpr std::size_t kInitialMapCapacity = 10240;
constexpr int kMaxDirectDepth = 128;

enum class CopyKind { Object = 10, Stream = 11, Page = 12 };

// One copied object, written by WriteCopies.
struct CopyNode {
    CopyKind kind;
    long id;          // local id
    int generation;   // the source generation, kept
    std::string text; // "N G obj ..." up to the stream keyword, or the whole object
    Ref streamRef{};  // streams: whose data to copy
};

Writer::ImportedDocument *Current(Writer *w)
{
    if (w->currentImport < 0 || static_cast<std::size_t>(w->currentImport) >= w->importedDocuments.size())
        return nullptr;
    return &w->importedDocuments[static_cast<std::size_t>(w->currentImport)];
}

bool IsAnnotationWidget(XRef *xref, const Object &reference)
{
    Object annotation = reference.isRef() ? FetchChecked(xref, reference.getRef()) : reference.copy();
    if (!annotation.isDict())
        return false;
    Object subtype = annotation.dictLookup("Subtype");
    return subtype.isName("Widget");
}

// The values a copied page is given in place of what it inherited, by attribute.
using Given = std::array<std::optional<std::string>, kInheritables.size()>;

bool IsGiven(const Given &given, std::string_view key)
{
    for (Inheritable kind : kInheritables) {
        if (given[static_cast<std::size_t>(kind)] && key == InheritableKey(kind))
            return true;
    }
    return false;
}

// The inheritance lookup of the document being imported, kept for its next pages; a lookup of
// its own when no import is current.
std::shared_ptr<InheritanceLookup> InheritanceOf(Writer *w, XRef *xref)
{
    if (Writer::ImportedDocument *current = Current(w)) {
        if (!current->inheritance)
            current->inheritance = std::make_shared<InheritanceLookup>(xref, nullptr);
        return current->inheritance;
    }
    return std::make_shared<InheritanceLookup>(xref, nullptr);
}

// Walks objects from a starting object, renumbering references, queueing every
// object reached for copying (except other pages) and producing the copies' text.
class CopyWalker {
public:
    CopyWalker(Writer *w, XRef *xref, std::vector<CopyNode> &nodes) : w_(w), xref_(xref), nodes_(nodes) {}

    // What a form takes from a page: pages it refers to become null, and every copy gets
    // generation 0 (new objects of an update, whatever the source numbered them).
    void CopyForForm() { forForm_ = true; }

    // The page being copied: its dictionary with the special page rules.
    void CopyPageObject(const Ref &ref, const Object &page)
    {
        pageBeingCopied_ = ref.num;
        bool mapped = false;
        long id = MapSourceObject(w_, ref.num, ref.gen, &mapped);
        std::string text = Header(id, ref.gen);
        SerializeOptions options = OptionsFor(id, ref.gen);
        text += "<< ";
        Dict *dict = page.getDict();
        const auto given = InheritedGiven(ref, page, options);
        for (int i = 0; i < dict->getLength(); ++i) {
            std::string_view key = dict->getKey(i);
            if (IsGiven(given, key))
                continue;  // the page's own value gives way to the one written below
            PageEntry(key, dict->getValNF(i), text, options);
        }
        for (Inheritable kind : kInheritables) {
            const auto &value = given[static_cast<std::size_t>(kind)];
            if (value)
                text.append("/").append(InheritableKey(kind)).append(" ").append(*value);
        }
        text += ">> endobj ";
        nodes_.push_back({CopyKind::Page, id, ref.gen, std::move(text), {}});
        Drain();
    }

    // A document-level value (catalog entry): copied, other pages only renumbered.
    void CopyValue(const Object &value, std::string &text, const SerializeOptions &options)
    {
        Value(value, text, options, 1);
        Drain();
    }

    SerializeOptions OptionsFor(long id, int generation) const
    {
        SerializeOptions options;
        options.mode = SerializeMode::Copy;
        options.xref = xref_;
        options.objectNumber = ObjectNumber(w_, id);
        options.objectGeneration = Generation(generation);
        return options;
    }

    std::string Header(long id, int generation) const
    {
        return std::to_string(ObjectNumber(w_, id)) + " " + std::to_string(Generation(generation)) + " obj ";
    }

    int Generation(int sourceGeneration) const { return forForm_ ? 0 : sourceGeneration; }

private:
    // One entry of the page's own dictionary: its /Parent kept with the source number (replaced
    // when the page is written), threads and annotations only when the import takes them.
    void PageEntry(std::string_view key, const Object &value, std::string &text, const SerializeOptions &options)
    {
        if (key == "Parent") {
            if (value.isRef())
                text += "/Parent " + std::to_string(value.getRefNum()) + " " + std::to_string(value.getRefGen()) + " R ";
            return;
        }
        if (key == "B" && !w_->importOptions.threads)
            return;
        if (key == "Annots") {
            Annotations(value, text, options);
            return;
        }
        text.append("/").append(EscapeSourceName(key)).append(" ");
        Value(value, text, options, 1);
    }

    // The page's /Annots with the widgets when forms are imported and the other annotations when
    // annotations are; nothing when neither is or the value is no array.
    void Annotations(const Object &value, std::string &text, const SerializeOptions &options)
    {
        const bool annotations = w_->importOptions.annotations;
        const bool forms = w_->importOptions.forms;
        if (!annotations && !forms)
            return;
        Object array = value.isRef() ? FetchChecked(xref_, value.getRef()) : value.copy();
        if (!array.isArray())
            return;
        text += "/Annots [ ";
        for (int k = 0; k < array.arrayGetLength(); ++k) {
            const Object &element = array.arrayGetNF(k);
            bool widget = IsAnnotationWidget(xref_, element);
            if ((widget && !forms) || (!widget && !annotations))
                continue;
            Value(element, text, options, 1);
        }
        text += "] ";
    }

    // A value inside an object: containers walked directly, references renumbered
    // (and queued when they name an object not copied yet).
    void Value(const Object &value, std::string &text, const SerializeOptions &options, int depth)
    {
        if (depth > kMaxDirectDepth) {
            text += "null ";
            return;
        }
        if (value.isRef()) {
            Reference(value.getRef(), text);
            return;
        }
        if (value.isArray()) {
            text += "[ ";
            for (int i = 0; i < value.arrayGetLength(); ++i)
                Value(value.arrayGetNF(i), text, options, depth + 1);
            text += "] ";
            return;
        }
        if (value.isDict()) {
            text += "<< ";
            Dict *dict = value.getDict();
            for (int i = 0; i < dict->getLength(); ++i) {
                text.append("/").append(EscapeSourceName(dict->getKey(i))).append(" ");
                Value(dict->getValNF(i), text, options, depth + 1);
            }
            text += ">> ";
            return;
        }
        // Scalars and strings as the serializer writes them (strings encrypted for the copy).
        SerializeSourceObject(w_, value, text, options);
    }

    // A reference, renumbered: null when it names nothing readable (or, in a form, another
    // page); the object it names is queued unless it is copied already or is another page.
    void Reference(const Ref &ref, std::string &text)
    {
        if (!IsFetchable(xref_, ref)) {
            text += "null ";
            return;
        }
        const auto *current = Current(w_);
        const bool isPage = current && current->pageNumbers.count(ref.num) && ref.num != pageBeingCopied_;
        if (isPage && forForm_) {
            text += "null ";
            return;
        }
        bool mapped = false;
        long id = MapSourceObject(w_, ref.num, Generation(ref.gen), &mapped);
        if (!mapped && !isPage)
            queue_.push_back({ref, id});
        text += std::to_string(ObjectNumber(w_, id)) + " " + std::to_string(Generation(ref.gen)) + " R ";
    }

    // The copy sits under a node of ours, which passes nothing down: it is given every
    // attribute the page inherited (and an own value poppler passes over gives way to it).
    Given InheritedGiven(const Ref &ref, const Object &page, const SerializeOptions &options)
    {
        Given given;
        const std::shared_ptr<InheritanceLookup> kept = InheritanceOf(w_, xref_);
        InheritanceLookup &lookup = *kept;
        const GivenValues values = lookup.Given(ref, page, lookup.Attributes(ref, page));
        for (Inheritable kind : kInheritables) {
            const GivenValue &value = values[static_cast<std::size_t>(kind)];
            if (value.node) {
                std::string text;
                Value(lookup.Node(*value.node).dictLookupNF(InheritableKey(kind)), text, options, 1);
                given[static_cast<std::size_t>(kind)] = std::move(text);
            } else if (!value.text.empty()) {
                given[static_cast<std::size_t>(kind)] = value.text;
            }
        }
        return given;
    }

    // Copies every queued object; references they hold queue more.
    void Drain()
    {
        while (!queue_.empty()) {
            auto [ref, id] = queue_.front();
            queue_.pop_front();
            nodes_.push_back(CopyQueued(ref, id));
        }
    }

    // The copy of one queued object: a stream's dictionary up to its data, or the whole object.
    CopyNode CopyQueued(const Ref &ref, long id)
    {
        Object object = FetchChecked(xref_, ref);
        SerializeOptions options = OptionsFor(id, ref.gen);
        std::string text = Header(id, ref.gen);
        if (object.isStream()) {
            StreamDictionary(*object.streamGetDict(), text, options);
            return {CopyKind::Stream, id, Generation(ref.gen), std::move(text), ref};
        }
        if (object.isNull() || object.isError() || object.isNone()) {
            text += "null endobj ";
        } else {
            Value(object, text, options, 1);
            text += "endobj ";
        }
        return {CopyKind::Object, id, Generation(ref.gen), std::move(text), {}};
    }

    // The dictionary without /Length: the copy's length is known when its data is.
    void StreamDictionary(Dict &dict, std::string &text, const SerializeOptions &options)
    {
        text += "<< ";
        for (int i = 0; i < dict.getLength(); ++i) {
            std::string_view key = dict.getKey(i);
            if (key == "Length")
                continue;
            text.append("/").append(EscapeSourceName(key)).append(" ");
            Value(dict.getValNF(i), text, options, 1);
        }
    }

    Writer *w_;
    XRef *xref_;
    std::vector<CopyNode> &nodes_;
    std::deque<std::pair<Ref, long>> queue_;
    int pageBeingCopied_ = -1;
    bool forForm_ = false;
};

// The stored bytes of a source stream, decrypted, its filters untouched, and what
// kind of stream it is for the crypt filters.
std::string StreamData(XRef *xref, const Ref &ref, StreamRole *kind)
{
    *kind = StreamRole::Content;
    Object object = FetchChecked(xref, ref);
    if (!object.isStream())
        return {};
    Object type = object.streamGetDict()->lookupNF("Type").copy();
    if (type.isName("Metadata"))
        *kind = StreamRole::Metadata;
    else if (type.isName("EmbeddedFile"))
        *kind = StreamRole::EmbeddedFile;
    // A stream the source keeps in the clear is read below poppler's decryption.
    Stream *raw = SourceLeavesInClear(xref, *kind) ? object.getStream()->getBaseStream()
                                                   : object.getStream()->getUndecodedStream();
    std::string data;
    raw->fillString(data);
    return data;
}

void WriteCopies(Writer *w, std::vector<CopyNode> &nodes)
{
    XRef *xref = w->importSource ? w->importSource->getXRef() : nullptr;
    for (CopyNode &node : nodes) {
        const auto index = static_cast<std::size_t>(node.id);
        w->offsets[index] = CurrentPosition(w);
        w->generations[index] = node.generation;
        switch (node.kind) {
        case CopyKind::Page: {
            AppendPage(w, node.id, node.generation);
            long leaf = w->pageNodes.back();
            std::size_t open = node.text.find("<<");
            std::string reference = std::to_string(ObjectNumber(w, leaf)) + " 0 R";
            if (open != std::string::npos) {
                if (auto parent = FindDictEntry(node.text, open, "Parent"))
                    node.text.replace(parent->valuePos, parent->valueEnd - parent->valuePos, reference);
                else
                    node.text.insert(open + 2, " /Parent " + reference + " ");
            }
            WriteText(w, node.text);
            break;
        }
        case CopyKind::Stream: {
            StreamRole kind;
            std::string data = StreamData(xref, node.streamRef, &kind);
            data = EncryptStreamData(w, data, ObjectNumber(w, node.id), node.generation, kind);
            WriteText(w, node.text);
            WriteFormatted(w, "/Length %ld >>  stream\r\n", static_cast<long long>(data.size()));
            WriteBytes(w, data.data(), data.size());
            WriteText(w, "\rendstream endobj ");
            break;
        }
        case CopyKind::Object:
            WriteText(w, node.text);
            break;
        }
    }
    nodes.clear();
    FlushAtPageEnd(w);
}

bool OptionAllows(const Writer *w, std::string_view key)
{
    const auto &o = w->importOptions;
    if (key == "Outlines")
        return o.outlines;
    if (key == "Threads")
        return o.threads;
    if (key == "AcroForm")
        return o.forms;
    if (key == "Metadata")
        return o.metadata;
    if (key == "ViewerPreferences")
        return o.viewerPreferences;
    if (key == "StructTreeRoot")
        return o.structure;
    return true;
}

} // namespace

int RegisterImportSource(Writer *w, PDFDoc *source, const std::string &fileName, bool fresh)
{
    if (!IsValid(w) || !source)
        return 0;
    w->importSource = source;
    if (!fresh) {
        for (std::size_t i = 0; i < w->importedDocuments.size(); ++i) {
            if (w->importedDocuments[i].fileName == fileName) {
                w->currentImport = static_cast<int>(i);
                return static_cast<int>(i) + 1;
            }
        }
    }
    Writer::ImportedDocument entry;
    entry.fileName = fileName;
    entry.map.assign(kInitialMapCapacity, -1);
    if (Catalog *catalog = source->getCatalog()) {
        for (int i = 1; i <= catalog->getNumPages(); ++i) {
            if (const Ref *ref = catalog->getPageRef(i))
                entry.pageNumbers.insert(ref->num);
        }
    }
    w->importedDocuments.push_back(std::move(entry));
    w->currentImport = static_cast<int>(w->importedDocuments.size()) - 1;
    return w->currentImport + 1;
}

long MapSourceObject(Writer *w, int number, int generation, bool *mapped)
{
    if (mapped)
        *mapped = false;
    Writer::ImportedDocument *current = IsValid(w) ? Current(w) : nullptr;
    if (!current || number < 0)
        return 0;
    auto index = static_cast<std::size_t>(number);
    if (index >= current->map.size()) {
        std::size_t capacity = current->map.size();
        current->map.resize((index / capacity + 1) * capacity, -1);
    }
    long &slot = current->map[index];
    if (slot > 0) {
        if (mapped)
            *mapped = true;
        return slot;
    }
    slot = NewObjectId(w);
    w->generations[static_cast<std::size_t>(slot)] = generation;
    return slot;
}

bool ImportPage(Writer *w, const Ref &pageRef)
{
    if (!IsValid(w) || !w->importSource)
        return false;
    XRef *xref = w->importSource->getXRef();
    Object page = FetchChecked(xref, pageRef);
    if (!page.isDict())
        return false;
    std::vector<CopyNode> nodes;
    CopyWalker walker(w, xref, nodes);
    walker.CopyPageObject(pageRef, page);
    WriteCopies(w, nodes);
    return true;
}

namespace {

// The page's content streams decoded and joined, each followed by a line end (a stream
// may stop in the middle of a token's separator); nullopt beyond kMaxFormContentBytes.
std::optional<std::string> JoinedContent(XRef *xref, Page *page)
{
    Object contents = page->getContents();
    std::vector<Object> streams;
    if (contents.isStream()) {
        streams.push_back(std::move(contents));
    } else if (contents.isArray()) {
        for (int i = 0; i < contents.arrayGetLength(); ++i) {
            const Object &element = contents.arrayGetNF(i);
            Object stream = element.isRef() ? FetchChecked(xref, element.getRef()) : element.copy();
            if (stream.isStream())
                streams.push_back(std::move(stream));
        }
    }
    std::string joined;
    std::vector<unsigned char> chunk(0x10000);
    for (Object &stream : streams) {
        Stream *data = stream.getStream();
        data->reset();
        for (int n; (n = data->doGetChars(static_cast<int>(chunk.size()), chunk.data())) > 0;) {
            if (joined.size() + static_cast<std::size_t>(n) > kMaxFormContentBytes) {
                data->close();
                return std::nullopt;
            }
            joined.append(reinterpret_cast<const char *>(chunk.data()), static_cast<std::size_t>(n));
        }
        data->close();
        joined += '\n';
    }
    return joined;
}

// The form's /Matrix: the crop box turned clockwise by `rotation` (a multiple of 90)
// with its displayed lower left corner at (0, 0).
std::array<double, 6> DisplayMatrix(const PDFRectangle &box, int rotation)
{
    switch (rotation) {
    case 90:
        return {0, -1, 1, 0, -box.y1, box.x2};
    case 180:
        return {-1, 0, 0, -1, box.x2, box.y2};
    case 270:
        return {0, 1, -1, 0, box.y2, -box.x1};
    default:
        return {1, 0, 0, 1, -box.x1, -box.y1};
    }
}

} // namespace

std::optional<ImportedForm> ImportPageAsForm(Writer *w, PDFDoc *source, const std::string &fileName, int pageNumber)
{
    if (!IsValid(w) || !source || !source->isOk() || pageNumber < 1 || pageNumber > source->getNumPages())
        return std::nullopt;
    Page *page = source->getPage(pageNumber);
    if (!page)
        return std::nullopt;
    const PDFRectangle *crop = page->getCropBox();
    if (!crop || !(crop->x2 - crop->x1 > 0) || !(crop->y2 - crop->y1 > 0))
        return std::nullopt;
    const PDFRectangle box = *crop;
    const int rotation = ((page->getRotate() % 360) + 360) % 360;
    XRef *xref = source->getXRef();
    std::optional<std::string> content = JoinedContent(xref, page);
    if (!content)
        return std::nullopt;

    // One object map per file and document, so that two pages of one file share what
    // they both use; the writer's prefix is drawn anew for every document.
    PDFDoc *previousSource = w->importSource;
    const int previousImport = w->currentImport;
    RegisterImportSource(w, source, fileName + '\n' + w->resourcePrefix, false);

    std::vector<CopyNode> nodes;
    CopyWalker walker(w, xref, nodes);
    walker.CopyForForm();
    const bool streamWasOpen = SuspendContentStream(w);
    const long id = NewObjectId(w);
    const long lengthId = NewObjectId(w);
    // A transparency group: the opacity in force where it is drawn applies to the whole page, even
    // when its own content sets an opacity of its own (as cairo's pages do, to 1).
    std::string text =
        std::to_string(ObjectNumber(w, id)) + " 0 obj <</Type/XObject/Subtype/Form/Group<</S/Transparency>>/BBox[";
    std::string numbers;
    for (double v : {box.x1, box.y1, box.x2, box.y2})
        numbers += FormatReal(v, w->floatDigits) + " ";
    text += numbers + "]/Matrix[";
    for (double v : DisplayMatrix(box, rotation))
        text += FormatReal(v, w->floatDigits) + " ";
    text += "]/Resources ";
    Dict *resources = page->getResourceDict();
    if (resources) {
        Object copy(resources->copy(xref));
        walker.CopyValue(copy, text, walker.OptionsFor(id, 0));
    } else {
        text += "<< >> ";
    }
    text += "/Length " + std::to_string(ObjectNumber(w, lengthId)) + " 0 R ";
    if (w->compressLevel != 0)
        text += "/Filter/FlateDecode ";
    text += ">> stream\r\n";

    WriteCopies(w, nodes);
    BeginObject(w, id);
    WriteText(w, std::string_view(text).substr(text.find(" obj ") + 5));
    BeginStreamData(w, id, 0);
    const auto start = CurrentPosition(w);
    WriteBytes(w, content->data(), content->size());
    EndStreamData(w);
    const long long length = CurrentPosition(w) - start;
    WriteText(w, "\rendstream endobj ");
    BeginObject(w, lengthId);
    WriteFormatted(w, "%ld endobj ", length);
    ResumeContentStream(w, streamWasOpen);

    w->importSource = previousSource;
    w->currentImport = previousImport;
    ImportedForm form;
    form.objectId = id;
    const bool turned = rotation == 90 || rotation == 270;
    form.width = turned ? box.y2 - box.y1 : box.x2 - box.x1;
    form.height = turned ? box.x2 - box.x1 : box.y2 - box.y1;
    return form;
}

void ImportCatalog(Writer *w)
{
    if (!IsValid(w) || !w->importSource)
        return;
    XRef *xref = w->importSource->getXRef();
    const Ref root{xref->getRootNum(), xref->getRootGen()};
    Object catalog = FetchChecked(xref, root);
    if (!catalog.isDict())
        return;
    std::vector<CopyNode> nodes;
    CopyWalker walker(w, xref, nodes);
    long id = MapSourceObject(w, root.num, root.gen);
    SerializeOptions options = walker.OptionsFor(id, root.gen);
    std::string text = walker.Header(id, root.gen) + "<< ";
    Dict *dict = catalog.getDict();
    for (int i = 0; i < dict->getLength(); ++i) {
        std::string_view key = dict->getKey(i);
        if (key == "Pages" || !OptionAllows(w, key))
            continue;
        text.append("/").append(EscapeSourceName(key)).append(" ");
        walker.CopyValue(dict->getValNF(i), text, options);
    }
    text += ">> endobj ";
    WriteCopies(w, nodes);
    w->copiedCatalog = std::move(text);
}

std::optional<ImportedForm> ImportFilePageAsForm(Writer *w, const std::string &path, int page)
{
    const int fd = platform::OpenRegularFileForReading(path);
    if (fd < 0)
        return std::nullopt;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_size <= 0) {
        ::close(fd);
        return std::nullopt;
    }
    const std::unique_ptr<PDFDoc> doc = OpenSourceView(std::make_shared<SourceBytes>(fd, st.st_size), st.st_size);
    if (!doc->isOk())
        return std::nullopt;
    return ImportPageAsForm(w, doc.get(), path, page);
}

} // namespace writer
