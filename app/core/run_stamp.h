// A stamp of a run: the profile's record parsed once into the engine's stamp model, with what
// the run needs besides (the name the notes use, how its picture is converted).
#pragma once

#include "app/core/profile.h"
#include "app/core/stamp_image_converter.h"
#include "stamps/stamp.h"

#include <optional>
#include <string>
#include <vector>

namespace app {

struct RunStamp {
    // Parses the record (implicit: a profile's stamp is parsed as it is taken into a run). Texts
    // are cut at the profile's 255 characters; numbers are read from what the user typed.
    RunStamp(const StampRecord &record);

    std::string name;          // sname
    std::string fontSizeText;  // sfsize as typed, for the note when it is not a positive number
    // Nothing for a record whose type is no kind of stamp.
    std::optional<stamps::Stamp> stamp;
    // Picture stamps: the picture the profile names, converted once per run before drawing; with
    // its own pixel size unless the stamp gives one.
    std::string picture;
    PictureOptions pictureOptions;
    bool customSize = false;
};

// The records parsed, in order.
std::vector<RunStamp> RunStamps(const std::vector<StampRecord> &records);

// The stamp's opacity set to `percent` (held within 0 .. 100).
void SetOpacity(RunStamp &stamp, int percent);

// The anchor of a stamp's spos: 0..8 are top-left, top-center, top-right, center-left, center,
// center-right, bottom-left, bottom-center, bottom-right; any other value is top-left.
stamps::Anchor AnchorOf(int spos);

} // namespace app
