/*
 * Turns the text of a stamp into measured lines and draws them as one block on the open page.
 * DrawTextStamp leads: it expands the fields, picks a font, has the text broken by LayoutText,
 * pads the lines with AlignLines and then places, colours and shows them. Layout and alignment
 * know the font only through a width function, so the same code runs on plain table widths or on
 * shaped text. Layout has to come before alignment, which needs the width of each line and that of
 * the whole block. Widths are whole points, cut and not rounded.
 */
#include "compose/text_stamp.h"

#include "compose/document_resources.h"
#include "compose/drawing.h"
#include "compose/drawing_runs.h"
#include "compose/dynamic_text.h"
#include "compose/placement.h"
#include "compose/text_shaper.h"
#include "fonts/font_objects.h"
#include "fonts/font_selection.h"
#include "writer/content_stream.h"
#include "writer/link_annotations.h"
#include "writer/page_canvas.h"
#include "writer/resources.h"
#include "writer/writer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace compose {

namespace {

// The most spaces put in front of a line. It also ends the search in AlignLines when spaces have
// no width in the font and no count would ever reach the gap.
constexpr int kMaxPadding = 2047;

int WidthOf(const writer::Writer *w, const fonts::FontTable &fonts, std::string_view text, int font, double size)
{
    return static_cast<int>(std::trunc(TextWidth(w, fonts, text, font, size)));
}

bool IsLineSpace(char c) { return c == ' '; }

} // namespace

// Divides each side of the page by the share of the direction that runs along it and takes the
// smaller result. On a 595 x 842 page, 0 degrees gives 595, 90 degrees gives 842, and 45 degrees
// gives 595 / 0.7071, cut to 841.
int LineRoom(int width, int height, int angle)
{
    const double radians = std::fmod(static_cast<double>(angle), 360.0) * 3.14159265358979323846 / 180.0;
    const double c = std::fabs(std::cos(radians));
    const double s = std::fabs(std::sin(radians));
    double room = 1e9;
    // At 90 degrees the cosine comes out as a tiny remainder and not as 0. The threshold leaves
    // out the side that the line runs parallel to, which sets no limit, and keeps the division
    // away from zero.
    if (c > 1e-9)
        room = std::min(room, width / c);
    if (s > 1e-9)
        room = std::min(room, height / s);
    return static_cast<int>(std::min(room, 1e9));
}

