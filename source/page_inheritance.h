// The attributes a page may take from the nodes above it: /MediaBox, /CropBox, /Rotate and
// /Resources. A page that ends up under a node of ours (which carries none of them) keeps its
// geometry only when it, or that node, is given what it inherited; this tells which node gave
// each attribute, the way poppler tells it.
#pragma once

#include "source/page_attributes.h"

#include <Object.h>

#include <array>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class XRef;

namespace writer {

enum class Inheritable { MediaBox = 0, CropBox = 1, Rotate = 2, Resources = 3 };
inline constexpr std::array<Inheritable, 4> kInheritables{Inheritable::MediaBox, Inheritable::CropBox,
                                                          Inheritable::Rotate, Inheritable::Resources};

const char *InheritableKey(Inheritable kind);
inline unsigned InheritableBit(Inheritable kind) { return 1u << static_cast<unsigned>(kind); }

// Whether dictionary `dict` holds a value of `kind` that poppler takes: four numbers, not all
// zero, for a box; an integer for the rotation; a dictionary for the resources (each directly
// or by reference). poppler passes over any other value as if the key were absent.
bool HoldsUsable(XRef *xref, const Object &dict, Inheritable kind);

// "[ x1 y1 x2 y2 ] " of a box: integers as they are, other numbers in the copied form.
std::string RectText(const PageRect &rect);
// The same of a box array (its elements checked by HoldsUsable), each given directly or by reference.
std::string BoxText(XRef *xref, const Object &box);

// A node above a page that gives it an attribute; depth 1 is the page's parent.
struct InheritedFrom {
    Ref node;
    int depth;
};

// What a page that moves under a node of ours has to be given of one attribute, so that
// poppler and MuPDF still read what they read before: the value a node holds, copied as it
// is, or a text of ours. Nothing when the page's own value (or none) does.
struct GivenValue {
    std::optional<Ref> node;
    std::string text;  // a crop box as poppler cut it
    bool Any() const { return node.has_value() || !text.empty(); }
};
using GivenValues = std::array<GivenValue, kInheritables.size()>;

// Looks up, for pages of one document, the nodes above them and which of those gives each
// attribute. Nodes and answers are kept: the pages of one node share them.
class InheritanceLookup {
public:
    // `tree`, when given and filled, is the shape our own walk of the page tree found: the
    // path poppler passes attributes down, which a wrong /Parent does not change.
    InheritanceLookup(XRef *xref, const SourcePageTree *tree);

    // The nodes above page `page`, nearest first (at most 64).
    std::vector<Ref> Ancestors(const Ref &page, const Object &pageObject);

    // The nearest of the page's ancestors that holds a usable value of `kind`; nothing when
    // none does (the reader's default applies).
    std::optional<InheritedFrom> Provider(const Ref &page, const Object &pageObject, Inheritable kind);

    // What the page has to be given of each attribute; `attributes` are the page's as poppler
    // reads them.
    GivenValues Given(const Ref &page, const Object &pageObject, const PageAttributes &attributes);

    // The dictionary of node `ref`, fetched once.
    const Object &Node(const Ref &ref);

    // The attributes (InheritableBit) that some node of the tree holds; all of them when the
    // tree was not walked by us.
    unsigned HeldByTree();

    // The attributes poppler gives the page: the nodes' from the root down, then its own.
    PageAttributes Attributes(const Ref &page, const Object &pageObject);

private:
    int TreeNodeOf(const Ref &page) const;

    XRef *xref_;
    const SourcePageTree *tree_;
    std::unordered_map<int, std::pair<int, Object>> nodes_;  // by number: generation, dictionary
    std::unordered_map<long long, std::optional<InheritedFrom>> providers_;
    std::optional<unsigned> heldByTree_;
};

} // namespace writer
