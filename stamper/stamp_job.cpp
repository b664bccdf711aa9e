/*
 * Turns flat parameter records, with numeric codes and C strings, into the typed stamps of a job,
 * and keeps the page setup. The Add methods return 0 for a record they refuse; otherwise they
 * convert it, append it to job_ and return 1. The converters share PlacementOf, LinkOf and
 * OpacityOf, so a code means the same for each kind of stamp that has it. PageWidth and PageHeight
 * both read and write setup_, where a size code takes precedence over plain dimensions until one
 * of them is set.
 */
#include "stamper/stamp_job.h"

#include <algorithm>
#include <array>

namespace engine {

namespace {

struct SizeOfCode {
    int width, height;
};

// Indexed by code minus 1, so the order is part of the meaning: code 9 is {612, 792}. Adding a row
// also needs the limit in PageSizeForCode raised.
constexpr SizeOfCode kPageSizes[] = {
    {594, 792},  {2380, 3368}, {1684, 2380}, {1190, 1684}, {842, 1190}, {421, 595},
    {297, 421},  {501, 709},   {612, 792},   {612, 1008},  {1224, 792}, {792, 1224},
};

std::string Text(const char *text) { return text ? std::string(text) : std::string(); }

// Codes -1..-9 number the border clockwise from the top left corner and give the centre -9.
stamps::Anchor AnchorOf(int code)
{
    static constexpr std::array<stamps::Anchor, 9> kAnchors = {
        stamps::Anchor::TopLeft,     stamps::Anchor::TopCenter,    stamps::Anchor::TopRight,
        stamps::Anchor::CenterRight, stamps::Anchor::BottomRight,  stamps::Anchor::BottomCenter,
        stamps::Anchor::BottomLeft,  stamps::Anchor::CenterLeft,   stamps::Anchor::Center,
    };
    // Needs a code from -1 to -9, or the index leaves the array; PositionOf checks with IsCode
    // first. -4 gives index 3, CenterRight.
    return kAnchors[static_cast<std::size_t>(-code - 1)];
}

bool IsCode(int value) { return value <= kTopLeft && value >= kCenter; }

// The same code in both directions anchors the stamp; otherwise the values are distances (a code
// beside a distance counts as 0, which keeps the stamp at that edge).
stamps::Position PositionOf(int x, int y)
{
    if (x == y && IsCode(x))
        return AnchorOf(x);
    // Two different codes also end here: -3 with -5 gives {0, 0}, and -3 with 40 gives {0, 40}.
    return stamps::Distance{std::max(x, 0), std::max(y, 0)};
}

stamps::Placement PlacementOf(int x, int y, int offsetX, int offsetY, int rotation, int layer)
{
    return {PositionOf(x, y), offsetX, offsetY, rotation, layer != 0 ? stamps::Layer::Underlay : stamps::Layer::Overlay};
}

stamps::Link LinkOf(int action, const char *link, int targetPage)
{
    stamps::Link result;
    switch (action) {
    case kActionWebLink:
        result.action = stamps::LinkAction::WebLink;
        break;
    case kActionGoToPage:
        result.action = stamps::LinkAction::GoToPage;
        break;
    case kActionLaunchFile:
        result.action = stamps::LinkAction::LaunchFile;
        break;
    case kActionGoToFilePage:
        result.action = stamps::LinkAction::GoToFilePage;
        break;
    default:
        // An unknown action leaves target and page at their defaults, even when the record carries
        // a link.
        return result;
    }
    result.target = Text(link);
    result.page = targetPage;
    return result;
}

// 100 (and anything outside 0..99) is opaque.
int OpacityOf(int opacity) { return opacity >= 0 && opacity < stamps::kOpaque ? opacity : stamps::kOpaque; }

} // namespace

bool PageSizeForCode(int code, int *width, int *height)
{
    // On false the outputs are left untouched; either pointer may be null when only one dimension
    // is wanted.
    if (code < 1 || code > 12)
        return false;
    if (width)
        *width = kPageSizes[code - 1].width;
    if (height)
        *height = kPageSizes[code - 1].height;
    return true;
}

stamps::TextStamp TextStampFrom(const TextStampParams &p)
{
    stamps::TextStamp stamp;
    stamp.text = Text(p.text);
    stamp.font = Text(p.fontName);
    stamp.fontSize = p.fontSize;
    stamp.color = stamps::Color::FromBgr(p.color);
    stamp.outline = p.outline != 0;
    stamp.alignment = p.alignment == kAlignCenter  ? stamps::Alignment::Center
                      : p.alignment == kAlignRight ? stamps::Alignment::Right
                                                   : stamps::Alignment::Left;
    stamp.boxWidth = p.boxWidth;
    stamp.boxHeight = p.boxHeight;
    stamp.wordWrap = p.wordWrap != 0;
    stamp.embedFont = p.embedFont != 0;
    stamp.placement = PlacementOf(p.positionX, p.positionY, p.offsetX, p.offsetY, p.rotation, p.layer);
    stamp.link = LinkOf(p.action, p.link, p.targetPage);
    stamp.opacity = OpacityOf(p.opacity);
    return stamp;
}

stamps::PictureStamp PictureStampFrom(const ImageStampParams &p)
{
    stamps::PictureStamp stamp;
    stamp.file = Text(p.source);
    stamp.page = p.tiffPage;
    stamp.width = p.width;
    stamp.height = p.height;
    stamp.widthPercent = p.widthPercent;
    stamp.heightPercent = p.heightPercent;
    stamp.placement = PlacementOf(p.positionX, p.positionY, p.offsetX, p.offsetY, p.rotation, p.layer);
    stamp.link = LinkOf(p.action, p.link, p.targetPage);
    stamp.opacity = OpacityOf(p.opacity);
    return stamp;
}

stamps::LineStamp LineStampFrom(const LineStampParams &p)
{
    stamps::LineStamp stamp;
    stamp.color = stamps::Color::FromBgr(p.color);
    stamp.width = p.lineWidth;
    // A height percentage wins over a width percentage; neither: the whole width.
    if (p.heightPercent > 0) {
        // With heightPercent 25 and widthPercent 50 the stamp gets PageHeight and 25, and the
        // width value is ignored.
        stamp.along = stamps::LineAlong::PageHeight;
        stamp.percent = p.heightPercent;
    } else {
        stamp.along = stamps::LineAlong::PageWidth;
        stamp.percent = std::max(p.widthPercent, 0);
    }
    stamp.placement = PlacementOf(p.positionX, p.positionY, p.offsetX, p.offsetY, p.rotation, p.layer);
    stamp.opacity = OpacityOf(p.opacity);
    return stamp;
}

StampJob::StampJob()
{
    InitPageSetup(setup_);
}

StampJob::StampJob(const PageSetup &setup) : setup_(setup) {}

int StampJob::AddTextStamp(const TextStampParams &params)
{
    // Nothing could be drawn for a record without its text or font.
    if (!params.text || !params.fontName)
        return 0;
    // Only null is refused above; an empty text or font name is still added.
    job_.stamps.emplace_back(TextStampFrom(params));
    return 1;
}

int StampJob::AddImageStamp(const ImageStampParams &params)
{
    // Unlike for a text stamp, an empty source is refused too, as is any sourceKind other than 0.
    if (params.sourceKind != 0 || !params.source || !*params.source)
        return 0;
    job_.stamps.emplace_back(PictureStampFrom(params));
    return 1;
}

int StampJob::AddLineStamp(const LineStampParams &params)
{
    job_.stamps.emplace_back(LineStampFrom(params));
    return 1;
}

int StampJob::PageWidth(int width)
{
    int tableWidth = 0, tableHeight = 0;
    bool coded = PageSizeForCode(setup_.sizeCode, &tableWidth, &tableHeight);
    // Below 1 the call only asks: the size from the code table wins over the stored width.
    if (width < 1)
        return coded ? tableWidth : setup_.width;
    // Clearing sizeCode would lose the table's height, so it is saved first. With code 9 and no
    // stored height, PageWidth(500) stores height 792 and width 500, and PageHeight(0) then
    // returns 792.
    if (coded && setup_.height < 1)
        setup_.height = tableHeight;
    setup_.sizeCode = 0;
    setup_.width = width;
    return width;
}

int StampJob::PageHeight(int height)
{
    int tableWidth = 0, tableHeight = 0;
    bool coded = PageSizeForCode(setup_.sizeCode, &tableWidth, &tableHeight);
    if (height < 1)
        return coded ? tableHeight : setup_.height;
    // Mirror of PageWidth: the table's width is kept before the code is cleared, unless a width is
    // already stored.
    if (coded && setup_.width < 1)
        setup_.width = tableWidth;
    setup_.sizeCode = 0;
    setup_.height = height;
    return height;
}

stamps::StampFindings StampJob::Findings(std::size_t index) const
{
    // An index past the findings held gives a default value instead of an error.
    return index < findings_.size() ? findings_[index] : stamps::StampFindings{};
}

} // namespace engine
