// What a stamp is, as every part of the program holds it: the profile parses its texts into these
// values once, the command line builds them from its options, and compose draws them. Plain values
// with enums; texts are UTF-8, file names the file system's bytes.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace stamps {

// The nine places a stamp can be anchored at, each keeping a point off the edges it touches.
enum class Anchor {
    TopLeft,
    TopCenter,
    TopRight,
    CenterLeft,
    Center,
    CenterRight,
    BottomLeft,
    BottomCenter,
    BottomRight,
};

// An explicit place instead: the stamp's top left corner this far from the page's left and top
// edges, in points.
struct Distance {
    int x = 0;
    int y = 0;
    friend bool operator==(const Distance &, const Distance &) = default;
};

using Position = std::variant<Anchor, Distance>;

enum class Layer { Overlay, Underlay };

// Where a stamp goes and how it is turned; the offsets move it right and down (points).
struct Placement {
    Position position = Anchor::TopLeft;
    int offsetX = 0;
    int offsetY = 0;
    int rotation = 0; // degrees, counterclockwise
    Layer layer = Layer::Overlay;
    friend bool operator==(const Placement &, const Placement &) = default;
};

struct Color {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    friend bool operator==(const Color &, const Color &) = default;

    // From the 0x00BBGGRR value the profile and the records keep.
    static Color FromBgr(std::int32_t value)
    {
        return {static_cast<std::uint8_t>(value & 0xFF), static_cast<std::uint8_t>((value >> 8) & 0xFF),
                static_cast<std::uint8_t>((value >> 16) & 0xFF)};
    }
};

// What clicking a text or picture stamp does.
enum class LinkAction { None, WebLink, GoToPage, LaunchFile, GoToFilePage };

struct Link {
    LinkAction action = LinkAction::None;
    std::string target; // the address or file; unused for GoToPage
    int page = 1;       // for GoToPage and GoToFilePage
    friend bool operator==(const Link &, const Link &) = default;
};

// Fully opaque: drawn without a graphics state of its own.
inline constexpr int kOpaque = 100;

enum class Alignment { Left, Center, Right };

// The font size a text stamp takes when its own is not a positive number.
inline constexpr int kDefaultFontSize = 16;

struct TextStamp {
    std::string text;          // with its live fields ("\p", "\c", "\d", "\N[...]", ...)
    std::string font = "Helvetica";
    int fontSize = kDefaultFontSize; // points; not positive: kDefaultFontSize, and the stamp says so
    Color color;
    bool outline = false;
    Alignment alignment = Alignment::Left;
    // A box for the text (0: sized from the text); wrapping breaks at spaces inside it.
    int boxWidth = 0;
    int boxHeight = 0;
    bool wordWrap = false;
    // An installed font is embedded (a subset of its glyphs); otherwise only when the text
    // needs characters its single-byte encoding lacks. Standard fonts are never embedded.
    bool embedFont = true;
    Placement placement;
    Link link;
    int opacity = kOpaque;     // percent, 0 invisible
    friend bool operator==(const TextStamp &, const TextStamp &) = default;
};

struct PictureStamp {
    std::string file;          // a JPEG, PNG, GIF or TIFF picture, or a PDF file
    int page = 1;              // the page of a TIFF or PDF file
    // The drawn size in points; 0 takes the picture's own size (pixels as points).
    int width = 0;
    int height = 0;
    // Percentages of that size, in a direction whose size is not given (0: none).
    int widthPercent = 0;
    int heightPercent = 0;
    Placement placement;
    Link link;
    int opacity = kOpaque;
    friend bool operator==(const PictureStamp &, const PictureStamp &) = default;
};

// What a line's length is a percentage of.
enum class LineAlong { PageWidth, PageHeight };

struct LineStamp {
    Color color;
    int width = 1;             // points
    LineAlong along = LineAlong::PageWidth;
    int percent = 0;           // of the displayed page's width or height; 0: the whole width
    Placement placement;
    int opacity = kOpaque;
    friend bool operator==(const LineStamp &, const LineStamp &) = default;
};

using Stamp = std::variant<TextStamp, PictureStamp, LineStamp>;

// The stamps drawn on every selected page, in order (later ones on top).
struct Job {
    std::vector<Stamp> stamps;
};

// What drawing a stamp could not do as asked, gathered over every page it was drawn on.
struct StampFindings {
    std::string leftOutCharacters; // characters no installed font has (UTF-8, each once)
    bool defaultFontSize = false;  // its font size was not a positive number
    bool skipped = false;          // it could not be drawn at all (its font or picture failed)
    bool underlayOnSigned = false; // left out: an underlay cannot go under a signed document's content

    // Adds what one page found: each character once.
    void Add(const StampFindings &page);
};

} // namespace stamps
