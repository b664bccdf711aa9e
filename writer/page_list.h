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
std::optional<std::vector<Ref>> ListPagesFromTree(XRef *xref, BlockReader &bytes, const Ref &root,
                                                  int expectedCount);

} // namespace writer
