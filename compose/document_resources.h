// What the stamps of one document draw with besides the page itself: its fonts, its loaded
// pictures and its opacity states. The writer names them on the pages that use them and calls
// back at the save, when the fonts are written.
#pragma once

#include "fonts/font_objects.h"
#include "images/image_table.h"
#include "writer/resources.h"

#include <vector>

namespace compose {

// Graphics-state parameter dictionaries that set the stroke and fill opacity of what a stamp
// draws: one object per value and document, shared by the pages.
class OpacityStates {
public:
    // The index of the state for `percent` (0 to 99), its object written on first use in the
    // document (an open content stream is suspended around it); -1 for any other value, which
    // means opaque.
    int StateFor(writer::Writer *writer, int percent);
    // The local id of state `index`; 0 when there is none.
    long ObjectId(int index) const;

private:
    struct State {
        int percent;
        long objectId;
    };
    std::vector<State> states_;
};

struct DocumentResources final : writer::SaveHook {
    fonts::DocumentFonts fonts;
    images::ImageTable images;
    OpacityStates opacities;

    void WriteAtSave(writer::Writer *writer) override;
};

} // namespace compose
