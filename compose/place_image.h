// Drawing a loaded image on the page being stamped.
#pragma once

namespace writer {
struct Writer;
}

namespace images {
class ImageTable;
}

namespace compose {

// Draws image `index` of the document's image table with its lower-left corner at
// (x, y), one unit per pixel times `scale`: "q ", "s×w 0 0 s×h x y cm ",
// "/I<prefix><entry> Do ", "Q ", after ending an open text object and opening a
// content stream when none is open. An image written in strips repeats the group
// once per strip, from the top strip down. The image's XObjects are marked used on
// the page with the procedure set of its colour space. Nothing for an index not in
// use or a height of 0 or less.
void PlaceImage(writer::Writer *writer, const images::ImageTable &table, int index, double x, double y, double scale);

// Draws the form that is XObject `entry` of the document with its origin at (x, y):
// "q 1 0 0 1 x y cm /I<prefix><entry> Do Q ", the form named in the page's resources.
void DrawForm(writer::Writer *writer, int entry, double x, double y);

} // namespace compose
