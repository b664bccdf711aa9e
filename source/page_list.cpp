#include "source/page_list.h"

#include "source/block_reader.h"
#include "source/source_document.h"
#include "source/text_scan.h"

#include <XRef.h>

#include <algorithm>
#include <cctype>
#include <string>

namespace writer {

namespace {

enum class KidKind { Page, Node, NotADictionary, Unknown };

// Deeper trees than this are not plain; poppler's own walk handles them.
constexpr std::size_t kMaxDepth = 64;
// Page dictionaries larger than this are read through poppler.
constexpr std::size_t kMaxDictionaryText = 64 * 1024;

// "[N G R N G R ...]" at `pos`: the references, or nothing when the array holds
// anything else or is cut off.
std::optional<std::vector<Ref>> PlainReferences(std::string_view text, std::size_t pos)
{
    if (pos >= text.size() || text[pos] != '[')
        return std::nullopt;
    auto digits = [&](std::size_t &at, long long &value) {
        const std::size_t start = at;
        value = 0;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9' && at - start < 10)
            value = value * 10 + (text[at++] - '0');
        return at > start && (at >= text.size() || !std::isdigit(static_cast<unsigned char>(text[at])));
    };
    std::vector<Ref> refs;
    std::size_t at = pos + 1;
    for (;;) {
        at = SkipWhitespace(text, at);
        if (at >= text.size())
            return std::nullopt;
        if (text[at] == ']')
            return refs;
        long long number = 0, generation = 0;
        if (!digits(at, number))
            return std::nullopt;
        at = SkipWhitespace(text, at);
        if (!digits(at, generation) || number > 0x7fffffff || generation > 0xffff)
            return std::nullopt;
        at = SkipWhitespace(text, at);
        if (at >= text.size() || text[at] != 'R' || (at + 1 < text.size() && !IsPdfWhitespace(text[at + 1]) &&
                                                     !IsPdfDelimiter(text[at + 1])))
            return std::nullopt;
        ++at;
        refs.push_back(Ref{static_cast<int>(number), static_cast<int>(generation)});
    }
}

struct KidText {
    KidKind kind = KidKind::Unknown;
    std::optional<std::vector<Ref>> kids; // a node's kids, when they read plainly
};

// The kind of `ref` as read from its own text; Unknown when the text does not
// say it plainly (compressed object, name with escapes, indirect /Type, a key
// given twice ...).
KidText KindFromText(XRef *xref, BlockReader &bytes, const Ref &ref)
{
    XRefEntry *entry = ref.num >= 0 && ref.num < xref->getNumObjects() ? xref->getEntry(ref.num, false) : nullptr;
    if (!entry || entry->type != xrefEntryUncompressed || entry->gen != ref.gen || entry->offset <= 0)
        return {};
    for (std::size_t window = 512; window <= kMaxDictionaryText; window *= 8) {
        std::string_view text = bytes.Read(entry->offset, window);
        std::size_t pos = SkipWhitespace(text, 0);
        long long number = -1, generation = -1;
        pos = ReadNumber(text, pos, &number);
        if (pos == kNotFound || number != ref.num)
            return {};
        pos = ReadNumber(text, pos, &generation);
        if (pos == kNotFound || generation != ref.gen)
            return {};
        pos = SkipWhitespace(text, pos);
        if (text.compare(pos, 3, "obj") != 0)
            return {};
        pos = SkipWhitespace(text, pos + 3);
        if (text.compare(pos, 2, "<<") != 0)
            return {};
        // One pass over the entries finds /Type and /Kids and the dictionary's end.
        std::string_view type;
        bool hasType = false, hasKids = false, closed = false;
        std::size_t kidsPos = 0;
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
                return {};
            const std::size_t keyEnd = TokenEnd(text, at + 1);
            const std::string_view key = text.substr(at + 1, keyEnd - at - 1);
            const std::size_t valuePos = SkipWhitespace(text, keyEnd);
            const std::size_t valueEnd = SkipValue(text, valuePos);
            if (valueEnd == valuePos || valueEnd > text.size())
                break; // cut off by the window, or no value
            if (key == "Type") {
                if (hasType)
                    return {};
                hasType = true;
                type = TrimWhitespace(text.substr(valuePos, valueEnd - valuePos));
            } else if (key == "Kids") {
                if (hasKids)
                    return {};
                hasKids = true;
                kidsPos = valuePos;
            }
            at = valueEnd;
        }
        if (!closed) {
            if (text.size() < window)
                return {}; // the file ends inside the dictionary
            continue;                    // read more
        }
        if (!type.empty()) {
            if (type[0] != '/' || type.find('#') != std::string_view::npos)
                return {};
            if (type == "/Page")
                return {KidKind::Page, std::nullopt};
        }
        if (!hasKids)
            return {KidKind::Page, std::nullopt};
        return {KidKind::Node, PlainReferences(text, kidsPos)};
    }
    return {};
}

KidKind KindFromObject(const Object &kid)
{
    if (!kid.isDict())
        return KidKind::NotADictionary;
    if (kid.isDict("Page") || !kid.getDict()->hasKey("Kids"))
        return KidKind::Page;
    return KidKind::Node;
}

struct Node {
    Ref ref;
    std::vector<Ref> kids;
    std::size_t next = 0;
    int index = 0;  // in the shape's node list
};

// The kids of a node read by poppler; empty when /Kids is no array or holds
// anything but references (poppler gives up on such a tree).
std::optional<std::vector<Ref>> KidsOf(const Object &node)
{
    Object kids = node.dictLookup("Kids");
    if (!kids.isArray())
        return std::nullopt;
    std::vector<Ref> refs;
    for (int i = 0; i < kids.arrayGetLength(); ++i) {
        const Object &kid = kids.arrayGetNF(i);
        if (!kid.isRef())
            return std::nullopt;
        refs.push_back(kid.getRef());
    }
    return refs;
}

} // namespace

