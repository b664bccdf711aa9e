// The stamp parameter records of the integer interface, which callers fill and hand to a
// StampJob. Strings are UTF-8 text (file paths: the file system's bytes); the job turns each
// record into a stamp of its own at once.
#pragma once

#include <cstdint>

namespace engine {

// Position codes; a value of 0 or more is a distance from the left or top edge instead.
enum PositionCode : int {
    kTopLeft = -1,
    kTopCenter = -2,
    kTopRight = -3,
    kCenterRight = -4,
    kBottomRight = -5,
    kBottomCenter = -6,
    kBottomLeft = -7,
    kCenterLeft = -8,
    kCenter = -9,
};

// The opacity of a stamp drawn as it always was: fully opaque, no graphics state of its own.
inline constexpr std::int32_t kOpaque = 100;

enum Alignment : int {
    kAlignLeft = 16,
    kAlignCenter = 17,
    kAlignRight = 18,
};

enum LinkAction : int {
    kActionNone = 0,
    kActionWebLink = 1,
    kActionGoToPage = 2,
    kActionLaunchFile = 3,
    kActionGoToFilePage = 4,
};

struct TextStampParams {
    const char *fontName;
    const char *text;
    std::int32_t positionX;
    std::int32_t positionY;
    std::int32_t color;      // 0x00BBGGRR
    std::int32_t fontSize;
    std::int32_t outline;
    std::int32_t rotation;   // degrees, counterclockwise
    std::int32_t layer;      // 0 overlay, else underlay
    std::int32_t reserved1;
    std::int32_t wordWrap;
    std::int32_t boxWidth;
    std::int32_t boxHeight;
    std::int32_t reserved2;
    std::int32_t alignment;
    std::int32_t offsetX;
    std::int32_t offsetY;    // downward
    std::int32_t action;
    const char *link;
    std::int32_t targetPage;
    std::int32_t opacity;    // percent: 100 opaque (and anything outside 0..99), 0 invisible
    // 1: an installed font is embedded (a subset of its glyphs); 0: only when the text needs
    // characters its single-byte encoding lacks. Standard fonts are never embedded.
    std::int32_t embedFont;
};

// The font size a text stamp takes when its own is not a positive number.
inline constexpr std::int32_t kDefaultFontSize = 16;

struct ImageStampParams {
    std::int32_t sourceKind; // 0: `source` names a file; raw pixels are not taken
    const char *source;
    std::int32_t tiffPage;   // the page of a TIFF or PDF file, from 1
    std::int32_t positionX;
    std::int32_t positionY;
    std::int32_t width;
    std::int32_t height;
    std::int32_t components;
    std::int32_t offsetX;
    std::int32_t offsetY;
    std::int32_t rotation;
    std::int32_t layer;
    std::int32_t widthPercent;
    std::int32_t heightPercent;
    std::int32_t action;
    const char *link;
    std::int32_t targetPage;
    std::int32_t opacity;    // as in a text stamp
};

struct LineStampParams {
    std::int32_t reserved1;
    std::int32_t reserved2;
    std::int32_t positionX;
    std::int32_t positionY;
    std::int32_t reserved3;
    std::int32_t reserved4;
    std::int32_t color;
    std::int32_t lineWidth;
    std::int32_t offsetX;
    std::int32_t offsetY;
    std::int32_t rotation;
    std::int32_t layer;
    std::int32_t widthPercent;
    std::int32_t heightPercent;
    std::int32_t opacity;    // as in a text stamp
};

// Size and layout of pages that a job adds to a document.
struct PageSetup {
    std::int32_t sizeCode;
    std::int32_t width;
    std::int32_t height;
    std::int32_t rotation;
    std::int32_t marginLeft;
    std::int32_t marginTop;
    std::int32_t marginRight;
    std::int32_t marginBottom;
    std::int32_t reserved;
};

// The initialisers set exactly the documented defaults.
void InitTextStampParams(TextStampParams &params);
void InitImageStampParams(ImageStampParams &params);
void InitLineStampParams(LineStampParams &params);
void InitPageSetup(PageSetup &setup);

} // namespace engine
