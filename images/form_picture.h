// Vector pictures: a page of a PDF file drawn as a form XObject, sharp at any zoom.
// The picture converter turns SVG, EMF and WMF files into one-page PDF files first.
#pragma once

#include <optional>
#include <string>

namespace writer {
struct Writer;
}

namespace images {

class ImageTable;

struct FormPicture {
    int xobjectIndex = -1; // the number of its XObject in the document
    double width = 0;      // the page as displayed, in points
    double height = 0;
};

// Page `page` (from 1) of the PDF file at `path` as a form of the document being
// written: copied with everything it uses on first use in the document, drawn from
// that one object afterwards. Nothing when the file is not a regular file, cannot be
// opened without a password, or has no such page.
std::optional<FormPicture> OpenFormPicture(writer::Writer *writer, ImageTable &table, const std::string &path,
                                          int page);

} // namespace images
