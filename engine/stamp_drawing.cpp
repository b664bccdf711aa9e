#include "engine/stamp_drawing.h"

#include "compose/image_stamp.h"
#include "compose/line_stamp.h"
#include "compose/text_stamp.h"
#include "writer/writer.h"

namespace engine {

bool DrawStamp(writer::Writer *writer, compose::DocumentResources &resources, const StampJob &job, std::size_t index)
{
    if (!writer::IsValid(writer) || index >= job.stamps().size())
        return false;
    const StampEntry &stamp = job.stamps()[index];
    switch (stamp.kind) {
    case StampKind::Text: {
        if (!stamp.text)
            return false;
        compose::TextStampNotes notes;
        const bool drawn = compose::DrawTextStamp(writer, resources, stamp.text->params, &notes) == 1;
        if (!notes.leftOut.empty() || notes.defaultSize)
            job.AddFindings(index, notes.leftOut, notes.defaultSize);
        return drawn;
    }
    case StampKind::Image:
        return stamp.image && compose::DrawImageStamp(writer, resources, stamp.image->params) == 1;
    case StampKind::Line:
        return stamp.line && compose::DrawLineStamp(writer, resources, stamp.line->params) == 1;
    }
    return false;
}

} // namespace engine
