#include "writer/resources.h"

#include "writer/content_stream.h"
#include "writer/source_document.h"
#include "writer/source_serializer.h"
#include "writer/text_scan.h"
#include "writer/writer.h"

#include <Object.h>
#include <XRef.h>

namespace writer {

int AddXObject(Writer *writer, long objectId, int imageSlot)
{
    if (!IsValid(writer))
        return -1;
    writer->xobjects.push_back({objectId, kXObjectImage, imageSlot});
    return static_cast<int>(writer->xobjects.size()) - 1;
}

int AddFormXObject(Writer *writer, long objectId)
{
    if (!IsValid(writer))
        return -1;
    writer->xobjects.push_back({objectId, kXObjectForm, -1});
    return static_cast<int>(writer->xobjects.size()) - 1;
}

int OpacityState(Writer *writer, int percent)
{
    if (!IsValid(writer) || percent < 0 || percent >= 100)
        return -1;
    auto &states = writer->opacities;
    for (std::size_t i = 0; i < states.size(); ++i) {
        if (states[i].percent == percent)
            return static_cast<int>(i);
    }
    const bool streamWasOpen = SuspendContentStream(writer);
    const long id = BeginObject(writer, 0);
    // /CA strokes (lines, outlined text), /ca fills (text, pictures, forms).
    WriteText(writer, "<</Type/ExtGState/CA ");
    WriteReal(writer, percent / 100.0);
    WriteText(writer, "/ca ");
    WriteReal(writer, percent / 100.0);
    WriteText(writer, ">> endobj ");
    ResumeContentStream(writer, streamWasOpen);
    states.push_back({percent, id, false});
    return static_cast<int>(states.size()) - 1;
}

void MarkOpacityUsed(Writer *writer, int index)
{
    if (!IsValid(writer) || index < 0 || static_cast<std::size_t>(index) >= writer->opacities.size())
        return;
    writer->opacities[static_cast<std::size_t>(index)].usedOnPage = true;
}

std::string OpacityResourceName(const Writer *writer, int index)
{
    return "G" + (IsValid(writer) ? writer->resourcePrefix : std::string()) + std::to_string(index);
}

void MarkXObjectUsed(Writer *writer, int index)
{
    if (!IsValid(writer) || index < 0 || static_cast<std::size_t>(index) >= writer->xobjects.size())
        return;
    writer->xobjects[static_cast<std::size_t>(index)].flags |= kXObjectUsedOnPage;
}

void MarkFontUsed(Writer *writer, int fontIndex)
{
    if (!IsValid(writer) || fontIndex < 0)
        return;
    auto index = static_cast<std::size_t>(fontIndex);
    if (writer->fontUsedOnPage.size() <= index)
        writer->fontUsedOnPage.resize(index + 1, 0);
    writer->fontUsedOnPage[index] = 1;
}

void MarkProcSets(Writer *writer, int procSets)
{
    if (IsValid(writer))
        writer->page.procSets |= procSets;
}

std::string XObjectResourceName(const Writer *writer, int index)
{
    return "I" + (IsValid(writer) ? writer->resourcePrefix : std::string()) + std::to_string(index);
}

std::string FontResourceName(const Writer *writer, int fontIndex)
{
    return "F" + (IsValid(writer) ? writer->resourcePrefix : std::string()) + std::to_string(fontIndex);
}

} // namespace writer

