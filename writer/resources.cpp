#include "writer/resources.h"

#include "source/source_document.h"
#include "writer/source_serializer.h"
#include "source/text_scan.h"
#include "writer/writer.h"
#include "writer/writer_state.h"

#include <Object.h>
#include <XRef.h>

#include <map>

namespace writer {

namespace {

std::map<int, long> &PageFamily(Writer *writer, ResourceFamily family)
{
    return writer->pageResources[static_cast<std::size_t>(family)];
}

} // namespace

void SetSaveHook(Writer *writer, SaveHook *hook)
{
    if (IsValid(writer))
        writer->saveHook = hook;
}

int RegisterXObject(Writer *writer, long objectId)
{
    if (!IsValid(writer))
        return -1;
    writer->xobjects.push_back(objectId);
    return static_cast<int>(writer->xobjects.size()) - 1;
}

long XObjectId(const Writer *writer, int index)
{
    if (!IsValid(writer) || index < 0 || static_cast<std::size_t>(index) >= writer->xobjects.size())
        return 0;
    return writer->xobjects[static_cast<std::size_t>(index)];
}

std::string ResourceName(const Writer *writer, ResourceFamily family, int index)
{
    const char letter = family == ResourceFamily::Font ? 'F' : family == ResourceFamily::XObject ? 'I' : 'G';
    return letter + (IsValid(writer) ? writer->resourcePrefix : std::string()) + std::to_string(index);
}

void UseResourceOnPage(Writer *writer, ResourceFamily family, int index, long objectId)
{
    if (!IsValid(writer) || index < 0 || objectId <= 0)
        return;
    PageFamily(writer, family)[index] = objectId;
}

void MarkProcSets(Writer *writer, int procSets)
{
    if (IsValid(writer))
        writer->page.procSets |= procSets;
}

} // namespace writer

namespace writer {

// ---- Resource dictionaries ----

namespace {

struct Family {
    const char *key;
    std::vector<std::pair<std::string, std::string>> entries; // (name, "/name N 0 R ")
};

// Takes the entries the current page uses of one family, in the order of their numbers, and
// forgets them.
Family Collect(Writer *writer, ResourceFamily family, const char *key)
{
    Family collected{key, {}};
    for (const auto &[index, objectId] : PageFamily(writer, family)) {
        std::string name = ResourceName(writer, family, index);
        collected.entries.emplace_back(name, "/" + name + " " + std::to_string(ObjectNumber(writer, objectId)) + " 0 R ");
    }
    PageFamily(writer, family).clear();
    return collected;
}

Family CollectFonts(Writer *writer) { return Collect(writer, ResourceFamily::Font, "Font"); }
Family CollectXObjects(Writer *writer) { return Collect(writer, ResourceFamily::XObject, "XObject"); }
Family CollectOpacities(Writer *writer) { return Collect(writer, ResourceFamily::ExtGState, "ExtGState"); }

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
