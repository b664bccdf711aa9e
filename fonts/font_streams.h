// Parts every writer of font objects needs: stream objects, and text in the UTF-16 hexadecimal
// that ToUnicode maps hold.
#pragma once

#include <string>
#include <string_view>

namespace writer {
struct Writer;
}

namespace fonts {

// "N 0 obj << dictionary /Length M 0 R >> stream ... endstream endobj" through the writer's
// stream pipeline (compressed, and encrypted when the output is), then the length object.
void WriteFontStream(writer::Writer *w, long id, std::string_view dictionary, std::string_view data);

// The character as UTF-16BE in hexadecimal digits (a surrogate pair beyond the BMP); code points
// that are no characters become U+FFFD.
void AppendUtf16Hex(std::string &out, char32_t character);

} // namespace fonts