std::optional<std::vector<Ref>> ListPagesFromTree(XRef *xref, BlockReader &bytes, const Ref &root, int expectedCount,
                                                  PageTreeShape *shape)
{
    if (!xref || expectedCount <= 0)
        return std::nullopt;
    std::vector<Ref> pages;
    pages.reserve(static_cast<std::size_t>(expectedCount));
    std::vector<Node> stack;
    PageTreeShape walked;

    auto enter = [&](const Ref &ref, std::optional<std::vector<Ref>> kids) {
        if (!kids || stack.size() >= kMaxDepth)
            return false;
        const int index = static_cast<int>(walked.nodes.size());
        walked.nodes.push_back(ref);
        walked.nodeParent.push_back(stack.empty() ? -1 : stack.back().index);
        stack.push_back(Node{ref, std::move(*kids), 0, index});
        return true;
    };
    auto addPage = [&](const Ref &ref) {
        if (static_cast<int>(pages.size()) >= expectedCount)
            return false;
        pages.push_back(ref);
        walked.pageNode.push_back(stack.back().index);
        return true;
    };
    Object top = FetchChecked(xref, root);
    if (!top.isDict() || !enter(root, KidsOf(top)))
        return std::nullopt;

    while (!stack.empty()) {
        Node &node = stack.back();
        if (node.next >= node.kids.size()) {
            stack.pop_back();
            continue;
        }
        const Ref ref = node.kids[node.next++];
        if (std::any_of(stack.begin(), stack.end(), [&](const Node &n) { return n.ref == ref; }))
            continue;  // a loop: poppler leaves such a kid out as well

        KidText read = KindFromText(xref, bytes, ref);
        if (read.kind == KidKind::Page) {
            if (!addPage(ref))
                return std::nullopt;
            continue;
        }
        if (read.kind == KidKind::Node && read.kids) {
            if (!enter(ref, std::move(read.kids)))
                return std::nullopt;
            continue;
        }
        // Not plain text: ask poppler.
        Object kid = FetchChecked(xref, ref);
        const KidKind kind = read.kind == KidKind::Unknown ? KindFromObject(kid) : read.kind;
        if (kind == KidKind::Page) {
            if (!addPage(ref))
                return std::nullopt;
        } else if (kind == KidKind::Node) {
            if (!kid.isDict() || !enter(ref, KidsOf(kid)))
                return std::nullopt;
        }
        // Anything else is not a dictionary: poppler skips it.
    }
    if (static_cast<int>(pages.size()) != expectedCount)
        return std::nullopt;
    if (shape)
        *shape = std::move(walked);
    return pages;
}

} // namespace writer
