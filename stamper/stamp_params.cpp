/*
 * Fills the parameter records with their starting values, so that a caller need set only what
 * differs.
 */
#include "stamper/stamp_params.h"

namespace engine {

void InitTextStampParams(TextStampParams &p)
{
    p = TextStampParams{};
    p.fontName = "Courier";
    p.text = nullptr;
    p.positionX = 64;
    p.positionY = 64;
    // Red: in the 0x00BBGGRR layout 255 is 0x0000FF, the lowest byte alone.
    p.color = 255;
    p.fontSize = kDefaultFontSize;
    p.outline = 0;
    p.rotation = 0;
    p.layer = 0;
    p.reserved1 = 1;
    p.wordWrap = 1;
    p.boxWidth = -1;
    p.boxHeight = -1;
    p.reserved2 = -1;
    p.alignment = 0;
    p.offsetX = 0;
    p.offsetY = 0;
    p.action = kActionNone;
    p.link = nullptr;
    p.targetPage = 0;
    p.opacity = kOpaque;
    p.embedFont = 0;
}

void InitImageStampParams(ImageStampParams &p)
{
    // Clears the fields not set below, so the position is distance 0 from the left and top edges
    // and the layer overlay.
    p = ImageStampParams{};
    p.sourceKind = 0;
    p.source = nullptr;
    p.tiffPage = 1;
    p.opacity = kOpaque;
}

void InitLineStampParams(LineStampParams &p)
{
    p = LineStampParams{};
    p.lineWidth = 1;
    p.opacity = kOpaque;
}

void InitPageSetup(PageSetup &s)
{
    s.sizeCode = 1;
    s.width = 594;
    s.height = 792;
    s.rotation = 0;
    s.marginLeft = s.marginTop = s.marginRight = s.marginBottom = 64;
    s.reserved = 4;
}

} // namespace engine
