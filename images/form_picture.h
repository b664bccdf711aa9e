// Vector pictures: a page of a PDF file drawn as a form XObject, sharp at any zoom.
// The picture converter turns SVG, EMF and WMF files into one-page PDF files first.
#pragma once

#include <optional>
#include <string>

namespace writer {
struct Writer;
}

namespace images {

struct FormPicture {
    int xobjectIndex = -1; // the entry in the writer's XObject table
    double width = 0;      // the page as displayed, in points
    double height = 0;
};

// Page `page` (from 1) of the PDF file at `path` as a form of the document being
// written: copied with everything it uses on first use in the document, drawn from
// that one object afterwards. Nothing when the file is not a regular file, cannot be
// opened without a password, or has no such page.
std::optional<FormPicture> OpenFormPicture(writer::Writer *writer, const std::string &path, int page);

} // namespace images
