#include "app/core/stamp_filling.h"

#include "platform/ini_file.h"
#include "platform/text_encoding.h"

#include <algorithm>
#include <array>
#include <climits>

namespace app {

namespace {

// Engine text from a profile text: at most the profile's visible length, in Windows-1252.
std::string EngineText(const std::string &utf8)
{
    return platform::Windows1252FromUtf8(platform::Utf8Prefix(utf8, platform::kIniLongText));
}

// Stamp text and font names stay UTF-8 all the way to the page.
std::string EngineUtf8(const std::string &utf8) { return std::string(platform::Utf8Prefix(utf8, platform::kIniLongText)); }

int Saturated(long long value) { return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX)); }

// The custom picture sizes are handed over one larger than typed.
int PlusOne(int value) { return Saturated(static_cast<long long>(value) + 1); }

} // namespace

int PositionCode(int spos)
{
    // The engine numbers the border clockwise from the top-left corner and gives the center -9.
    static constexpr std::array<int, 9> kCodes = {
        engine::kTopLeft,    engine::kTopCenter, engine::kTopRight,
        engine::kCenterLeft, engine::kCenter,    engine::kCenterRight,
        engine::kBottomLeft, engine::kBottomCenter, engine::kBottomRight,
    };
    if (spos < 0 || spos >= static_cast<int>(kCodes.size()))
        return engine::kTopLeft;
    return kCodes[static_cast<std::size_t>(spos)];
}

int StampOpacity(const StampRecord &stamp) { return std::clamp(stamp.sopacity, 0, engine::kOpaque); }

void FillTextStamp(const StampRecord &stamp, TextStampTexts &texts, engine::TextStampParams &params)
{
    texts.fontName = EngineUtf8(stamp.sfont != 0 ? stamp.syfont : stamp.safont);
    texts.text = EngineUtf8(stamp.stext);
    texts.link = EngineText(stamp.slink);
    const int code = PositionCode(stamp.spos);

    params.fontName = texts.fontName.c_str();
    params.text = texts.text.c_str();
    params.positionX = code;
    params.positionY = code;
    params.color = stamp.sfcolor;
    params.fontSize = TextNumber(stamp.sfsize);
    params.embedFont = stamp.sembed;
    params.outline = stamp.soutline;
    params.rotation = TextNumber(stamp.srotate);
    params.layer = stamp.soverlay;
    params.boxWidth = 0;
    params.boxHeight = 0;
    params.reserved2 = -1;
    params.alignment = Saturated(static_cast<long long>(engine::kAlignLeft) + stamp.salign);
    params.offsetX = SignedTextNumber(stamp.soffx);
    params.offsetY = SignedTextNumber(stamp.soffy);
    params.action = stamp.sact;
    params.link = texts.link.c_str();
    params.targetPage = TextNumber(stamp.stopage);
    params.opacity = StampOpacity(stamp);
}

void FillImageStamp(const StampRecord &stamp, const std::string &convertedPicture, ImageSize picture,
                    ImageStampTexts &texts, engine::ImageStampParams &params)
{
    texts.source = convertedPicture;
    texts.link = EngineText(stamp.slink);
    const int code = PositionCode(stamp.spos);

    params.source = texts.source.c_str();
    params.positionX = code;
    params.positionY = code;
    if (stamp.sicus == 1) {
        params.width = PlusOne(TextNumber(stamp.simgw));
        params.height = PlusOne(TextNumber(stamp.simgh));
    } else {
        params.width = picture.width;
        params.height = picture.height;
    }
    params.offsetX = SignedTextNumber(stamp.soffx);
    params.offsetY = SignedTextNumber(stamp.soffy);
    params.rotation = TextNumber(stamp.srotate);
    params.layer = stamp.soverlay;
    params.action = stamp.sact;
    params.link = texts.link.c_str();
    params.targetPage = TextNumber(stamp.stopage);
    params.opacity = StampOpacity(stamp);
}

void FillLineStamp(const StampRecord &stamp, engine::LineStampParams &params)
{
    const int code = PositionCode(stamp.spos);
    params.positionX = code;
    params.positionY = code;
    params.reserved3 = code;
    params.reserved4 = code;
    params.color = stamp.slcolor;
    params.lineWidth = TextNumber(stamp.slw);
    params.offsetX = SignedTextNumber(stamp.soffx);
    params.offsetY = SignedTextNumber(stamp.soffy);
    params.rotation = TextNumber(stamp.srotate);
    params.layer = stamp.soverlay;
    const int percent = TextNumber(stamp.slzoom);
    params.widthPercent = stamp.slwoh == 0 ? percent : 0;
    params.heightPercent = stamp.slwoh == 1 ? percent : 0;
    params.opacity = StampOpacity(stamp);
}

} // namespace app