// Each turn of the loop takes one line off the front of the text and moves `i` past it. A line
// ends at a line feed, at the box or at the page's room, and the last two treat the text after the
// break differently.
TextLayout LayoutText(const WidthFunction &widthOf, double size, int boxWidth, int boxHeight, bool wordWrap,
                      int room, std::string_view text)
{
    TextLayout layout;
    // How many lines the box is high enough for, 0 meaning no such cap. A height of 50 at size 12
    // gives 4 lines; a height of 10 gives 0, raised to 1 so that something is shown. The test on
    // the size also keeps the divisor from being 0.
    const int lineCap = (boxHeight >= 1 && size >= 1) ? std::max(1, boxHeight / static_cast<int>(size)) : 0;
    auto capped = [&] {
        return static_cast<int>(layout.lines.size()) >= kMaxTextLines ||
               (lineCap > 0 && static_cast<int>(layout.lines.size()) >= lineCap);
    };
    auto addLine = [&](std::string line) {
        int width = widthOf(line);
        layout.maxWidth = std::max(layout.maxWidth, width);
        layout.lines.push_back({std::move(line), width});
    };

    // Each paragraph is measured whole first; only one that does not fit is searched for the
    // first unit that makes it too wide (widths grow with the text), so a long line costs a few
    // measurements, not one per character.
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t end = std::min(text.find('\n', i), text.size());
        // bounds[n] is the position after n units, and bounds[0] is the start, so there is one
        // entry more than there are units.
        std::vector<std::size_t> bounds{i}; // where each unit of the rest of the paragraph ends
        for (std::size_t p = i; p < end;) {
            // At least one byte is taken each time, so the loop ends whatever length is reported,
            // and no unit reaches past the line feed.
            p = std::min(end, p + std::max<std::size_t>(1, TextUnitLength(text, p)));
            bounds.push_back(p);
        }
        const std::size_t units = bounds.size() - 1;
        // The narrower of box and page decides. With a room of 595, a box of 200 gives 200, and no
        // box gives 593.
        const int limit = std::min(boxWidth >= 1 ? boxWidth : std::numeric_limits<int>::max(), room - 2);
        auto widthUpTo = [&](std::size_t count) { return widthOf(text.substr(i, bounds[count] - i)); };
        std::size_t over = 0; // the first count of units whose width is over the limit
        // A single unit is kept even when it is too wide. So `over` is at least 2 when it is set,
        // and the line cut below holds at least one unit, which keeps the outer loop moving.
        if (units > 1 && widthUpTo(units) > limit) {
            // `fits` is a count taken to fit and `over` one known not to; they close in until they
            // are neighbours. With 10 units of which the 7th is too much, the middles are 5, 7 and
            // 6, and `over` ends as 7.
            std::size_t fits = 1;
            over = units;
            while (over - fits > 1) {
                const std::size_t middle = fits + (over - fits) / 2;
                (widthUpTo(middle) > limit ? over : fits) = middle;
            }
        }
        // The rest of the paragraph goes out as one line. An empty paragraph between two line
        // feeds gives an empty line, but a line feed at the very end of the text adds none after
        // it.
        if (over == 0) {
            std::string line(text.substr(i, end - i));
            i = end;
            if (i < text.size()) {
                addLine(std::move(line));
                ++i; // past the line break
                if (capped())
                    return layout;
            } else if (!line.empty() && !capped()) {
                addLine(std::move(line));
            }
            continue;
        }
        // Tells which limit was passed. At the box no text is lost; at the page's edge the spaces
        // at the break are skipped, and the rest of an unbreakable word can be dropped.
        const bool overBox = boxWidth >= 1 && widthUpTo(over) > boxWidth;
        std::string line(text.substr(i, bounds[over - 1] - i)); // without the unit that did not fit
        i = bounds[over - 1];
        if (overBox) {
            std::size_t space = wordWrap ? line.rfind(' ') : std::string::npos;
            // A space at position 0 is no place to break: the line would be empty and `i` would
            // not move. Such a word is split between units instead. For "hello big wo" the space
            // at 9 is taken, `i` goes back by 3 and the line becomes "hello big".
            if (space != std::string::npos && space > 0) {
                // The next line starts at that space.
                i -= line.size() - space;
                line.resize(space);
            }
            addLine(std::move(line));
            if (capped())
                return layout;
            continue; // the unit that did not fit (or the space) starts the next line
        }
        if (wordWrap) {
            // The search from position 1 asks for a space behind the first character, so that the
            // shortened line is not empty.
            std::size_t space = line.find(' ', 1) == std::string::npos ? std::string::npos : line.rfind(' ');
            if (space != std::string::npos && space >= 1) {
                i -= line.size() - space;
                line.resize(space);
            } else {
                // No place to break: what fits stays, the rest of the word is dropped.
                while (i < text.size() && text[i] != ' ' && text[i] != '\n')
                    ++i;
            }
        }
        addLine(std::move(line));
        // Unlike after a break at the box, the next line here starts with a word and not with the
        // space before it.
        while (i < text.size() && IsLineSpace(text[i]))
            ++i;
        if (static_cast<int>(layout.lines.size()) >= kMaxTextLines)
            return layout;
    }
    return layout;
}

TextLayout LayoutText(const writer::Writer *w, const fonts::FontTable &fonts, int font, double size, int boxWidth,
                      int boxHeight, bool wordWrap, std::string_view text)
{
    const int pageWidth = writer::OpenPage(w).width;
    return LayoutText([&](std::string_view piece) { return WidthOf(w, fonts, piece, font, size); }, size, boxWidth,
                      boxHeight, wordWrap, pageWidth, text);
}

