// A batch run's stamps of every kind: a text with live fields, a picture and a line, each once
// above and once below the page content, and what they leave on a page.
#pragma once

#include "app/core/profile.h"
#include "tests/support/test_files.h"

#include <filesystem>
#include <string>
#include <vector>

namespace all_kinds_stamps {

// Kept one word, so that any text extraction keeps them together.
inline constexpr const char *kOverlayText = "OVERMARK-\\p-of-\\c";
inline constexpr const char *kUnderlayText = "UNDERMARK-\\p-of-\\c";

// What the text stamps read on page `page` of `count`.
inline std::string OverlayText(int page, int count)
{
    return "OVERMARK-" + std::to_string(page) + "-of-" + std::to_string(count);
}
inline std::string UnderlayText(int page, int count)
{
    return "UNDERMARK-" + std::to_string(page) + "-of-" + std::to_string(count);
}

// The picture's size in pixels: unusual, so that the stamp's image stands out among a page's own.
inline constexpr int kPictureWidth = 37;
inline constexpr int kPictureHeight = 23;

// Writes the picture (a PNG of one green, with no red in it: the lines are red) with convert.
inline bool MakePicture(const std::filesystem::path &file)
{
    const std::string size = std::to_string(kPictureWidth) + "x" + std::to_string(kPictureHeight);
    return testing_support::RunProgram({"/usr/bin/convert", "-size", size, "xc:#00A040", "PNG24:" + file.string()})
               .exitCode == 0;
}

inline app::StampRecord Text(const char *text, std::int32_t position, std::int32_t layer)
{
    app::StampRecord stamp = app::DefaultStamp(app::StampDefaults::BatchRun);
    stamp.scheck = 1;
    stamp.stype = app::kTextStamp;
    stamp.stext = text;
    stamp.safont = "Helvetica";
    stamp.sfsize = "9";
    stamp.sfcolor = 0xFF0000; // blue
    stamp.spos = position;
    stamp.soverlay = layer;
    return stamp;
}

inline app::StampRecord Picture(const std::filesystem::path &picture, std::int32_t position, std::int32_t layer)
{
    app::StampRecord stamp = app::DefaultStamp(app::StampDefaults::ImageEditor);
    stamp.scheck = 1;
    stamp.stext = picture.string();
    stamp.spos = position;
    stamp.soverlay = layer;
    return stamp;
}

// A red line of the page's full width.
inline app::StampRecord Line(std::int32_t position, std::int32_t layer)
{
    app::StampRecord stamp = app::DefaultStamp(app::StampDefaults::LineEditor);
    stamp.scheck = 1;
    stamp.slcolor = 0x0000FF;
    stamp.slw = "4";
    stamp.slzoom = "100";
    stamp.slwoh = 0;
    stamp.spos = position;
    stamp.soverlay = layer;
    return stamp;
}

// Positions 0..8 run from the top left to the bottom right.
inline constexpr std::int32_t kTopLeft = 0, kTopCenter = 1, kTopRight = 2, kCenter = 4, kBottomLeft = 6,
                              kBottomCenter = 7;

// The six stamps: each kind as overlay (layer 0) and as underlay (layer 1). The overlay line
// lies along the bottom edge.
inline std::vector<app::StampRecord> SixStamps(const std::filesystem::path &picture)
{
    return {
        Text(kUnderlayText, kTopRight, 1), Picture(picture, kBottomLeft, 1), Line(kTopCenter, 1),
        Text(kOverlayText, kTopLeft, 0),   Picture(picture, kCenter, 0),     Line(kBottomCenter, 0),
    };
}

} // namespace all_kinds_stamps
