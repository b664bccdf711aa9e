// Turning the profile's stamps into the engine's stamp parameter records, field by field.
//
// The records point to Windows-1252 strings that the caller keeps alive (in the *Texts structs)
// until the record has been added to a StampJob, which copies them. Fields that are not named
// below keep whatever the record held, so a record initialised once to the engine's defaults and
// refilled for every stamp gives every stamp the same defaults.
#pragma once

#include "app/core/profile.h"
#include "engine/stamp_params.h"

#include <string>

namespace app {

// The engine's position code for a stamp's spos: 0..8 are top-left, top-center, top-right,
// center-left, center, center-right, bottom-left, bottom-center, bottom-right; any other value
// is top-left.
int PositionCode(int spos);

// The strings a text stamp's record points to.
struct TextStampTexts {
    std::string fontName;
    std::string text;
    std::string link;
};

// The stamp's opacity in percent: sopacity within 0 .. 100.
int StampOpacity(const StampRecord &stamp);

// fontName (syfont when sfont is not 0, else safont), text, both positions, colour, font size,
// outline, rotation, layer, a block sized from the text (0 x 0, reserved field -1), alignment
// 16 + salign, offsets, action, link, target page and opacity. Texts are converted from UTF-8 and cut at
// the profile's 255 characters.
void FillTextStamp(const StampRecord &stamp, TextStampTexts &texts, engine::TextStampParams &params);

// The pixel size of a decoded picture.
struct ImageSize {
    int width = 0;
    int height = 0;
};

struct ImageStampTexts {
    std::string source;  // the converted picture's path: a file name, kept as UTF-8 bytes
    std::string link;
};

// source = the converted picture, both positions, the custom size plus 1 in each direction when
// sicus is 1 (else the picture's pixel size), offsets, rotation, layer, action, link, target page, opacity.
// sourceKind stays as it is (0: a file).
void FillImageStamp(const StampRecord &stamp, const std::string &convertedPicture, ImageSize picture,
                    ImageStampTexts &texts, engine::ImageStampParams &params);

// The position code in both positions and in the two reserved fields after them, colour, width,
// offsets, rotation, layer, and the length in percent of the page width (slwoh 0) or height
// (slwoh 1).
void FillLineStamp(const StampRecord &stamp, engine::LineStampParams &params);

} // namespace app
