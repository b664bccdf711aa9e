/*
 * Paints image and form XObjects as a saved state, a matrix, a Do and a restore. An open text
 * object is ended first, because PDF allows neither q nor Do between BT and ET. Each entry drawn
 * is also registered on the page, whose resources have to name it for Do to find it.
 */
#include "compose/place_image.h"

#include "compose/drawing.h"
#include "images/image_table.h"
#include "writer/content_stream.h"
#include "writer/page_state.h"
#include "writer/resources.h"
#include "writer/writer.h"

namespace compose {

namespace {

using writer::ResourceFamily::XObject;

int ProcSetOf(int colorSpace)
{
    switch (colorSpace) {
    case images::kDeviceGray:
    case images::kCalGray:
        return writer::kProcImageB;
    case images::kIndexed:
        return writer::kProcImageI;
    // Takes in every colour space not named above.
    default:
        return writer::kProcImageC;
    }
}

} // namespace

void PlaceImage(writer::Writer *writer, const images::ImageTable &table, int index, double x, double y, double scale)
{
    const images::ImageRecord *image = images::FindImage(table, index);
    if (!image || image->height <= 0 || image->xobjectIndex < 0)
        return;
    EndTextObject(writer);
    writer::BeginContentStream(writer);
    const double width = image->width;
    const double height = image->height;
    int rowsDrawn = 0;
    for (int strip = 0; strip < image->stripCount; ++strip) {
        int rows = images::StripRows(*image, strip);
        // A single image is the one strip holding every row.
        double stripHeight = image->stripCount == 1 ? height : rows;
        int entry = image->xobjectIndex + strip;
        SaveState(writer);
        // PDF paints an image into the unit square, so the matrix carries its full size. Strips
        // run downward while y grows upward: with height 100, strips of 40, 40 and 20 rows, scale
        // 0.5 and y 10, the lower edges lie at 40, 20 and 10.
        Concat(writer, scale * width, 0, 0, scale * stripHeight, x, y + scale * (height - rowsDrawn - stripHeight));
        writer::WriteText(writer, std::string("/").append(ResourceName(writer, XObject, entry)).append(" Do "));
        RestoreState(writer);
        writer::UseResourceOnPage(writer, XObject, entry, writer::XObjectId(writer, entry));
        rowsDrawn += rows;
    }
    writer::MarkProcSets(writer, ProcSetOf(image->colorSpace));
}

void DrawForm(writer::Writer *writer, int entry, double x, double y)
{
    const long objectId = writer::XObjectId(writer, entry);
    // Leaves the page as it is, an open text object included.
    if (objectId == 0)
        return;
    EndTextObject(writer);
    writer::BeginContentStream(writer);
    SaveState(writer);
    Translate(writer, x, y);
    writer::WriteText(writer, std::string("/").append(ResourceName(writer, XObject, entry)).append(" Do "));
    RestoreState(writer);
    writer::UseResourceOnPage(writer, XObject, entry, objectId);
}

} // namespace compose
