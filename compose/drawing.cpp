// Saves, transformation, paths and colour of the drawing layer.
#include "compose/drawing.h"

#include "compose/document_resources.h"

#include "writer/page_canvas.h"
#include "writer/resources.h"
#include "writer/writer.h"

#include <cmath>

namespace compose {

namespace {

constexpr int kDeepestLevel = writer::kMaxGraphicsLevels - 1;

// The highest component still taken as 1 (a byte divided by 255 may land a little above).
constexpr double kComponentLimit = 1.000015;

// A NaN fails the comparison as well and so counts as out of range.
bool InRange(float component)
{
    return component >= 0.0f && component <= kComponentLimit;
}

// Sets one of the two colours; `grey` and `rgb` are the operators without their numbers.
void ApplyColor(writer::Writer *writer, writer::Color &current, float r, float g, float b, const char *grey,
                const char *rgb)
{
    // The kind is compared along with the numbers because both kinds share components[0]: after
    // RGB (0, 0, 1) the first component is already 0, and only the differing kind gets black
    // written.
    if (r == g && g == b) {
        if (current.kind == 0 && current.components[0] == r)
            return;
        writer::WriteFormatted(writer, std::string("%f ") + grey + " ", r);
        current.kind = 0;
        current.components = {r, 0, 0, 0};
        return;
    }
    if (current.kind == 1 && current.components[0] == r && current.components[1] == g && current.components[2] == b)
        return;
    writer::WriteFormatted(writer, std::string("%f %f %f ") + rgb + " ", r, g, b);
    current.kind = 1;
    current.components = {r, g, b, 0};
}

} // namespace

void ResetGraphicsState(writer::Writer *writer)
{
    if (writer::IsValid(writer))
        writer::PageGraphics(writer).Reset();
}

void SaveState(writer::Writer *writer)
{
    if (!writer::IsValid(writer))
        return;
    auto &graphics = writer::PageGraphics(writer);
    // The copy below writes levels[depth + 1], so depth must still be under the last index here.
    if (graphics.depth >= kDeepestLevel)
        return;
    // PDF does not allow q between BT and ET, so the text object is closed first, before the level
    // is copied.
    EndTextObject(writer);
    writer::WriteText(writer, "q ");
    const auto level = static_cast<std::size_t>(graphics.depth);
    // The new level starts with the settings in force, as it does for a viewer after q, so the
    // checks for repeated settings stay right inside the save.
    graphics.levels[level + 1] = graphics.levels[level];
    ++graphics.depth;
}

void UseOpacity(writer::Writer *writer, const OpacityStates &states, int index)
{
    // The index -1 that StateFor gives for opaque has the object id 0, so it ends here and writes
    // nothing.
    const long objectId = states.ObjectId(index);
    if (!writer::IsValid(writer) || objectId == 0)
        return;
    EndTextObject(writer);
    const std::string name = writer::ResourceName(writer, writer::ResourceFamily::ExtGState, index);
    writer::WriteText(writer, std::string("/").append(name).append(" gs "));
    writer::UseResourceOnPage(writer, writer::ResourceFamily::ExtGState, index, objectId);
}

void RestoreState(writer::Writer *writer)
{
    if (!writer::IsValid(writer))
        return;
    auto &graphics = writer::PageGraphics(writer);
    if (graphics.depth <= 0)
        return;
    EndTextObject(writer);
    writer::WriteText(writer, "Q ");
    // Dropping the level brings back the matrix, colours and line width recorded before the save,
    // matching what Q does in the viewer. With black fill, a save, red fill and a restore, setting
    // black again writes nothing.
    --graphics.depth;
}

void Concat(writer::Writer *writer, double a, double b, double c, double d, double e, double f)
{
    if (!writer::IsValid(writer))
        return;
    if (a == 1 && b == 0 && c == 0 && d == 1 && e == 0 && f == 0)
        return;
    EndTextObject(writer);
    writer::WriteFormatted(writer, "%f %f %f %f %f %f cm ", a, b, c, d, e, f);
    // The new matrix applies before the current one: M × CTM.
    auto &m = writer::PageGraphics(writer).current().matrix;
    // All six values are worked out from the old matrix before it is replaced. Order of calls
    // matters: after Scale(2, 2), Translate(10, 0) gives 10 * 2 + 0 = 20 as the horizontal offset,
    // since the move is measured in the scaled units.
    m = {a * m[0] + b * m[2], a * m[1] + b * m[3],
         c * m[0] + d * m[2], c * m[1] + d * m[3],
         e * m[0] + f * m[2] + m[4], e * m[1] + f * m[3] + m[5]};
}

void Translate(writer::Writer *writer, double tx, double ty)
{
    if (tx == 0 && ty == 0)
        return;
    Concat(writer, 1, 0, 0, 1, tx, ty);
}

void Scale(writer::Writer *writer, double sx, double sy)
{
    if (sx == 1 && sy == 1)
        return;
    Concat(writer, sx, 0, 0, sy, 0, 0);
}

void Rotate(writer::Writer *writer, double degrees)
{
    if (degrees == 0)
        return;
    // Degrees to radians, pi / 180. Full turns are not reduced: 360 still writes a matrix, because
    // the sine of the angle rounded to single precision is not exactly 0.
    const double angle = degrees * 0.017453292519943295;
    const auto cosine = static_cast<float>(std::cos(angle));
    const auto sine = static_cast<float>(std::sin(static_cast<double>(static_cast<float>(angle))));
    Concat(writer, cosine, sine, -sine, cosine, 0, 0);
}

void SetLineWidth(writer::Writer *writer, double width)
{
    // Written as a negated test so that a NaN is turned away too, which "width <= 0" would let
    // through.
    if (!writer::IsValid(writer) || !(width > 0))
        return;
    auto &level = writer::PageGraphics(writer).current();
    if (level.lineWidth == width)
        return;
    writer::WriteFormatted(writer, "%f w ", width);
    level.lineWidth = width;
}

void MoveTo(writer::Writer *writer, double x, double y)
{
    if (!writer::IsValid(writer))
        return;
    EndTextObject(writer);
    writer::WriteFormatted(writer, "%f %f m ", x, y);
    // The path state lasts until StrokePath sets the page state again. LineTo neither ends a text
    // object nor sets the state, so it relies on a MoveTo before it.
    writer::PageGraphics(writer).contentState = writer::kContentPath;
}

void LineTo(writer::Writer *writer, double x, double y)
{
    if (writer::IsValid(writer))
        writer::WriteFormatted(writer, "%f %f l ", x, y);
}

void StrokePath(writer::Writer *writer)
{
    if (!writer::IsValid(writer))
        return;
    writer::WriteText(writer, "S ");
    writer::PageGraphics(writer).contentState = writer::kContentPage;
}

void SetColor(writer::Writer *writer, ColorTarget which, float r, float g, float b)
{
    if (!writer::IsValid(writer) || !InRange(r) || !InRange(g) || !InRange(b))
        return;
    auto &level = writer::PageGraphics(writer).current();
    // Both passes this test and the next one. Fill and stroke are remembered apart, so one may be
    // written while the other, already in force, is left out.
    if (which != ColorTarget::Stroke)
        ApplyColor(writer, level.fill, r, g, b, "g", "rg");
    if (which != ColorTarget::Fill)
        ApplyColor(writer, level.stroke, r, g, b, "G", "RG");
}

} // namespace compose
