/*
 * Reopens a written PDF through poppler and compares it with the document it came from, giving
 * back a sentence on the first fault found, or nothing. CheckWrittenResult pairs the original's
 * pages with their places in the result, then compares encryption, then boxes and rotation, and
 * then looks into the stamped pages. Depending on how the stamps were made, it follows either new
 * content streams or new annotations; both ways collect the resource names a stream uses and look
 * them up. Object numbers from firstNewObject up mark what the update added.
 */
#include "source/result_check.h"

#include "source/source_bytes.h"
#include "source/source_document.h"
#include "source/source_view.h"

#include <Catalog.h>
#include <ErrorCodes.h>
#include <Object.h>
#include <PDFDoc.h>
#include <Page.h>
#include <Stream.h>
#include <XRef.h>

#include <cmath>
#include <string_view>
#include <unistd.h>

namespace writer {

namespace {

// The update's own streams are short; a longer one is read this far, which is
// more than any stamp writes.
constexpr std::size_t kMaxScannedBytes = 4u << 20;

// The callback keeps a pointer to the flag, so a table rebuilt later, while pages are being read,
// still shows in it. Both callers declare the flag before the document, which makes it outlive the
// document.
std::unique_ptr<PDFDoc> OpenView(std::shared_ptr<SourceBytes> bytes, std::int64_t length,
                                 const std::optional<std::string> &owner, const std::optional<std::string> &user,
                                 bool *reconstructed)
{
    return OpenSourceView(std::move(bytes), length, owner, user, [reconstructed] { *reconstructed = true; });
}

// Two missing boxes are the same, one missing box is not. Each coordinate may be off by less than
// 0.001: 612 and 612.0004 match, 612 and 612.002 do not.
bool SameBox(const PDFRectangle *a, const PDFRectangle *b)
{
    if (!a || !b)
        return a == b;
    constexpr double kTolerance = 1e-3;
    return std::fabs(a->x1 - b->x1) < kTolerance && std::fabs(a->y1 - b->y1) < kTolerance &&
           std::fabs(a->x2 - b->x2) < kTolerance && std::fabs(a->y2 - b->y2) < kTolerance;
}

std::string BoxText(const PDFRectangle *box)
{
    if (!box)
        return "none";
    char text[160];
    std::snprintf(text, sizeof text, "[%.2f %.2f %.2f %.2f]", box->x1, box->y1, box->x2, box->y2);
    return text;
}

// Inside this namespace the function hides poppler's class of the same name, so the code below has
// to write ::Page for the class.
std::string Page(int number) { return "page " + std::to_string(number); }

// Whether opening the document with no password at all is refused.
bool NeedsPassword(std::shared_ptr<SourceBytes> bytes, std::int64_t length)
{
    bool reconstructed = false;
    auto doc = OpenView(std::move(bytes), length, std::nullopt, std::nullopt, &reconstructed);
    // Only errEncrypted counts; a document that fails to open for another reason, such as damage,
    // is reported as not needing a password.
    return !doc->isOk() && doc->getErrorCode() == errEncrypted;
}

// An unencrypted document gives cryptNone and an empty key, so two unencrypted documents compare
// as equal. The algorithm comes back separately from the key because the caller compares both.
std::string EncryptionKey(PDFDoc &doc, CryptAlgorithm *algorithm)
{
    unsigned char *key = nullptr;
    int length = 0;
    *algorithm = cryptNone;
    XRef *xref = doc.getXRef();
    if (!xref || !xref->isEncrypted())
        return {};
    xref->getEncryptionParameters(&key, algorithm, &length);
    if (!key || length <= 0 || length > 32)
        return {};
    return std::string(reinterpret_cast<const char *>(key), static_cast<std::size_t>(length));
}

// The decoded bytes of a stream, up to kMaxScannedBytes.
std::string StreamText(Object &stream)
{
    std::string text;
    if (!stream.isStream())
        return text;
    Stream *s = stream.getStream();
    s->reset();
    unsigned char buffer[4096];
    int n;
    // The limit is tested before each read, so the text can pass kMaxScannedBytes by up to 4095
    // bytes.
    while (text.size() < kMaxScannedBytes && (n = s->doGetChars(sizeof buffer, buffer)) > 0)
        text.append(reinterpret_cast<const char *>(buffer), static_cast<std::size_t>(n));
    s->close();
    return text;
}

struct NamedResource {
    std::string category; // Font, XObject, ExtGState
    std::string name;
};

bool IsWhite(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0'; }
bool IsDelimiter(char c)
{
    return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' || c == '}' || c == '/' ||
           c == '%';
}

// The resources that a content stream's "Tf", "Do" and "gs" operators name.
std::vector<NamedResource> NamedResources(std::string_view text)
{
    std::vector<NamedResource> named;
    // Operands that are not names, such as numbers and strings, are kept as empty entries so that
    // positions counted from the end stay right: "/F1 12 Tf" leaves {"F1", ""}, and Tf finds its
    // font second from last.
    std::vector<std::string> names; // the name operands since the last operator, in order
    std::size_t pos = 0;
    while (pos < text.size()) {
        const char c = text[pos];
        if (IsWhite(c)) {
            ++pos;
        } else if (c == '%') {
            while (pos < text.size() && text[pos] != '\n' && text[pos] != '\r')
                ++pos;
        } else if (c == '(') {
            // The loop starts on the opening parenthesis itself, which brings depth to 1. Nested
            // pairs are counted, so "(a(b)c)" ends at its last character, and a backslash skips
            // the character after it, so "\)" closes nothing.
            int depth = 0;
            for (; pos < text.size(); ++pos) {
                if (text[pos] == '\\')
                    ++pos;
                else if (text[pos] == '(')
                    ++depth;
                else if (text[pos] == ')' && --depth == 0)
                    break;
            }
            ++pos;
            names.emplace_back();
        } else if (c == '<' && pos + 1 < text.size() && text[pos + 1] != '<') {
            pos = text.find('>', pos);
            pos = pos == std::string_view::npos ? text.size() : pos + 1;
            names.emplace_back();
        } else if (c == '/') {
            std::size_t end = pos + 1;
            while (end < text.size() && !IsWhite(text[end]) && !IsDelimiter(text[end]))
                ++end;
            names.emplace_back(text.substr(pos + 1, end - pos - 1));
            pos = end;
        } else if (IsDelimiter(c)) {
            ++pos;
        } else {
            std::size_t end = pos;
            while (end < text.size() && !IsWhite(text[end]) && !IsDelimiter(text[end]))
                ++end;
            std::string_view token = text.substr(pos, end - pos);
            pos = end;
            const bool number = (token[0] >= '0' && token[0] <= '9') || token[0] == '-' || token[0] == '+' ||
                                token[0] == '.';
            if (number) {
                names.emplace_back();
                continue;
            }
            // Do and gs take their name as the last operand, so "/GS0 gs" records GS0 under
            // ExtGState. An empty last entry means the operand was not a name, and nothing is
            // recorded.
            if ((token == "Do" || token == "gs") && !names.empty() && !names.back().empty())
                named.push_back({token == "Do" ? "XObject" : "ExtGState", names.back()});
            else if (token == "Tf" && names.size() >= 2 && !names[names.size() - 2].empty())
                named.push_back({"Font", names[names.size() - 2]});
            else if (token == "ID") {
                // The bytes of an inline image follow ID and are not tokens, so the scan picks up
                // again after the next "EI", or stops when there is none.
                std::size_t ei = text.find("EI", pos);
                pos = ei == std::string_view::npos ? text.size() : ei + 2;
            }
            names.clear();
        }
    }
    return named;
}

bool ResourceExists(Dict *resources, const NamedResource &resource)
{
    if (!resources)
        return false;
    Object category = resources->lookup(resource.category.c_str());
    if (!category.isDict())
        return false;
    // Looked up without following references: an entry that points to another object counts as
    // present, and that object is not loaded here.
    Object entry = category.dictLookupNF(resource.name.c_str()).copy();
    return !entry.isNull();
}

// The update's own streams among the page's contents.
std::optional<std::string> CheckStampedPage(PDFDoc &doc, int number, int firstNewObject)
{
    XRef *xref = doc.getXRef();
    ::Page *page = doc.getPage(number);
    const Ref *ref = doc.getCatalog()->getPageRef(number);
    if (!page || !ref)
        return Page(number) + " cannot be read back";
    Object pageObject = FetchChecked(xref, *ref);
    if (!pageObject.isDict())
        return Page(number) + " cannot be read back";
    std::vector<Ref> ours;
    // Object numbers tell the update's streams from the original's, so /Contents is read without
    // following references. With firstNewObject 120, [119 0 R 121 0 R] yields only 121.
    const Object &contents = pageObject.dictLookupNF("Contents");
    if (contents.isRef() && contents.getRefNum() >= firstNewObject) {
        ours.push_back(contents.getRef());
    } else if (contents.isArray()) {
        for (int i = 0; i < contents.arrayGetLength(); ++i) {
            const Object &element = contents.arrayGetNF(i);
            if (element.isRef() && element.getRefNum() >= firstNewObject)
                ours.push_back(element.getRef());
        }
    } else if (contents.isRef()) {
        // A single stream of the original: nothing of the update is drawn.
    }
    if (ours.empty())
        return "the stamps of " + Page(number) + " are not part of its content";
    for (const Ref &stream : ours) {
        Object object = FetchChecked(xref, stream);
        if (!object.isStream())
            return "a content stream of " + Page(number) + " cannot be read back";
        for (const NamedResource &resource : NamedResources(StreamText(object))) {
            if (!ResourceExists(page->getResourceDict(), resource))
                return "the resource /" + resource.name + " that " + Page(number) + " draws is missing";
        }
    }
    return std::nullopt;
}

// The same /Contents value in both dictionaries: the same reference, or the same references.
bool SameContents(const Object &before, const Object &after)
{
    if (before.isRef() || after.isRef())
        return before.isRef() && after.isRef() && before.getRef() == after.getRef();
    if (before.isArray() && after.isArray()) {
        if (before.arrayGetLength() != after.arrayGetLength())
            return false;
        for (int i = 0; i < before.arrayGetLength(); ++i) {
            const Object &a = before.arrayGetNF(i);
            const Object &b = after.arrayGetNF(i);
            if (a.isRef() != b.isRef() || (a.isRef() && a.getRef() != b.getRef()))
                return false;
        }
        return true;
    }
    // Reached when neither value is a reference and at most one is an array. Two pages without
    // /Contents both hold null here and are the same; null against an array is not.
    return before.getType() == after.getType();
}

// A page stamped with annotations: its content is as it was, and every annotation of the update
// has an appearance whose resources are there.
std::optional<std::string> CheckAnnotatedPage(PDFDoc &reference, int referencePage, PDFDoc &doc, int number,
                                              int firstNewObject)
{
    XRef *xref = doc.getXRef();
    const Ref *ref = doc.getCatalog()->getPageRef(number);
    const Ref *referenceRef = reference.getCatalog()->getPageRef(referencePage);
    if (!ref || !referenceRef)
        return Page(number) + " cannot be read back";
    Object pageObject = FetchChecked(xref, *ref);
    // Each page object comes through its own document's table, since the same object number can
    // hold different content before and after the update.
    Object referenceObject = FetchChecked(reference.getXRef(), *referenceRef);
    if (!pageObject.isDict() || !referenceObject.isDict())
        return Page(number) + " cannot be read back";
    if (!SameContents(referenceObject.dictLookupNF("Contents"), pageObject.dictLookupNF("Contents")))
        return "the content of " + Page(number) + " changed, although its stamps are annotations";
    Object annotations = pageObject.dictLookup("Annots");
    if (!annotations.isArray())
        return std::nullopt;
    for (int i = 0; i < annotations.arrayGetLength() && i < 100000; ++i) {
        const Object &element = annotations.arrayGetNF(i);
        if (!element.isRef() || element.getRefNum() < firstNewObject)
            continue;
        Object annotation = FetchChecked(xref, element.getRef());
        if (!annotation.isDict())
            return "an annotation of " + Page(number) + " cannot be read back";
        if (!annotation.dictLookup("Subtype").isName("Stamp"))
            continue;
        Object appearances = annotation.dictLookup("AP");
        Object normal = appearances.isDict() ? appearances.dictLookup("N") : Object(objNull);
        if (!normal.isStream())
            return "a stamp of " + Page(number) + " has no appearance that can be read back";
        // A stamp's names are looked up in its appearance stream's own /Resources, not the page's.
        // Without that dictionary the stamp passes only if it names no resource.
        Object resources = normal.streamGetDict()->lookup("Resources");
        for (const NamedResource &resource : NamedResources(StreamText(normal))) {
            if (!resources.isDict() || !ResourceExists(resources.getDict(), resource))
                return "the resource /" + resource.name + " that a stamp of " + Page(number) + " draws is missing";
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<std::string> CheckWrittenResult(int descriptor, std::int64_t length, const ResultExpectation &expected)
{
    PDFDoc *reference = expected.reference ? expected.reference->doc.get() : nullptr;
    if (!reference || !reference->isOk())
        return "the document it came from is no longer open";
    // SourceBytes gets a duplicate, so the caller's descriptor stays open whatever happens to this
    // one.
    const int copy = dup(descriptor);
    if (copy < 0)
        return "the written file cannot be opened again";
    auto bytes = std::make_shared<SourceBytes>(copy, length);
    bool reconstructed = false;
    auto result = OpenView(bytes, length, expected.ownerPassword, expected.userPassword, &reconstructed);
    if (!result->isOk())
        return result->getErrorCode() == errEncrypted ? "the written file no longer opens with its password"
                                                      : "the written file cannot be read";

    // The document's own pages in the result, in order: pages the update added (blank
    // pages put in, new objects all) are passed over.
    const int pages = reference->getNumPages();
    const int resultPages = result->getNumPages();
    // An original of two pages with a blank one put in front gives placeOf = {2, 3}.
    std::vector<int> placeOf;  // reference page i + 1 is result page placeOf[i]
    // One page more than expected is enough to prove a mismatch, so the loop stops there instead
    // of going through the rest.
    for (int j = 1; j <= resultPages && static_cast<int>(placeOf.size()) <= pages; ++j) {
        const Ref *ref = result->getCatalog()->getPageRef(j);
        if (!ref)
            return Page(j) + " cannot be read back";
        // With a firstNewObject of zero or less no page can be told apart as added, so each one
        // counts as the original's.
        if (ref->num < expected.firstNewObject || expected.firstNewObject <= 0)
            placeOf.push_back(j);
    }
    // From here on placeOf has exactly one entry per original page, which the indexing below
    // relies on.
    if (static_cast<int>(placeOf.size()) != pages)
        return "the written file has " + std::to_string(placeOf.size()) + " of its pages instead of " +
               std::to_string(pages);

    CryptAlgorithm referenceAlgorithm, resultAlgorithm;
    const std::string referenceKey = EncryptionKey(*reference, &referenceAlgorithm);
    const std::string resultKey = EncryptionKey(*result, &resultAlgorithm);
    if (referenceAlgorithm != resultAlgorithm || referenceKey != resultKey)
        return referenceAlgorithm == cryptNone ? "the written file is encrypted"
                                               : "the written file lost its encryption or its key";
    const std::shared_ptr<SourceBytes> &referenceBytes = expected.reference->bytes;
    // Equal keys do not settle this: an encrypted file with an empty user password opens without
    // asking. So both files are opened once more with no password, and the answers must agree.
    if (referenceAlgorithm != cryptNone && referenceBytes &&
        NeedsPassword(referenceBytes, referenceBytes->length()) != NeedsPassword(bytes, length))
        return "the written file no longer asks for the password it asked for";

    // Messages in this loop number pages as the original does, while the stamp checks further down
    // get the place in the result and name that.
    for (int i = 1; i <= pages; ++i) {
        ::Page *before = reference->getPage(i);
        ::Page *after = result->getPage(placeOf[static_cast<std::size_t>(i - 1)]);
        if (!before || !after)
            return Page(i) + " cannot be read back";
        if (!SameBox(before->getMediaBox(), after->getMediaBox()))
            return Page(i) + " has the media box " + BoxText(after->getMediaBox()) + " instead of " +
                   BoxText(before->getMediaBox());
        if (!SameBox(before->getCropBox(), after->getCropBox()))
            return Page(i) + " has the crop box " + BoxText(after->getCropBox()) + " instead of " +
                   BoxText(before->getCropBox());
        if (before->getRotate() != after->getRotate())
            return Page(i) + " is turned by " + std::to_string(after->getRotate()) + " degrees instead of " +
                   std::to_string(before->getRotate());
    }
    for (int page : expected.stampedPages) {
        // Page numbers outside the original are ignored, which also keeps the index into placeOf
        // in range.
        if (page < 1 || page > pages)
            continue;
        const int placed = placeOf[static_cast<std::size_t>(page - 1)];
        if (auto fault = expected.stampsAsAnnotations
                             ? CheckAnnotatedPage(*reference, page, *result, placed, expected.firstNewObject)
                             : CheckStampedPage(*result, placed, expected.firstNewObject))
            return fault;
    }
    // Last: a table that had to be rebuilt to read the pages above is itself a fault.
    if (reconstructed)
        return "the written file's cross-reference table is damaged";
    return std::nullopt;
}

} // namespace writer
