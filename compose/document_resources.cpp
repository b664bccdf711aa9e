/*
 * Writes an opacity value as an object when it is first asked for and answers its index in a
 * table, from which the object id is later looked up; fonts wait for the writer's callback at the
 * save.
 */
#include "compose/document_resources.h"

#include "writer/content_stream.h"
#include "writer/writer.h"

namespace compose {

int OpacityStates::StateFor(writer::Writer *writer, int percent)
{
    if (!writer::IsValid(writer) || percent < 0 || percent >= 100)
        return -1;
    for (std::size_t i = 0; i < states_.size(); ++i) {
        if (states_[i].percent == percent)
            return static_cast<int>(i);
    }
    // An object written while the page's stream is open would land inside that stream. The flag
    // goes back to the resume call below.
    const bool streamWasOpen = writer::SuspendContentStream(writer);
    const long id = writer::BeginObject(writer, 0);
    // /CA strokes (lines, outlined text), /ca fills (text, pictures, forms).
    writer::WriteText(writer, "<</Type/ExtGState/CA ");
    writer::WriteReal(writer, percent / 100.0);
    writer::WriteText(writer, "/ca ");
    writer::WriteReal(writer, percent / 100.0);
    writer::WriteText(writer, ">> endobj ");
    writer::ResumeContentStream(writer, streamWasOpen);
    // Entries are only appended, so an index stays good: asking for 50, 25 and 50 again gives 0,
    // 1, 0.
    states_.push_back({percent, id});
    return static_cast<int>(states_.size()) - 1;
}

long OpacityStates::ObjectId(int index) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= states_.size())
        return 0;
    return states_[static_cast<std::size_t>(index)].objectId;
}

void DocumentResources::WriteAtSave(writer::Writer *writer) { fonts::WriteFontObjects(writer, fonts); }

} // namespace compose