// Only the text of a line changes. Its width stays the one measured without padding, so a second
// call would pad the same lines again.
void AlignLines(const WidthFunction &widthOf, int blockWidth, stamps::Alignment alignment, TextLayout &layout)
{
    if (alignment == stamps::Alignment::Left)
        return;
    for (TextLine &line : layout.lines) {
        if (line.width >= blockWidth)
            continue;
        int gap = blockWidth - line.width;
        if (alignment == stamps::Alignment::Center)
            gap /= 2;
        // A gap of 1 point halves to 0 when centred.
        if (gap <= 0)
            continue;
        // The fewest spaces whose width reaches the gap, less one. Widths grow with the count:
        // doubling finds a count that reaches it, halving the step finds the fewest.
        auto reaches = [&](int count) { return widthOf(std::string(static_cast<std::size_t>(count), ' ')) >= gap; };
        // With a gap of 50 and spaces of 3 points, doubling stops at 32 with 16 known to be short;
        // the middles 24, 20, 18 and 17 all reach the gap, so 17 is the fewest and 16 spaces, 48
        // points, are put in.
        int fits = 0;
        int over = 1;
        while (over < kMaxPadding && !reaches(over)) {
            fits = over;
            over = std::min(2 * over, kMaxPadding);
        }
        int spaces = kMaxPadding;
        // The loop also ends at the largest count without having tested it, hence the second test.
        // If even that many spaces fall short, all of them are used.
        if (over < kMaxPadding || reaches(over)) {
            while (over - fits > 1) {
                const int middle = fits + (over - fits) / 2;
                (reaches(middle) ? over : fits) = middle;
            }
            spaces = over - 1;
        }
        if (spaces > 0)
            line.text.insert(0, static_cast<std::size_t>(spaces), ' ');
    }
}

void AlignLines(const writer::Writer *w, const fonts::FontTable &fonts, int font, double size, int blockWidth,
                stamps::Alignment alignment, TextLayout &layout)
{
    AlignLines([&](std::string_view piece) { return WidthOf(w, fonts, piece, font, size); }, blockWidth, alignment,
               layout);
}

void AddStampLink(writer::Writer *w, const stamps::Link &link, const std::array<double, 4> &rect)
{
    const std::string_view target = link.target;
    const int pages = writer::PageCount(w);
    // Keeps the page inside the document: page 12 of 5 becomes 5. The inner maximum keeps the
    // upper bound from falling below the lower one, which std::clamp does not allow, when there
    // are no pages.
    const int page = std::clamp(link.page, 1, std::max(pages, 1));
    switch (link.action) {
    case stamps::LinkAction::WebLink:
        if (!target.empty()) {
            writer::SetBorderStyle(w, "solid", 0);
            writer::AddWebLink(w, rect, target);
        }
        break;
    case stamps::LinkAction::GoToPage:
        writer::SetBorderStyle(w, "solid", 0);
        writer::AddPageLink(w, rect, page, "retain");
        break;
    case stamps::LinkAction::LaunchFile:
        if (!target.empty()) {
            std::string file(target);
            // File names in a PDF separate folders with slashes, so "docs\a.pdf" becomes
            // "docs/a.pdf".
            std::replace(file.begin(), file.end(), '\\', '/');
            writer::SetBorderStyle(w, "solid", 0);
            writer::AddLaunchLink(w, rect, file);
        }
        break;
    case stamps::LinkAction::GoToFilePage:
        if (!target.empty()) {
            writer::SetBorderStyle(w, "solid", 0);
            writer::AddRemoteLink(w, rect, target, page);
        }
        break;
    case stamps::LinkAction::None:
        break;
    }
}

namespace {

// The stamp's font: standard names from the catalogue; an installed face embedded when the
// stamp asks for it (else by its metrics, embedded later only if the text needs it).
int StampFont(writer::Writer *w, fonts::DocumentFonts &fonts, const stamps::TextStamp &stamp)
{
    const std::string_view name = stamp.font;
    if (stamp.embedFont && fonts::ClassifyFontName(name) == fonts::kNotStandard) {
        // A negative number means that no font came of it; the stamp then falls back on the
        // ordinary selection below.
        const int embedded = fonts::FindEmbeddedFont(w, fonts, name);
        if (embedded >= 0)
            return embedded;
    }
    return fonts::SelectTextFont(w, fonts, name);
}

} // namespace

