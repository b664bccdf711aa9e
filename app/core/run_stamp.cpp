/*
 * Turns profile records into the stamps that a run draws. The RunStamp constructor picks a builder
 * by the record's type, and the three builders share the helpers for placement and opacity, while
 * text and picture stamps also take a link. Odd values in a record are clamped or fall back to a
 * default instead of raising an error, and an unknown type leaves the stamp empty.
 */
#include "app/core/run_stamp.h"

#include "platform/ini_file.h"
#include "platform/text_encoding.h"

#include <algorithm>
#include <climits>

namespace app {

namespace {

// Stamp texts and font names stay UTF-8 all the way to the page.
std::string Utf8Text(const std::string &utf8) { return std::string(platform::Utf8Prefix(utf8, platform::kIniLongText)); }

// Link targets are written as the bytes of Windows-1252, as they always were.
std::string LinkText(const std::string &utf8)
{
    // The cut comes before the conversion, so the limit applies to the UTF-8 text and not to the
    // converted bytes.
    return platform::Windows1252FromUtf8(platform::Utf8Prefix(utf8, platform::kIniLongText));
}

// Callers compute in long long first: 2147483647 plus 1 does not overflow there and is then held
// at 2147483647.
int Saturated(long long value) { return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX)); }

// The custom picture sizes are handed over one larger than typed.
int PlusOne(int value) { return Saturated(static_cast<long long>(value) + 1); }

stamps::Placement PlacementOf(const StampRecord &record)
{
    // The values are matched by position, so their order must follow the members of Placement.
    return {AnchorOf(record.spos), SignedTextNumber(record.soffx), SignedTextNumber(record.soffy),
            TextNumber(record.srotate), record.soverlay != 0 ? stamps::Layer::Underlay : stamps::Layer::Overlay};
}

stamps::Link LinkOf(const StampRecord &record)
{
    stamps::Link link;
    // Any value outside 1 to 4 returns the link untouched, without reading its target or page.
    switch (record.sact) {
    case 1:
        link.action = stamps::LinkAction::WebLink;
        break;
    case 2:
        link.action = stamps::LinkAction::GoToPage;
        break;
    case 3:
        link.action = stamps::LinkAction::LaunchFile;
        break;
    case 4:
        link.action = stamps::LinkAction::GoToFilePage;
        break;
    default:
        return link;
    }
    // Target and page are filled in for all four actions, whichever of them the action uses.
    link.target = LinkText(record.slink);
    link.page = TextNumber(record.stopage);
    return link;
}

int OpacityOf(const StampRecord &record) { return std::clamp(record.sopacity, 0, stamps::kOpaque); }

stamps::TextStamp TextStampOf(const StampRecord &record)
{
    stamps::TextStamp stamp;
    stamp.text = Utf8Text(record.stext);
    // A nonzero sfont selects syfont, zero selects safont.
    stamp.font = Utf8Text(record.sfont != 0 ? record.syfont : record.safont);
    stamp.fontSize = TextNumber(record.sfsize);
    stamp.color = stamps::Color::FromBgr(record.sfcolor);
    stamp.outline = record.soutline != 0;
    // Every value other than 1 and 2 means left.
    stamp.alignment = record.salign == 1   ? stamps::Alignment::Center
                      : record.salign == 2 ? stamps::Alignment::Right
                                           : stamps::Alignment::Left;
    stamp.wordWrap = true; // long lines break at a space before the page's edge
    stamp.embedFont = record.sembed != 0;
    stamp.placement = PlacementOf(record);
    stamp.link = LinkOf(record);
    stamp.opacity = OpacityOf(record);
    return stamp;
}

stamps::PictureStamp PictureStampOf(const StampRecord &record)
{
    stamps::PictureStamp stamp;
    // A typed width of 99 becomes 100 here. Without a custom size both fields keep their defaults,
    // and the picture's own pixel size counts.
    if (record.sicus == 1) {
        stamp.width = PlusOne(TextNumber(record.simgw));
        stamp.height = PlusOne(TextNumber(record.simgh));
    }
    stamp.placement = PlacementOf(record);
    stamp.link = LinkOf(record);
    stamp.opacity = OpacityOf(record);
    return stamp;
}

stamps::LineStamp LineStampOf(const StampRecord &record)
{
    stamps::LineStamp stamp;
    stamp.color = stamps::Color::FromBgr(record.slcolor);
    stamp.width = TextNumber(record.slw);
    // With slwoh 1 and slzoom "50" the line runs along the page height at 50 percent.
    stamp.along = record.slwoh == 1 ? stamps::LineAlong::PageHeight : stamps::LineAlong::PageWidth;
    // Measured against neither (any other slwoh): the whole width.
    stamp.percent = record.slwoh == 0 || record.slwoh == 1 ? TextNumber(record.slzoom) : 0;
    stamp.placement = PlacementOf(record);
    stamp.opacity = OpacityOf(record);
    return stamp;
}

} // namespace

std::vector<RunStamp> RunStamps(const std::vector<StampRecord> &records)
{
    // Each record goes through RunStamp's implicit constructor; making that explicit would break
    // this line.
    return std::vector<RunStamp>(records.begin(), records.end());
}

void SetOpacity(RunStamp &stamp, int percent)
{
    // Works for any kind of stamp because each has an opacity member; an empty stamp is left
    // alone.
    if (stamp.stamp)
        std::visit([&](auto &s) { s.opacity = std::clamp(percent, 0, stamps::kOpaque); }, *stamp.stamp);
}

stamps::Anchor AnchorOf(int spos)
{
    // Checked before the cast, so 8 gives BottomRight while 9 and -1 give TopLeft. BottomRight
    // must stay the last anchor.
    if (spos < 0 || spos > static_cast<int>(stamps::Anchor::BottomRight))
        return stamps::Anchor::TopLeft;
    return static_cast<stamps::Anchor>(spos);
}

RunStamp::RunStamp(const StampRecord &record) : name(record.sname), fontSizeText(record.sfsize)
{
    switch (record.stype) {
    case kTextStamp:
        stamp = TextStampOf(record);
        break;
    case kImageStamp:
        stamp = PictureStampOf(record);
        // For a picture stamp stext names the picture, and it is taken whole, without the cut made
        // for drawn text.
        picture = record.stext;
        pictureOptions.keepTransparency = record.skeepalpha != 0;
        // Zero or a negative page becomes page 1.
        pictureOptions.page = std::max(record.spage, 1);
        customSize = record.sicus == 1;
        break;
    case kLineStamp:
        stamp = LineStampOf(record);
        break;
    default:
        break;
    }
}

} // namespace app
