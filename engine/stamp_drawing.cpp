/*
 * Passes a stamp to the compose function for its type and hands back that function's result.
 */
#include "engine/stamp_drawing.h"

#include "compose/image_stamp.h"
#include "compose/line_stamp.h"
#include "compose/text_stamp.h"

#include <type_traits>

namespace engine {

bool DrawStamp(writer::Writer *writer, compose::DocumentResources &resources, const stamps::Stamp &stamp,
               stamps::StampFindings &findings)
{
    return std::visit(
        [&](const auto &s) {
            using Kind = std::decay_t<decltype(s)>;
            // Chosen at compile time for each alternative; whatever is neither text nor picture
            // goes to DrawLineStamp. Text stamps alone are given the findings to fill.
            if constexpr (std::is_same_v<Kind, stamps::TextStamp>)
                return compose::DrawTextStamp(writer, resources, s, &findings);
            else if constexpr (std::is_same_v<Kind, stamps::PictureStamp>)
                return compose::DrawImageStamp(writer, resources, s);
            else
                return compose::DrawLineStamp(writer, resources, s);
        },
        stamp);
}

} // namespace engine