// The reasons for skipping a stamp are all tested before SaveState, so a skipped stamp leaves no
// half-written drawing on the page.
bool DrawTextStamp(writer::Writer *w, DocumentResources &resources, const stamps::TextStamp &stamp,
                   stamps::StampFindings *findings)
{
    if (!writer::IsValid(w))
        return false;
    const std::string text = ExpandDynamicText(stamp.text, DynamicContextOf(w));
    const int font = StampFont(w, resources.fonts, stamp);
    if (font < 0)
        return false;
    // A size that is not a positive number would leave the text without a font operator.
    const int fontSize = stamp.fontSize > 0 ? stamp.fontSize : stamps::kDefaultFontSize;
    if (findings && stamp.fontSize <= 0)
        findings->defaultFontSize = true;
    const double size = fontSize;
    // An explicit 0 is taken as 1, so that the text keeps off the edge.
    auto [positionX, positionY] = PositionCodes(stamp.placement.position);
    positionX = positionX == 0 ? 1 : positionX;
    positionY = positionY == 0 ? 1 : positionY;

    // The same shaper measures the lines and later shapes them for drawing, so the breaks fit the
    // text that is shown.
    TextShaper shaper(w, resources.fonts, font, stamp.embedFont);
    const WidthFunction widthOf = [&](std::string_view piece) {
        return static_cast<int>(std::trunc(shaper.Width(piece, size)));
    };
    const PageBox page = PageBoxOf(w);
    // The page's own rotation is added, so an unturned stamp on a page rotated by 90 is drawn at
    // 90 degrees.
    const int angle = stamp.placement.rotation + page.rotation;
    TextLayout layout = LayoutText(widthOf, size, stamp.boxWidth, stamp.boxHeight, stamp.wordWrap,
                                   LineRoom(page.width, page.height, angle), text);
    const int blockWidth = stamp.boxWidth >= 1 ? stamp.boxWidth : layout.maxWidth;
    // Without a box height the lines decide: 3 lines at size 12 take (12 + 2) * 3 = 42 points.
    const int blockHeight = stamp.boxHeight >= 1 ? stamp.boxHeight
                                                 : (fontSize + 2) * static_cast<int>(layout.lines.size());
    AlignLines(widthOf, blockWidth, stamp.alignment, layout);

    // Placement works with the upright box around the turned block, not with the block itself.
    const BoxSize turned = angle != 0 ? RotatedBoxSize(blockWidth, blockHeight, angle) : BoxSize{blockWidth, blockHeight};
    const PlacedBox placed = PlaceBox(page, turned, positionX, positionY);
    const PageOffsets offsets = AdjustOffsets(page.rotation, stamp.placement.offsetX, stamp.placement.offsetY);

    const int opacity = resources.opacities.StateFor(w, stamp.opacity);
    // Noted before anything is drawn, so that the layer can be set from the stamp's first stream
    // on.
    const int firstStream = writer::CurrentStreamIndex(w);
    SaveState(w);
    UseOpacity(w, resources.opacities, opacity);
    SetFont(w, resources.fonts.table, font, size);
    const auto component = [](std::uint8_t value) { return static_cast<float>(value) / 255.0f; };
    // Both colours are set because outlined text is stroked and ordinary text is filled.
    SetColor(w, ColorTarget::Both, component(stamp.color.red), component(stamp.color.green),
             component(stamp.color.blue));
    if (stamp.outline)
        SetTextRendering(w, 1);

    std::array<double, 4> rect{};
    if (angle == 0) {
        const double x = page.llx + placed.x + offsets.dx;
        // PDF counts y upwards, so the baseline is reckoned down from the page's top edge. With
        // the bottom at 0, a height of 842, size 12, placed.y 10 and no offset it is 842 - 12 - 10
        // + 2 = 822, and the link reaches up to 834.
        const double y = page.lly + page.height + offsets.dy - fontSize - placed.y + 2;
        SetTextPosition(w, x, y);
        rect = {x, y + fontSize - blockHeight, x + blockWidth, y + fontSize};
    } else {
        EnterStampFrame(w, placed, offsets, angle);
        // The text starts at the upper left of a block centred on the frame's origin: a block of
        // 100 x 42 at size 12 starts at -50, 9. The link covers the upright box around the turned
        // block, centred on the same point.
        SetTextPosition(w, -(blockWidth / 2), blockHeight / 2 - fontSize);
        const PagePoint origin = FrameOrigin(page, placed, offsets);
        rect = {static_cast<double>(origin.x - turned.width / 2), static_cast<double>(origin.y - turned.height / 2),
                static_cast<double>(origin.x + turned.width / 2), static_cast<double>(origin.y + turned.height / 2)};
    }
    AddStampLink(w, stamp.link, rect);

    for (const TextLine &line : layout.lines) {
        ShowShapedLine(w, resources.fonts.table, shaper.Shape(line.text), line.text, size);
        ContinueText(w, "");
    }
    if (stamp.outline)
        SetTextRendering(w, 0);
    RestoreState(w);

    writer::NextContentStream(w);
    writer::SetStreamLayer(w, firstStream, stamp.placement.layer == stamps::Layer::Underlay);
    // Read only after the lines have been shaped, so that what was left out of them is counted.
    if (findings)
        findings->leftOutCharacters = shaper.LeftOut();
    return true;
}

} // namespace compose
