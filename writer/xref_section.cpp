#include "writer/xref_section.h"

#include "writer/pdf_format.h"
#include "writer/writer.h"

#include <algorithm>
#include <zlib.h>

namespace writer {

namespace {

// Sorted by number, the last version of an object written twice kept.
std::vector<XrefEntry> Ordered(std::vector<XrefEntry> entries)
{
    std::stable_sort(entries.begin(), entries.end(),
                     [](const XrefEntry &a, const XrefEntry &b) { return a.number < b.number; });
    std::vector<XrefEntry> unique;
    unique.reserve(entries.size());
    for (const XrefEntry &entry : entries) {
        if (entry.number < 0)
            continue;
        if (!unique.empty() && unique.back().number == entry.number)
            unique.back() = entry;
        else
            unique.push_back(entry);
    }
    return unique;
}

// The runs of consecutive numbers: [begin, end) index pairs.
std::vector<std::pair<std::size_t, std::size_t>> Runs(const std::vector<XrefEntry> &entries)
{
    std::vector<std::pair<std::size_t, std::size_t>> runs;
    for (std::size_t first = 0; first < entries.size();) {
        std::size_t end = first + 1;
        while (end < entries.size() && entries[end].number == entries[end - 1].number + 1)
            ++end;
        runs.emplace_back(first, end);
        first = end;
    }
    return runs;
}

int BytesFor(std::uint64_t value)
{
    int bytes = 0;
    while (value > 0) {
        ++bytes;
        value >>= 8;
    }
    return bytes;
}

void PutBigEndian(std::string &out, std::uint64_t value, int width)
{
    for (int i = width - 1; i >= 0; --i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

void WriteTrailerEntries(Writer *writer, const TrailerEntries &trailer)
{
    WriteText(writer, "/Size ");
    WriteDecimal(writer, trailer.size);
    WriteText(writer, " /Root ");
    WriteText(writer, trailer.root);
    if (!trailer.info.empty()) {
        WriteText(writer, " /Info ");
        WriteText(writer, trailer.info);
    }
    if (trailer.prev > 0) {
        WriteText(writer, " /Prev ");
        WriteDecimal(writer, trailer.prev);
    }
    if (!trailer.encrypt.empty()) {
        WriteText(writer, " /Encrypt ");
        WriteText(writer, trailer.encrypt);
    }
    WriteText(writer, " /ID [<");
    WriteText(writer, HexString(trailer.id[0], true));
    WriteText(writer, "><");
    WriteText(writer, HexString(trailer.id[1], true));
    WriteText(writer, ">] ");
    WriteText(writer, trailer.extra);
}

void WriteTable(Writer *writer, std::vector<XrefEntry> entries, const TrailerEntries &trailer)
{
    entries.push_back(XrefEntry{0, 0, 65535});
    entries = Ordered(std::move(entries));
    WriteText(writer, "xref\r\n");
    for (const auto &[first, end] : Runs(entries)) {
        WriteDecimal(writer, entries[first].number);
        WriteChar(writer, ' ');
        WriteDecimal(writer, static_cast<long long>(end - first));
        WriteText(writer, "\r\n");
        for (std::size_t i = first; i < end; ++i) {
            const bool used = entries[i].offset > 0;
            WriteDecimal(writer, used ? entries[i].offset : 0, 10);
            WriteChar(writer, ' ');
            WriteDecimal(writer, entries[i].number == 0 ? 65535 : entries[i].generation, 5);
            WriteText(writer, used ? " n\r\n" : " f\r\n");
        }
    }
    WriteText(writer, "trailer\r\n<<");
    WriteTrailerEntries(writer, trailer);
    WriteText(writer, ">>\r\n");
}

void WriteStream(Writer *writer, std::int64_t offset, std::vector<XrefEntry> entries, const TrailerEntries &trailer,
                 long streamNumber)
{
    entries.push_back(XrefEntry{streamNumber, offset, 0});
    const XrefStreamData data = EncodeXrefStream(Ordered(std::move(entries)));
    uLongf bound = compressBound(static_cast<uLong>(data.rows.size()));
    std::string compressed(bound, '\0');
    const bool deflated = compress2(reinterpret_cast<Bytef *>(compressed.data()), &bound,
                                    reinterpret_cast<const Bytef *>(data.rows.data()),
                                    static_cast<uLong>(data.rows.size()), Z_BEST_COMPRESSION) == Z_OK;
    compressed.resize(deflated ? bound : 0);
    const std::string &body = deflated ? compressed : data.rows;

    WriteDecimal(writer, streamNumber);
    WriteText(writer, " 0 obj\r\n<</Type /XRef ");
    WriteTrailerEntries(writer, trailer);
    WriteText(writer, "/Index [");
    WriteText(writer, data.index);
    WriteText(writer, "] /W [");
    for (int i = 0; i < 3; ++i) {
        WriteDecimal(writer, data.widths[i]);
        WriteChar(writer, i < 2 ? ' ' : ']');
    }
    if (deflated)
        WriteText(writer, " /Filter /FlateDecode");
    WriteText(writer, " /Length ");
    WriteDecimal(writer, static_cast<long long>(body.size()));
    WriteText(writer, ">>\r\nstream\r\n");
    WriteBytes(writer, body.data(), body.size());
    WriteText(writer, "\r\nendstream\r\nendobj\r\n");
}

} // namespace

XrefStreamData EncodeXrefStream(const std::vector<XrefEntry> &entries)
{
    XrefStreamData data;
    std::uint64_t largestOffset = 0;
    std::uint64_t largestGeneration = 0;
    bool anyFree = false;
    for (const XrefEntry &entry : entries) {
        if (entry.offset > 0) {
            largestOffset = std::max<std::uint64_t>(largestOffset, static_cast<std::uint64_t>(entry.offset));
            largestGeneration = std::max<std::uint64_t>(largestGeneration, static_cast<std::uint64_t>(entry.generation));
        } else {
            anyFree = true;
        }
    }
    // A field of width 0 takes its default: type 1 (in use) and generation 0. A free entry
    // names no next free object and generation 0 for its number's next use.
    data.widths[0] = anyFree ? 1 : 0;
    data.widths[1] = std::max(1, BytesFor(largestOffset));
    data.widths[2] = BytesFor(largestGeneration);
    for (const XrefEntry &entry : entries) {
        const bool used = entry.offset > 0;
        if (data.widths[0])
            data.rows.push_back(used ? '\1' : '\0');
        PutBigEndian(data.rows, used ? static_cast<std::uint64_t>(entry.offset) : 0, data.widths[1]);
        PutBigEndian(data.rows, used ? static_cast<std::uint64_t>(entry.generation) : 0, data.widths[2]);
    }
    for (const auto &[first, end] : Runs(entries)) {
        if (!data.index.empty())
            data.index.push_back(' ');
        data.index += std::to_string(entries[first].number) + " " + std::to_string(end - first);
    }
    return data;
}

std::int64_t WriteXrefSection(Writer *writer, XrefForm form, std::vector<XrefEntry> entries,
                              const TrailerEntries &trailer, long streamNumber)
{
    const std::int64_t offset = CurrentPosition(writer);
    if (form == XrefForm::Stream)
        WriteStream(writer, offset, std::move(entries), trailer, streamNumber);
    else
        WriteTable(writer, std::move(entries), trailer);
    WriteText(writer, "startxref\r\n");
    WriteDecimal(writer, offset);
    WriteText(writer, "\r\n%%EOF\r\n");
    return offset;
}

} // namespace writer
