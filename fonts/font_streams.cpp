#include "fonts/font_streams.h"

#include "writer/stream_output.h"
#include "writer/writer.h"

#include <cstdio>

namespace fonts {

void WriteFontStream(writer::Writer *w, long id, std::string_view dictionary, std::string_view data)
{
    writer::BeginObject(w, id);
    writer::WriteText(w, " <<");
    writer::WriteText(w, dictionary);
    if (writer::CompressLevel(w) != 0)
        writer::WriteText(w, "/Filter /FlateDecode ");
    const long lengthId = writer::NewObjectId(w);
    writer::WriteFormatted(w, "/Length %ld 0 R >> stream\r\n", writer::ObjectNumber(w, lengthId));
    writer::BeginStreamData(w, id, 0);
    const auto start = writer::CurrentPosition(w);
    writer::WriteBytes(w, data.data(), data.size());
    writer::EndStreamData(w);
    const long long length = writer::CurrentPosition(w) - start;
    writer::WriteText(w, "\rendstream endobj ");
    writer::BeginObject(w, lengthId);
    writer::WriteFormatted(w, "%ld endobj ", length);
}

void AppendUtf16Hex(std::string &out, char32_t c)
{
    char hex[16];
    if (c > 0x10FFFF || (c >= 0xD800 && c < 0xE000))
        c = 0xFFFD;
    if (c >= 0x10000) {
        const char32_t v = c - 0x10000;
        std::snprintf(hex, sizeof hex, "%04X%04X", static_cast<unsigned>(0xD800 + (v >> 10)),
                      static_cast<unsigned>(0xDC00 + (v & 0x3FF)));
    } else {
        std::snprintf(hex, sizeof hex, "%04X", static_cast<unsigned>(c));
    }
    out += hex;
}

} // namespace fonts
