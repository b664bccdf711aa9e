// Writing one image XObject from a loaded record, with its Length object and,
// for indexed images, the palette stream.
#pragma once

namespace writer {
struct Writer;
}

namespace images {

class ImageTable;

// Writes the object for the record's current strip. `first` is true for the first
// (or only) object of an image: it takes the palette's object id and writes the
// palette after the image. An open page content stream is suspended around it.
// False when the data source gave no data (nothing is written then).
bool WriteImageObject(writer::Writer *writer, ImageTable &table, int index, bool first);

} // namespace images
