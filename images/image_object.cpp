#include "images/image_object.h"

#include "images/image_table.h"
#include "writer/content_stream.h"
#include "writer/resources.h"
#include "writer/stream_output.h"
#include "writer/writer.h"

namespace images {

namespace {

using writer::Writer;

// The compression of predicted samples in a document written without compression.
constexpr int kPredictedLevel = 6;

void WriteMask(Writer *w, const ImageRecord &r)
{
    if (!r.hasTransparentColor)
        return;
    const auto &c = r.transparentColor;
    if (r.colorSpace == kIndexed || r.components == 1)
        writer::WriteFormatted(w, "/Mask[%d %d] ", c[0], c[0]);
    else if (r.components == 3)
        writer::WriteFormatted(w, "/Mask[%d %d %d %d %d %d] ", c[0], c[0], c[1], c[1], c[2], c[2]);
    else if (r.components == 4)
        writer::WriteFormatted(w, "/Mask[%d %d %d %d %d %d %d %d] ", c[0], c[0], c[1], c[1], c[2], c[2], c[3], c[3]);
}

// The PNG predictor of decoded samples whose rows carry a filter byte.
void WritePredictorParameters(Writer *w, int columns, int colors)
{
    writer::WriteFormatted(w, "/DecodeParms[<</Predictor 12/Columns %d", columns);
    if (colors != 1)
        writer::WriteFormatted(w, "/Colors %d", colors);
    writer::WriteText(w, ">>] ");
}

// Opens the data of a stream: copied data goes through the pipeline (for encryption) with
// compression off, rows behind PNG filter bytes always compressed.
void BeginData(Writer *w, long id, bool copied, bool predicted)
{
    const int compressLevel = writer::CompressLevel(w);
    if (copied)
        writer::SetCompressLevel(w, 0);
    else if (predicted && compressLevel == 0)
        writer::SetCompressLevel(w, kPredictedLevel);
    writer::BeginStreamData(w, id, 0);
    writer::SetCompressLevel(w, compressLevel);
}

void WriteDecodeParameters(Writer *w, const ImageRecord &r, int rows)
{
    writer::WriteText(w, "/DecodeParms[<<");
    writer::WriteText(w, r.extraDecodeParameters);
    if ((r.filter == kFilterLzw || r.filter == kFilterFlate) && r.predictor != 1) {
        writer::WriteFormatted(w, "/Predictor %d", r.predictor);
        writer::WriteFormatted(w, "/Columns %d", static_cast<int>(r.width));
        if (r.bitsPerComponent != 8)
            writer::WriteFormatted(w, "/BitsPerComponent %d", r.bitsPerComponent);
        if (r.colorSpace == kDeviceRgb)
            writer::WriteText(w, "/Colors 3");
        else if (r.colorSpace == kDeviceCmyk)
            writer::WriteText(w, "/Colors 4");
    } else if (r.filter == kFilterCcittFax) {
        // 1728 is the filter's default width (a fax line).
        if (static_cast<int>(r.width) != 1728)
            writer::WriteFormatted(w, "/Columns %d", static_cast<int>(r.width));
        writer::WriteFormatted(w, "/Rows %d", rows);
    }
    writer::WriteText(w, ">>] ");
}

// "N 0 obj <length> endobj " for a Length object.
void WriteLengthObject(Writer *w, long id, long long length)
{
    writer::BeginObject(w, id);
    writer::WriteFormatted(w, "%ld ", length);
    writer::WriteText(w, "endobj ");
}

void WritePalette(Writer *w, const ImageRecord &r)
{
    writer::BeginObject(w, r.paletteObjectId);
    writer::WriteText(w, " <<");
    if (writer::CompressLevel(w) != 0)
        writer::WriteText(w, "/Filter[/FlateDecode] ");
    long lengthId = writer::NewObjectId(w);
    writer::WriteFormatted(w, "/Length %ld 0 R ", writer::ObjectNumber(w, lengthId));
    // CR LF: a lone CR after the keyword is not a valid end of line.
    writer::WriteText(w, ">>  stream\r\n");
    writer::BeginStreamData(w, r.paletteObjectId, 0);
    auto start = writer::CurrentPosition(w);
    writer::WriteBytes(w, r.palette.data(), static_cast<std::size_t>(3 * r.paletteSize));
    writer::EndStreamData(w);
    long long length = writer::CurrentPosition(w) - start;
    writer::WriteText(w, "\rendstream ");
    writer::WriteText(w, "endobj ");
    WriteLengthObject(w, lengthId, length);
}

// The soft mask: the alpha samples as a gray image, compressed like decoded data.
void WriteSoftMask(Writer *w, const ImageRecord &r, long id)
{
    writer::BeginObject(w, id);
    writer::WriteText(w, " <<");
    writer::WriteFormatted(w, "/Width %d ", static_cast<int>(r.width));
    writer::WriteFormatted(w, "/Height %d ", static_cast<int>(r.height));
    writer::WriteText(w, "/BitsPerComponent 8 /ColorSpace/DeviceGray /Subtype /Image /Type /XObject ");
    long lengthId = writer::NewObjectId(w);
    writer::WriteFormatted(w, "/Length %ld 0 R ", writer::ObjectNumber(w, lengthId));
    if (writer::CompressLevel(w) != 0 || r.predicted)
        writer::WriteFormatted(w, "/Filter[/%s] ", FilterName(kFilterFlate));
    if (r.predicted)
        WritePredictorParameters(w, static_cast<int>(r.width), 1);
    writer::WriteText(w, ">>  stream\r\n");
    BeginData(w, id, false, r.predicted);
    auto start = writer::CurrentPosition(w);
    writer::WriteBytes(w, r.softMask.data(), r.softMask.size());
    writer::EndStreamData(w);
    long long length = writer::CurrentPosition(w) - start;
    writer::WriteText(w, "\rendstream endobj ");
    WriteLengthObject(w, lengthId, length);
}

} // namespace

bool WriteImageObject(Writer *w, ImageTable &table, int index, bool first)
{
    if (!writer::IsValid(w))
        return false;
    ImageRecord *record = table.At(index);
    if (!record || !record->source)
        return false;
    ImageRecord &r = *record;
    if (!r.source->Begin(r.currentStrip))
        return false;

    bool streamWasOpen = writer::SuspendContentStream(w);
    long id = writer::BeginObject(w, 0);
    int entry = writer::RegisterXObject(w, id);
    if (first)
        r.xobjectIndex = entry;
    int rows = StripRows(r, r.currentStrip);

    writer::WriteText(w, " <<");
    writer::WriteFormatted(w, "/Width %d ", static_cast<int>(r.width));
    writer::WriteFormatted(w, "/Height %d ", rows);
    writer::WriteFormatted(w, "/BitsPerComponent %d ", r.bitsPerComponent);
    writer::WriteText(w, "/Subtype /Image ");
    writer::WriteText(w, "/Type /XObject ");
    WriteMask(w, r);
    // A soft mask belongs to an image written whole (strips are TIFF's, which has none).
    const std::size_t maskRow = static_cast<std::size_t>(r.width) + (r.predicted ? 1 : 0);
    const bool softMask = first && r.stripCount == 1 && !r.softMask.empty() &&
                          r.softMask.size() == maskRow * static_cast<std::size_t>(r.height);
    long softMaskId = 0;
    if (softMask) {
        softMaskId = writer::NewObjectId(w);
        writer::WriteFormatted(w, "/SMask %ld 0 R ", writer::ObjectNumber(w, softMaskId));
    }
    if (r.colorSpace == kIndexed) {
        if (first)
            r.paletteObjectId = writer::NewObjectId(w);
        writer::WriteText(w, "/ColorSpace[/Indexed/DeviceRGB ");
        writer::WriteFormatted(w, "%d %ld 0 R] ", r.paletteSize - 1, writer::ObjectNumber(w, r.paletteObjectId));
    } else {
        writer::WriteFormatted(w, "/ColorSpace/%s ", ColorSpaceName(r.colorSpace));
    }
    long lengthId = writer::NewObjectId(w);
    writer::WriteFormatted(w, "/Length %ld 0 R ", writer::ObjectNumber(w, lengthId));
    int filter = r.filter;
    if (!r.copied && (writer::CompressLevel(w) != 0 || r.predicted))
        filter = kFilterFlate;
    if (filter != kFilterNone)
        writer::WriteFormatted(w, "/Filter[/%s] ", FilterName(filter));
    if (r.copied)
        WriteDecodeParameters(w, r, rows);
    else if (r.predicted)
        WritePredictorParameters(w, static_cast<int>(r.width), r.components);
    if (r.invert) {
        writer::WriteText(w, "/Decode[1 0");
        for (int i = 1; i < r.components; ++i)
            writer::WriteText(w, " 1 0");
        writer::WriteText(w, "] ");
    }
    writer::WriteText(w, ">> ");
    writer::WriteText(w, " stream\r\n");

    BeginData(w, id, r.copied, r.predicted);
    auto start = writer::CurrentPosition(w);
    while (r.source->Next(r.chunk))
        writer::WriteBytes(w, r.chunk.data(), r.chunk.size());
    r.source->End();
    writer::EndStreamData(w);
    long long length = writer::CurrentPosition(w) - start;
    writer::WriteText(w, "\rendstream ");
    writer::WriteText(w, "endobj ");
    WriteLengthObject(w, lengthId, length);

    if (first && r.colorSpace == kIndexed)
        WritePalette(w, r);
    if (softMask)
        WriteSoftMask(w, r, softMaskId);
    // Flushed before the page's stream opens again: a stream stays whole in the buffer.
    if (writer::FlushesAfterEachPage(w))
        writer::Flush(w);
    writer::ResumeContentStream(w, streamWasOpen);
    return true;
}

} // namespace images
