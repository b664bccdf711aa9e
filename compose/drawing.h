// The drawing layer: the only code that writes operators into a page's content
// stream. It keeps the graphics state of the page record (writer/page_state.h) so
// that settings already in force are not written again and text objects, paths and
// saves nest correctly.
//
// Every operator fragment ends with one space (the "'" operator with a line feed),
// and numbers go through the writer's own formatting. Every function takes the
// writer first and does nothing for a null or foreign handle.
#pragma once

#include <string_view>

namespace writer {
struct Writer;
}

namespace fonts {
class FontTable;
}

namespace compose {

class OpacityStates;

// The page's drawing state back to its opening values: no saves, identity matrix,
// line width 1, black fill and stroke, empty text state. Called when a page is
// opened for stamping; the content state belongs to the stream functions.
void ResetGraphicsState(writer::Writer *writer);

// ---- Saves ----

// "q ", after ending an open text object. The stack holds ten levels: with nine
// saves open the call does nothing at all.
void SaveState(writer::Writer *writer);
// "Q ", after ending an open text object. At level 0 the call does nothing at all.
void RestoreState(writer::Writer *writer);

// ---- Opacity ----

// "/G<prefix><index> gs ": the document's opacity state `index` (OpacityStates::StateFor)
// in force until the next restore, named in the page's resources. Nothing for a negative
// index, which stands for opaque. Get the index before the stamp's first save: the
// state's object is written when first asked for.
void UseOpacity(writer::Writer *writer, const OpacityStates &states, int index);

// ---- Transformation ----

// "a b c d e f cm ", multiplied into the current matrix. The identity writes nothing.
void Concat(writer::Writer *writer, double a, double b, double c, double d, double e, double f);
void Translate(writer::Writer *writer, double tx, double ty);
// Factors must not be 0.
void Scale(writer::Writer *writer, double sx, double sy);
// Counterclockwise by `degrees`; cosine and sine are written in single precision.
void Rotate(writer::Writer *writer, double degrees);

// ---- Lines and paths ----

// "w w "; nothing for the width already in force or for a width of 0 or less.
void SetLineWidth(writer::Writer *writer, double width);
// "x y m ": begins a path, ending an open text object first.
void MoveTo(writer::Writer *writer, double x, double y);
// "x y l " inside the path.
void LineTo(writer::Writer *writer, double x, double y);
// "S ": strokes and ends the path.
void StrokePath(writer::Writer *writer);

// ---- Colour ----

enum class ColorTarget { Fill, Stroke, Both };

// An RGB colour, components 0 to 1 in single precision (a byte of a stamp colour
// divided by 255). Equal components are set as grey ("g"/"G"), others as RGB
// ("rg"/"RG"); a colour already in force is not written again, and a component
// outside 0 … 1.000015 sets nothing.
void SetColor(writer::Writer *writer, ColorTarget which, float r, float g, float b);

// ---- Text ----

// "BT " when no text object is open; clears the line setup and puts the text
// position and line start at (0, 0). Returns whether it began one.
bool BeginTextObject(writer::Writer *writer);
// "ET " when a text object is open.
void EndTextObject(writer::Writer *writer);

// "/F<prefix><index> size Tf " inside a text object; marks the font used on the page
// and makes the leading equal to the size. Nothing for size 0 or an index outside
// the document's font table (the name would refer to no resource).
void SetFont(writer::Writer *writer, fonts::FontTable &fonts, int fontIndex, double size);
// "mode Tr " for modes 0 … 7; nothing when the mode is already in force.
void SetTextRendering(writer::Writer *writer, int mode);
// "1 0 0 1 x y Tm ": text position and line start.
void SetTextPosition(writer::Writer *writer, double x, double y);
// What showing a string needs first: a text object at the text position when none is open,
// then the leading (and nonzero word and character spacing) once per text object.
void PrepareTextShowing(writer::Writer *writer);
// The text as a literal string and "Tj ", after the leading (and nonzero word and
// character spacing) once per text object; the text position advances by its width.
// Empty text writes nothing.
void ShowText(writer::Writer *writer, const fonts::FontTable &fonts, std::string_view text);
// Moves to the next line (line start x, y − leading) and shows the text there:
// "(text)'" and a line feed inside a text object, otherwise a new text object with
// "Tm" and "(text)Tj ". Empty text is written as "()".
void ContinueText(writer::Writer *writer, std::string_view text);
// Width of the bytes of `text` in a font of the table at `size` points, in text
// space units, with the current character and word spacing and horizontal scaling.
// 0 for empty text or an unknown font.
float TextWidth(const writer::Writer *writer, const fonts::FontTable &fonts, std::string_view text, int fontIndex,
                double size);

// ---- Images ----
// PlaceImage (image index, position, scale: "q ", "cm", "/I<prefix><index> Do ",
// "Q ") belongs here, built on SaveState/Concat; it comes with the image stamps.

} // namespace compose
