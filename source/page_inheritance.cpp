/*
 * Finds which node above a page supplies each inheritable attribute, and what the page must be
 * given to keep its geometry after it moves. Ancestors yields the chain of nodes, nearest first;
 * Provider searches it for the first usable value, and Attributes folds it in the opposite
 * direction, from the root down. Given combines Provider's answers with the page's finished
 * attributes. Fetched nodes, providers and the tree's mask are cached in the object, so the
 * document's page tree must not change while a lookup is in use.
 */
#include "source/page_inheritance.h"

#include "source/value_text.h"
#include "source/source_document.h"

#include <XRef.h>

#include <cmath>
#include <limits>
#include <set>

namespace writer {

namespace {

// In a walk over the tree's parent indices this limit is also what ends a loop.
constexpr std::size_t kMaxAncestors = 64;

// A value given directly or by reference; a reference is followed only when the table holds it.
Object Resolved(XRef *xref, const Object &value)
{
    if (value.isRef())
        return FetchChecked(xref, value.getRef());
    return value.copy();
}

bool IsUsableBox(XRef *xref, const Object &box)
{
    if (!box.isArray() || box.arrayGetLength() != 4)
        return false;
    bool nonZero = false;
    for (int i = 0; i < 4; ++i) {
        Object number = Resolved(xref, box.arrayGetNF(i));
        if (!number.isNum())
            return false;
        nonZero = nonZero || number.getNum() != 0;
    }
    return nonZero;
}

std::string NumberText(double value)
{
    // The size limit also keeps the cast within range: 612.0 gives "612", while 0.5 or 2e9 goes
    // through FormatSourceReal.
    if (value == std::trunc(value) && std::fabs(value) < 1e9)
        return std::to_string(static_cast<long long>(value));
    return FormatSourceReal(value);
}

} // namespace

std::string RectText(const PageRect &rect)
{
    return "[ " + NumberText(rect.x1) + " " + NumberText(rect.y1) + " " + NumberText(rect.x2) + " " +
           NumberText(rect.y2) + " ] ";
}

std::string BoxText(XRef *xref, const Object &box)
{
    std::string text = "[ ";
    for (int i = 0; i < box.arrayGetLength(); ++i) {
        Object number = Resolved(xref, box.arrayGetNF(i));
        // A zero stands in for an element that is not a number, so the text keeps the array's
        // element count.
        text += number.isNum() ? NumberText(number.getNum()) : std::string("0");
        text.push_back(' ');
    }
    return text + "] ";
}

const char *InheritableKey(Inheritable kind)
{
    switch (kind) {
    case Inheritable::MediaBox:
        return "MediaBox";
    case Inheritable::CropBox:
        return "CropBox";
    case Inheritable::Rotate:
        return "Rotate";
    case Inheritable::Resources:
        return "Resources";
    }
    return "";
}

bool HoldsUsable(XRef *xref, const Object &dict, Inheritable kind)
{
    if (!dict.isDict())
        return false;
    const Object value = Resolved(xref, dict.dictLookupNF(InheritableKey(kind)));
    switch (kind) {
    case Inheritable::MediaBox:
    case Inheritable::CropBox:
        return IsUsableBox(xref, value);
    case Inheritable::Rotate:
        return value.isInt();
    case Inheritable::Resources:
        return value.isDict();
    }
    return false;
}

InheritanceLookup::InheritanceLookup(XRef *xref, const SourcePageTree *tree) : xref_(xref), tree_(tree) {}

int InheritanceLookup::TreeNodeOf(const Ref &page) const
{
    // Out-of-range page numbers answer -1 like unlisted pages, and the table's own -2 passes
    // through, so callers need only test for 0 or more.
    if (!tree_ || page.num < 0 || static_cast<std::size_t>(page.num) >= tree_->nodeOfPage.size())
        return -1;
    return tree_->nodeOfPage[static_cast<std::size_t>(page.num)];
}

std::vector<Ref> InheritanceLookup::Ancestors(const Ref &page, const Object &pageObject)
{
    std::vector<Ref> chain;
    int node = TreeNodeOf(page);
    // A page found in no node, or in more than one, has no single path in the tree and falls back
    // to its /Parent chain.
    if (node >= 0) {
        const auto count = static_cast<int>(tree_->nodeNumber.size());
        while (node >= 0 && node < count && chain.size() < kMaxAncestors) {
            const auto index = static_cast<std::size_t>(node);
            chain.push_back(Ref{tree_->nodeNumber[index], tree_->nodeGeneration[index]});
            node = tree_->nodeParent[index];
        }
        return chain;
    }
    if (!pageObject.isDict())
        return chain;
    // Starting with the page's own number ends the walk when a /Parent leads back to the page, as
    // well as when a node repeats.
    std::set<int> seen{page.num};
    Object parent = pageObject.dictLookupNF("Parent").copy();
    while (parent.isRef() && chain.size() < kMaxAncestors && seen.insert(parent.getRefNum()).second) {
        // The reference is added before its dictionary is checked, so the last entry may not be a
        // dictionary; HoldsUsable and InheritAttributes both accept that.
        chain.push_back(parent.getRef());
        const Object &dict = Node(parent.getRef());
        if (!dict.isDict())
            break;
        parent = dict.dictLookupNF("Parent").copy();
    }
    return chain;
}

std::optional<InheritedFrom> InheritanceLookup::Provider(const Ref &page, const Object &pageObject,
                                                         Inheritable kind)
{
    // Pages found in one node, or naming one parent, share their ancestors and the answer.
    long long chain = 0;
    if (const int node = TreeNodeOf(page); node >= 0)
        chain = node + 1;
    else if (pageObject.isDict() && pageObject.dictLookupNF("Parent").isRef())
        chain = -1 - static_cast<long long>(pageObject.dictLookupNF("Parent").getRefNum());
    // Tree nodes give positive chain values and /Parent numbers negative ones, so the two cannot
    // collide; the factor 4 leaves room for the kind. Node 5 with Rotate gives 6 * 4 + 2 = 26, and
    // parent 7 gives -8 * 4 + 2 = -30. Zero means no shared chain, and such answers are not
    // cached.
    const long long key = chain * 4 + static_cast<int>(kind);
    if (chain != 0) {
        if (auto known = providers_.find(key); known != providers_.end())
            return known->second;
    }
    std::optional<InheritedFrom> provider;
    int depth = 0;
    for (const Ref &ref : Ancestors(page, pageObject)) {
        ++depth;
        if (HoldsUsable(xref_, Node(ref), kind)) {
            provider = InheritedFrom{ref, depth};
            break;
        }
    }
    // An empty answer is stored too, so a chain without the attribute is searched once.
    if (chain != 0)
        providers_.emplace(key, provider);
    return provider;
}

GivenValues InheritanceLookup::Given(const Ref &page, const Object &pageObject, const PageAttributes &attributes)
{
    GivenValues given;
    auto at = [&](Inheritable kind) -> GivenValue & { return given[static_cast<std::size_t>(kind)]; };
    std::array<std::optional<InheritedFrom>, kInheritables.size()> from;
    for (Inheritable kind : kInheritables) {
        // An entry left empty means either that the page has its own usable value or that no
        // ancestor has one; the code below has to tell these apart where it matters.
        if (!HoldsUsable(xref_, pageObject, kind))
            from[static_cast<std::size_t>(kind)] = Provider(page, pageObject, kind);
    }
    const auto &media = from[static_cast<std::size_t>(Inheritable::MediaBox)];
    const auto &crop = from[static_cast<std::size_t>(Inheritable::CropBox)];
    if (media)
        at(Inheritable::MediaBox).node = media->node;
    if (attributes.hasCropBox) {
        // poppler cuts a crop box given at or above the node of the media box to that box where
        // it reads the media box, one given nearer the page only at the end; MuPDF only ever
        // cuts it at the end. Once the page holds both boxes, poppler cuts at the page.
        const bool ownMedia = HoldsUsable(xref_, pageObject, Inheritable::MediaBox);
        // Depth 0 is the page itself, and a media box found nowhere counts as infinitely far. With
        // the crop at depth 1 and the media box at depth 2, the finished crop is written as text;
        // with the crop at 2 and the media box at 1, the crop's node is copied.
        const int mediaDepth = ownMedia ? 0 : media ? media->depth : std::numeric_limits<int>::max();
        const int cropDepth = crop ? crop->depth : 0;
        if (cropDepth < mediaDepth) {
            // Nearer the page: as both cut it, so that no cut at the page changes it.
            if (crop || media)
                at(Inheritable::CropBox).text = RectText(attributes.cropBox);
        } else if (crop) {
            // At or above the media box's node: as it is, cut at the page as it was there.
            at(Inheritable::CropBox).node = crop->node;
        }
    }
    for (Inheritable kind : {Inheritable::Rotate, Inheritable::Resources}) {
        if (const auto &provider = from[static_cast<std::size_t>(kind)])
            at(kind).node = provider->node;
    }
    return given;
}

const Object &InheritanceLookup::Node(const Ref &ref)
{
    auto known = nodes_.find(ref.num);
    if (known != nodes_.end() && known->second.first == ref.gen)
        return known->second.second;
    Object dict = FetchChecked(xref_, ref);
    // References to map elements survive later insertions, but asking for the same number with
    // another generation overwrites the object an earlier reference points to.
    auto [at, inserted] = nodes_.insert_or_assign(ref.num, std::make_pair(ref.gen, std::move(dict)));
    (void)inserted;
    return at->second.second;
}

unsigned InheritanceLookup::HeldByTree()
{
    // The optional separates "not computed" from a computed mask of 0.
    if (heldByTree_)
        return *heldByTree_;
    unsigned held = 0;
    if (!tree_ || tree_->nodeNumber.empty()) {
        held = 0xF;  // the tree was not walked by us: any node may hold any
    } else {
        for (std::size_t i = 0; i < tree_->nodeNumber.size(); ++i) {
            const Object &dict = Node(Ref{tree_->nodeNumber[i], tree_->nodeGeneration[i]});
            for (Inheritable kind : kInheritables) {
                // Bits from different nodes accumulate: one node with a MediaBox and another with
                // Resources give 1 | 8 = 9.
                if (HoldsUsable(xref_, dict, kind))
                    held |= InheritableBit(kind);
            }
        }
    }
    heldByTree_ = held;
    return held;
}

PageAttributes InheritanceLookup::Attributes(const Ref &page, const Object &pageObject)
{
    const std::vector<Ref> chain = Ancestors(page, pageObject);
    std::optional<PageAttributes> above;
    // Root first, so that nearer nodes override farther ones. The root's step gets a null pointer
    // and starts from the defaults.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        above = InheritAttributes(above ? &*above : nullptr, Node(*it));
    return FinishPageAttributes(InheritAttributes(above ? &*above : nullptr, pageObject));
}

} // namespace writer
