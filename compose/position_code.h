// The nine anchor positions of a stamp, as the stamp records carry them.
#pragma once

namespace compose {

// A value of 0 or more is an explicit distance from the left or top edge instead.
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

} // namespace compose
