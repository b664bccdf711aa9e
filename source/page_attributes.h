// The box and rotation of a source page, worked out as poppler works them out
// for its own pages, from the page's dictionary and the nodes above it in the
// tree. Building poppler's page objects for this would cost more than the rest
// of a page's rewrite.
#pragma once

#include <optional>
#include <vector>

class Object;

namespace writer {

struct PageRect {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

struct PageAttributes {
    PageRect mediaBox{0, 0, 612, 792};  // Letter when no node gives one
    PageRect cropBox;
    bool hasCropBox = false;
    int rotate = 0;  // 0 to 359
};

// The shape of the source's page tree from our own walk of it; empty when the
// pages were listed by poppler.
struct SourcePageTree {
    std::vector<int> nodeOfPage;  // by page object number: the node it was found in; -1 none, -2 more than one
    std::vector<int> nodeNumber, nodeGeneration, nodeParent;
    std::vector<std::optional<PageAttributes>> nodeAttributes;  // worked out when first needed
};

// The attributes of a node or page whose dictionary is `dict`, on top of those of
// the node above it (none for the root).
PageAttributes InheritAttributes(const PageAttributes *above, const Object &dict);

// A page's final attributes: its crop box clipped to its media box.
PageAttributes FinishPageAttributes(PageAttributes attributes);

} // namespace writer
