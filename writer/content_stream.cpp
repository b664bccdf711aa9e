#include "writer/content_stream.h"

#include "writer/stream_output.h"
#include "writer/writer.h"

namespace writer {

void BeginContentStream(Writer *writer)
{
    if (!IsValid(writer) || writer->page.streamOpen)
        return;
    PageRecord &page = writer->page;
    long id = BeginObject(writer, 0);
    page.streams.push_back({id, false});
    page.streamOpen = true;
    WriteText(writer, " <<");
    page.lengthId = NewObjectId(writer);
    WriteText(writer, "/Length ");
    WriteDecimal(writer, ObjectNumber(writer, page.lengthId));
    WriteText(writer, " 0 R ");
    if (writer->compressLevel != 0)
        WriteText(writer, "/Filter /FlateDecode ");
    // The keyword is followed by CR LF: a lone CR is not a valid end of line there.
    WriteText(writer, ">>  stream\r\n");
    BeginStreamData(writer, id, 0, StreamSize::Small);
    page.dataStartPosition = CurrentPosition(writer);
    page.graphics.contentState = kContentPage;
}

void EndContentStream(Writer *writer)
{
    if (!IsValid(writer) || !writer->page.streamOpen)
        return;
    PageRecord &page = writer->page;
    if (page.graphics.contentState == kContentText)
        WriteText(writer, "ET ");
    page.graphics.contentState = kContentNone;
    page.streamOpen = false;
    EndStreamData(writer);
    long long length = CurrentPosition(writer) - page.dataStartPosition;
    WriteText(writer, "\rendstream endobj ");
    BeginObject(writer, page.lengthId);
    WriteDecimal(writer, length);
    WriteText(writer, " endobj ");
    page.lengthId = 0;
}

bool SuspendContentStream(Writer *writer)
{
    if (!IsValid(writer) || !writer->page.streamOpen)
        return false;
    EndContentStream(writer);
    return true;
}

void ResumeContentStream(Writer *writer, bool wasOpen)
{
    if (wasOpen)
        BeginContentStream(writer);
}

int CurrentStreamIndex(const Writer *writer)
{
    if (!IsValid(writer))
        return 0;
    int count = static_cast<int>(writer->page.streams.size());
    return writer->page.streamOpen ? count - 1 : count;
}

void SetStreamLayer(Writer *writer, int first, bool underlay)
{
    if (!IsValid(writer) || first < 0)
        return;
    auto &streams = writer->page.streams;
    // Every stream the stamp used, not the one opened last for the next stamp.
    int end = static_cast<int>(streams.size()) - (writer->page.streamOpen ? 1 : 0);
    for (int i = first; i < end; ++i)
        streams[static_cast<std::size_t>(i)].beforeExisting = underlay;
}

void NextContentStream(Writer *writer)
{
    EndContentStream(writer);
    BeginContentStream(writer);
}

} // namespace writer