namespace writer {

// ---- Resource dictionaries ----

namespace {

struct Family {
    const char *key;
    std::vector<std::pair<std::string, std::string>> entries; // (name, "/name N 0 R ")
};

// Takes the marked entries of the fonts or images and clears their marks.
Family CollectFonts(Writer *writer)
{
    Family family{"Font", {}};
    for (std::size_t i = 0; i < writer->fontUsedOnPage.size(); ++i) {
        if (!writer->fontUsedOnPage[i])
            continue;
        writer->fontUsedOnPage[i] = 0;
        const fonts::FontRecord *font = writer->fonts.At(static_cast<int>(i));
        if (!font)
            continue;
        std::string name = FontResourceName(writer, static_cast<int>(i));
        family.entries.emplace_back(name, "/" + name + " " + std::to_string(ObjectNumber(writer, font->objectId)) + " 0 R ");
    }
    return family;
}

Family CollectXObjects(Writer *writer)
{
    Family family{"XObject", {}};
    for (std::size_t i = 0; i < writer->xobjects.size(); ++i) {
        XObjectEntry &entry = writer->xobjects[i];
        if (!(entry.flags & kXObjectUsedOnPage))
            continue;
        entry.flags &= ~kXObjectUsedOnPage;
        std::string name = XObjectResourceName(writer, static_cast<int>(i));
        family.entries.emplace_back(name, "/" + name + " " + std::to_string(ObjectNumber(writer, entry.objectId)) + " 0 R ");
    }
    return family;
}

Family CollectOpacities(Writer *writer)
{
    Family family{"ExtGState", {}};
    for (std::size_t i = 0; i < writer->opacities.size(); ++i) {
        OpacityEntry &entry = writer->opacities[i];
        if (!entry.usedOnPage)
            continue;
        entry.usedOnPage = false;
        std::string name = OpacityResourceName(writer, static_cast<int>(i));
        family.entries.emplace_back(name, "/" + name + " " + std::to_string(ObjectNumber(writer, entry.objectId)) + " 0 R ");
    }
    return family;
}

std::vector<std::string> ProcSetNames(int procSets)
{
    std::vector<std::string> names;
    if (procSets & kProcImageB)
        names.emplace_back("/ImageB");
    if (procSets & kProcImageC)
        names.emplace_back("/ImageC");
    if (procSets & kProcImageI)
        names.emplace_back("/ImageI");
    if (procSets & kProcText)
        names.emplace_back("/Text");
    return names;
}

// The entries of `family` that the dictionary opening at `open` lacks, as one text.
std::string MissingEntries(const std::string &text, std::size_t open, const Family &family)
{
    std::string missing;
    for (const auto &[name, entry] : family.entries) {
        if (!FindDictEntry(text, open, name))
            missing += entry;
    }
    return missing;
}

// The current text of source object `number`: what this update last wrote for
// it, or the object as the source holds it, serialised with its own key.
std::string SourceObjectText(Writer *writer, const Ref &ref, Object *objectOut)
{
    if (auto rewritten = RewrittenSourceText(writer, ref.num))
        return *rewritten;
    XRef *xref = writer->sourceDocument ? writer->sourceDocument->xref() : nullptr;
    Object object = FetchChecked(xref, ref);
    if (object.isNull() || object.isStream())
        return {};
    std::string text = std::to_string(ref.num) + " " + std::to_string(ref.gen) + " obj ";
    SerializeOptions options;
    options.xref = xref;
    options.objectNumber = ref.num;
    options.objectGeneration = ref.gen;
    SerializeSourceObject(writer, object, text, options);
    text += "endobj ";
    if (objectOut)
        *objectOut = std::move(object);
    return text;
}

// Writes a new version of a source object that this update changed.
void RewriteSourceObject(Writer *writer, const Ref &ref, const std::string &text)
{
    WriteRewrittenSourceObject(writer, ref.num, ref.gen, text);
}

bool ParseReference(std::string_view value, Ref *ref)
{
    long long number = 0, generation = 0;
    std::size_t end = ReadNumber(value, 0, &number);
    if (end == kNotFound || ReadNumber(value, end, &generation) == kNotFound)
        return false;
    if (number <= 0 || number > 0x7FFFFFFF || generation < 0 || generation > 65535)
        return false;
    *ref = Ref{static_cast<int>(number), static_cast<int>(generation)};
    return value.find('R') != std::string_view::npos;
}

// Adds the family's entries to the resource dictionary opening at `open`.
void MergeFamily(Writer *writer, std::string &text, std::size_t open, const Family &family)
{
    if (family.entries.empty())
        return;
    auto entry = FindDictEntry(text, open, family.key);
    if (!entry) {
        std::string all;
        for (const auto &e : family.entries)
            all += e.second;
        text.insert(open + 2, std::string("/").append(family.key).append(" << ").append(all).append(" >> "));
        return;
    }
    std::string_view value(text.data() + entry->valuePos, entry->valueEnd - entry->valuePos);
    if (value.substr(0, 2) == "<<") {
        std::string missing = MissingEntries(text, entry->valuePos, family);
        if (!missing.empty())
            text.insert(entry->valueEnd - 2, missing);
        return;
    }
    Ref ref;
    if (ParseReference(value, &ref)) {
        // A shared dictionary: a new version of that object carries the entries;
        // the page keeps referring to it.
        std::string shared = SourceObjectText(writer, ref, nullptr);
        std::size_t sharedOpen = shared.find("<<");
        if (sharedOpen != std::string::npos) {
            std::string missing = MissingEntries(shared, sharedOpen, family);
            std::size_t close = FindMatchingEnd(shared, sharedOpen);
            if (!missing.empty() && close != kNotFound) {
                shared.insert(close - 2, missing);
                RewriteSourceObject(writer, ref, shared);
            }
            if (close != kNotFound)
                return;
        }
    }
    // Anything else (a null, a broken reference): the entry is replaced by our own.
    std::string all;
    for (const auto &e : family.entries)
        all += e.second;
    text.replace(entry->valuePos, entry->valueEnd - entry->valuePos, "<< " + all + ">>");
}

// The procedure sets: names the array lacks are added to it.
void MergeProcSets(Writer *writer, std::string &text, std::size_t open, int procSets)
{
    std::vector<std::string> names = ProcSetNames(procSets);
    auto missingIn = [&](std::string_view array) {
        std::string missing;
        for (const auto &name : names) {
            bool present = false;
            for (std::size_t at = array.find(name); at != std::string_view::npos; at = array.find(name, at + 1)) {
                std::size_t after = at + name.size();
                if (after >= array.size() || IsPdfWhitespace(array[after]) || IsPdfDelimiter(array[after]))
                    present = true;
            }
            if (!present)
                missing += name + " ";
        }
        return missing;
    };
    auto entry = FindDictEntry(text, open, "ProcSet");
    if (!entry) {
        std::string all = "/ProcSet[/PDF ";
        for (const auto &name : names)
            all += name;
        text.insert(open + 2, all + "] ");
        return;
    }
    std::string_view value(text.data() + entry->valuePos, entry->valueEnd - entry->valuePos);
    if (value.substr(0, 1) == "[") {
        std::string missing = missingIn(value);
        if (!missing.empty())
            text.insert(entry->valueEnd - 1, missing);
        return;
    }
    Ref ref;
    if (ParseReference(value, &ref)) {
        std::string shared = SourceObjectText(writer, ref, nullptr);
        std::size_t arrayOpen = shared.find('[');
        std::size_t close = arrayOpen == std::string::npos ? kNotFound : FindMatchingEnd(shared, arrayOpen);
        if (close != kNotFound) {
            std::string missing = missingIn(std::string_view(shared).substr(arrayOpen, close - arrayOpen));
            if (!missing.empty()) {
                shared.insert(close - 1, missing);
                RewriteSourceObject(writer, ref, shared);
            }
            return;
        }
    }
    // A single other value becomes an array holding it and the missing names.
    std::string replacement = std::string("[").append(value).append(" ").append(missingIn(value)).append(" ] ");
    text.replace(entry->valuePos, entry->valueEnd - entry->valuePos, replacement);
}

} // namespace

void WriteNewPageResources(Writer *writer)
{
    if (!IsValid(writer))
        return;
    Family images = CollectXObjects(writer);
    if (!images.entries.empty()) {
        WriteText(writer, "/XObject  <<");
        for (const auto &entry : images.entries)
            WriteText(writer, entry.second);
        WriteText(writer, ">> ");
    }
    WriteText(writer, "/ProcSet[/PDF ");
    for (const auto &name : ProcSetNames(writer->page.procSets))
        WriteText(writer, name);
    WriteText(writer, "] ");
    Family fonts = CollectFonts(writer);
    if (!fonts.entries.empty()) {
        WriteText(writer, "/Font <<");
        for (const auto &entry : fonts.entries)
            WriteText(writer, entry.second);
        WriteText(writer, ">> ");
    }
    Family opacities = CollectOpacities(writer);
    if (!opacities.entries.empty()) {
        WriteText(writer, "/ExtGState <<");
        for (const auto &entry : opacities.entries)
            WriteText(writer, entry.second);
        WriteText(writer, ">> ");
    }
}

void MergePageResources(Writer *writer, std::string &text, std::size_t dictOpen)
{
    if (!IsValid(writer) || dictOpen + 1 >= text.size())
        return;
    MergeProcSets(writer, text, dictOpen, writer->page.procSets);
    MergeFamily(writer, text, dictOpen, CollectFonts(writer));
    MergeFamily(writer, text, dictOpen, CollectXObjects(writer));
    MergeFamily(writer, text, dictOpen, CollectOpacities(writer));
}

} // namespace writer
