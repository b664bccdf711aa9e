/*
 * Works out a page's boxes and rotation by folding dictionaries from the root of the tree down to
 * the page. InheritAttributes is one step of that fold: it copies the state from above and
 * overrides it with what the dictionary validly gives. FinishPageAttributes runs once, after the
 * page's own step, because clipping earlier would change what lower nodes inherit.
 */
#include "source/page_attributes.h"

#include <Object.h>

#include <algorithm>
#include <utility>

namespace writer {

namespace {

// Four numbers, not all zero; the corners ordered.
std::optional<PageRect> ReadBox(const Object &dict, const char *key)
{
    Object box = dict.dictLookup(key);
    if (!box.isArray() || box.arrayGetLength() != 4)
        return std::nullopt;
    double values[4];
    for (int i = 0; i < 4; ++i) {
        Object number = box.arrayGet(i);
        if (!number.isNum())
            return std::nullopt;
        values[i] = number.getNum();
    }
    PageRect rect{values[0], values[1], values[2], values[3]};
    if (rect.x1 == 0 && rect.y1 == 0 && rect.x2 == 0 && rect.y2 == 0)
        return std::nullopt;
    if (rect.x1 > rect.x2)
        std::swap(rect.x1, rect.x2);
    if (rect.y1 > rect.y2)
        std::swap(rect.y1, rect.y2);
    return rect;
}

void ClipTo(PageRect &rect, const PageRect &limit)
{
    // The max keeps clamp's upper bound from falling below its lower one. A crop box wholly
    // outside collapses onto the edge: x 700 to 800 against 0 to 612 becomes 612 to 612.
    rect.x1 = std::clamp(rect.x1, limit.x1, std::max(limit.x1, limit.x2));
    rect.x2 = std::clamp(rect.x2, limit.x1, std::max(limit.x1, limit.x2));
    rect.y1 = std::clamp(rect.y1, limit.y1, std::max(limit.y1, limit.y2));
    rect.y2 = std::clamp(rect.y2, limit.y1, std::max(limit.y1, limit.y2));
}

} // namespace

PageAttributes InheritAttributes(const PageAttributes *above, const Object &dict)
{
    PageAttributes attributes;
    if (above)
        attributes = *above;
    if (!dict.isDict())
        return attributes;
    const auto media = ReadBox(dict, "MediaBox");
    if (media)
        attributes.mediaBox = *media;
    if (const auto crop = ReadBox(dict, "CropBox")) {
        attributes.cropBox = *crop;
        attributes.hasCropBox = true;
    }
    // With no crop box so far, the crop follows the media box, so a nearer media box replaces
    // both.
    if (!attributes.hasCropBox)
        attributes.cropBox = attributes.mediaBox;
    if (media) {
        // A crop box cannot be larger than the media box.
        PageRect &crop = attributes.cropBox;
        // Only sizes are compared, and only where this dictionary gives the media box: an
        // inherited crop 612 wide over a media box 300 wide takes the latter's x range, while a
        // narrower one that is merely shifted waits for the final clip.
        if (crop.x2 - crop.x1 > media->x2 - media->x1) {
            crop.x1 = media->x1;
            crop.x2 = media->x2;
        }
        if (crop.y2 - crop.y1 > media->y2 - media->y1) {
            crop.y1 = media->y1;
            crop.y2 = media->y2;
        }
    }
    Object rotate = dict.dictLookup("Rotate");
    if (rotate.isInt())
        attributes.rotate = rotate.getInt() % 360;
    // The remainder keeps its sign: -90 stays -90 and becomes 270 here.
    if (attributes.rotate < 0)
        attributes.rotate += 360;
    return attributes;
}

PageAttributes FinishPageAttributes(PageAttributes attributes)
{
    ClipTo(attributes.cropBox, attributes.mediaBox);
    return attributes;
}

} // namespace writer
