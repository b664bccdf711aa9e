/*
 * Lists a document's pages by walking its page tree depth first, with a stack of its own instead
 * of recursion. Each kid is first classified from the raw text at its cross-reference offset; the
 * object is fetched only when that text is inconclusive or shows an inner node, whose /Kids the
 * walk needs. Page references are collected in the order they are met, and a node's subtree is
 * finished before its next sibling. Apart from kids skipped as loops or non-dictionaries, an
 * irregular tree or a total other than the expected count gives nullopt, not a partial list.
 */
#include "writer/page_list.h"

#include "writer/block_reader.h"
#include "writer/source_document.h"
#include "writer/text_scan.h"

#include <XRef.h>

#include <algorithm>
#include <string>

namespace writer {

namespace {

// Unknown comes only from KindFromText and NotADictionary only from KindFromObject, which replaces
// every Unknown, so the walk ends up with one of the other three.
enum class KidKind { Page, Node, NotADictionary, Unknown };

// Deeper trees than this are not plain; poppler's own walk handles them.
constexpr std::size_t kMaxDepth = 64;
// Page dictionaries larger than this are read through poppler.
constexpr std::size_t kMaxDictionaryText = 64 * 1024;

std::string_view Trim(std::string_view text)
{
    std::size_t begin = SkipWhitespace(text, 0);
    std::size_t end = text.size();
    while (end > begin && IsPdfWhitespace(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

// The kind of `ref` as read from its own text; Unknown when the text does not
// say it plainly (compressed object, name with escapes, indirect /Type ...).
KidKind KindFromText(XRef *xref, BlockReader &bytes, const Ref &ref)
{
    XRefEntry *entry = ref.num >= 0 && ref.num < xref->getNumObjects() ? xref->getEntry(ref.num, false) : nullptr;
    if (!entry || entry->type != xrefEntryUncompressed || entry->gen != ref.gen || entry->offset <= 0)
        return KidKind::Unknown;
    // The windows are 512, 4096 and 32768 bytes, each parsed afresh from the object header. The
    // next step, 262144, is past the limit, so a dictionary still open after 32768 bytes is
    // Unknown.
    for (std::size_t window = 512; window <= kMaxDictionaryText; window *= 8) {
        std::string_view text = bytes.Read(entry->offset, window);
        std::size_t pos = SkipWhitespace(text, 0);
        long long number = -1, generation = -1;
        pos = ReadNumber(text, pos, &number);
        // The header must name the object asked for: a wrong offset could land on another object,
        // whose kind would then be taken for this one's.
        if (pos == kNotFound || number != ref.num)
            return KidKind::Unknown;
        pos = ReadNumber(text, pos, &generation);
        if (pos == kNotFound || generation != ref.gen)
            return KidKind::Unknown;
        pos = SkipWhitespace(text, pos);
        if (text.compare(pos, 3, "obj") != 0)
            return KidKind::Unknown;
        pos = SkipWhitespace(text, pos + 3);
        if (text.compare(pos, 2, "<<") != 0)
            return KidKind::Unknown;
        // One pass over the entries finds /Type and /Kids and the dictionary's end.
        std::string_view type;
        bool hasKids = false, closed = false;
        std::size_t at = pos + 2;
        for (int entries = 0; entries < 4096; ++entries) {
            at = SkipWhitespace(text, at);
            if (at >= text.size())
                break;
            if (text.compare(at, 2, ">>") == 0) {
                closed = true;
                break;
            }
            if (text[at] != '/')
                return KidKind::Unknown;
            const std::size_t keyEnd = TokenEnd(text, at + 1);
            const std::string_view key = text.substr(at + 1, keyEnd - at - 1);
            const std::size_t valuePos = SkipWhitespace(text, keyEnd);
            const std::size_t valueEnd = SkipValue(text, valuePos);
            if (valueEnd == valuePos || valueEnd > text.size())
                break; // cut off by the window, or no value
            if (key == "Type")
                type = Trim(text.substr(valuePos, valueEnd - valuePos));
            else if (key == "Kids")
                hasKids = true;
            at = valueEnd;
        }
        if (!closed) {
            if (text.size() < window)
                return KidKind::Unknown; // the file ends inside the dictionary
            continue;                    // read more
        }
        if (!type.empty()) {
            if (type[0] != '/' || type.find('#') != std::string_view::npos)
                return KidKind::Unknown;
            if (type == "/Page")
                return KidKind::Page;
        }
        // Any other /Type leaves the decision to /Kids, as in KindFromObject: a /Type /Pages
        // dictionary without /Kids counts as a page.
        return hasKids ? KidKind::Node : KidKind::Page;
    }
    return KidKind::Unknown;
}

KidKind KindFromObject(const Object &kid)
{
    if (!kid.isDict())
        return KidKind::NotADictionary;
    if (kid.isDict("Page") || !kid.getDict()->hasKey("Kids"))
        return KidKind::Page;
    return KidKind::Node;
}

// One open inner node of the walk. `next` is the index of the kid to visit when the walk comes
// back to it, and `ref` lets deeper kids be checked against their ancestors.
struct Node {
    Ref ref;
    Object kids;
    int next = 0;
};

} // namespace

std::optional<std::vector<Ref>> ListPagesFromTree(XRef *xref, BlockReader &bytes, const Ref &root, int expectedCount)
{
    if (!xref || expectedCount <= 0)
        return std::nullopt;
    std::vector<Ref> pages;
    pages.reserve(static_cast<std::size_t>(expectedCount));
    std::vector<Node> stack;

    auto enter = [&](const Ref &ref, const Object &node) {
        Object kids = node.dictLookup("Kids");
        if (!kids.isArray() || stack.size() >= kMaxDepth)
            return false;
        stack.push_back(Node{ref, std::move(kids), 0});
        return true;
    };
    Object top = FetchChecked(xref, root);
    if (!top.isDict() || !enter(root, top))
        return std::nullopt;

    while (!stack.empty()) {
        Node &node = stack.back();
        if (node.next >= node.kids.arrayGetLength()) {
            stack.pop_back();
            continue;
        }
        // `next` moves on before the kid is handled, because enter() may reallocate the stack and
        // leave `node` dangling; it must not be used after that call.
        const Object &kidRef = node.kids.arrayGetNF(node.next++);
        if (!kidRef.isRef())
            return std::nullopt;
        const Ref ref = kidRef.getRef();
        // Only open ancestors are compared, so a page or node named twice in separate branches is
        // walked, and counted, twice.
        if (std::any_of(stack.begin(), stack.end(), [&](const Node &n) { return n.ref == ref; }))
            continue;  // a loop: poppler leaves such a kid out as well

        KidKind kind = KindFromText(xref, bytes, ref);
        Object kid;
        if (kind == KidKind::Unknown || kind == KidKind::Node) {
            kid = FetchChecked(xref, ref);
            if (kind == KidKind::Unknown)
                kind = KindFromObject(kid);
        }
        if (kind == KidKind::Page) {
            // Stopping at the first surplus page also bounds the work on a tree that repeats its
            // branches.
            if (static_cast<int>(pages.size()) >= expectedCount)
                return std::nullopt;
            pages.push_back(ref);
        } else if (kind == KidKind::Node) {
            if (!kid.isDict() || !enter(ref, kid))
                return std::nullopt;
        }
        // Anything else is not a dictionary: poppler skips it.
    }
    if (static_cast<int>(pages.size()) != expectedCount)
        return std::nullopt;
    return pages;
}

} // namespace writer
