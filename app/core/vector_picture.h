// Vector pictures for image stamps, turned into the one-page PDF files whose page the engine
// draws as a form: SVG through librsvg onto cairo's PDF surface, EMF to SVG through libemf2svg
// and WMF to SVG through libwmf first. A PDF file itself is only checked: its chosen page must exist and have a size.
#pragma once

#include "platform/result.h"

#include <optional>
#include <string>
#include <string_view>

namespace app {

// A page's size as displayed, in points.
struct PageSize {
    double width = 0;
    double height = 0;
};

struct VectorOutcome {
    std::optional<PageSize> size; // nothing when it failed
    std::string error;            // why, when it failed
};

// Writes the SVG picture `svg` as a one-page PDF file at `target` (an existing empty file or a
// new one), its page the picture's own size with one SVG pixel to a point. Files the picture
// names (images, style sheets) are not read: the picture comes from memory, with no base.
VectorOutcome SvgToPdf(std::string_view svg, const std::string &target);

// The SVG text of an EMF picture, or why it cannot be read.
platform::Result<std::string> EmfToSvg(std::string_view emf);

// The SVG text of a Windows metafile (WMF, placeable or not) through libwmf's SVG device, or why
// it cannot be read.
platform::Result<std::string> WmfToSvg(std::string_view wmf);

// The displayed size of page `page` (from 1) of the PDF file `pdf`, or nothing with the reason
// (not a PDF file, protected by a password, no such page, an empty page).
VectorOutcome PdfPageSize(const std::string &pdf, int page);

} // namespace app
