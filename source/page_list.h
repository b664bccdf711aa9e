// The page objects of a document in page order, found by walking its page tree.
#pragma once

#include <Object.h>

#include <cstdint>
#include <optional>
#include <vector>

class XRef;

namespace writer {

class BlockReader;

// Walks the tree under `root` as poppler does (kids that are not dictionaries are
// skipped, a kid that is one of its own ancestors is skipped), but tells a page
// from an inner node by reading the kid's dictionary text, so that the pages
// themselves are never parsed. Empty when the tree is anything but plain (a kid
// that is not a reference, a node without /Kids, more than `expectedCount` pages
// or fewer): the caller then asks poppler for every page instead.
// The inner nodes the walk went through, each with the node above it, and the
// node each page was found in: the path along which poppler passes inherited
// attributes down (it never follows a page's /Parent).
struct PageTreeShape {
    std::vector<Ref> nodes;          // nodes[0] is the root
    std::vector<int> nodeParent;     // -1 for the root
    std::vector<int> pageNode;       // per page, in page order
};

std::optional<std::vector<Ref>> ListPagesFromTree(XRef *xref, BlockReader &bytes, const Ref &root,
                                                  int expectedCount, PageTreeShape *shape = nullptr);

} // namespace writer
