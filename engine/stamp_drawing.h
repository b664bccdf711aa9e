// Drawing one stamp into the page that is open in the writer.
#pragma once

#include "stamps/stamp.h"

namespace writer {
struct Writer;
}

namespace compose {
struct DocumentResources;
}

namespace engine {

// Draws the stamp with the document's fonts, pictures and opacity states; false when it could not be drawn (its font or picture could not be loaded),
// in which case it is skipped and the page goes on. What it could not draw as asked goes to
// `findings`.
bool DrawStamp(writer::Writer *writer, compose::DocumentResources &resources, const stamps::Stamp &stamp,
               stamps::StampFindings &findings);

} // namespace engine
