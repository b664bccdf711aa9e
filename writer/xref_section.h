// The cross-reference section and trailer that close a document or an update, in either of the
// two forms a file can use: a classic table with a trailer dictionary, or a cross-reference
// stream whose dictionary carries the trailer's entries.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace writer {

struct Writer;

enum class XrefForm { Table, Stream };

// One object of the section: in use at `offset`, or free when `offset` is 0 or less.
struct XrefEntry {
    long number = 0;
    std::int64_t offset = 0;
    int generation = 0;
};

// The trailer's entries, as text ready to be written after their keys ("12 0 R", "<<...>>").
struct TrailerEntries {
    long size = 0;                 // one more than the highest object number, the stream's own included
    std::string root;
    std::string info;              // empty: none
    std::int64_t prev = 0;         // 0: no earlier section
    std::string encrypt;           // empty: not encrypted
    std::string id[2];             // the identifier's two elements, as bytes
    std::string extra;             // further entries, written as they are ("/Key value ")
};

// Writes the section with `entries` (a table also lists object 0, the head of the free list), the
// trailer, "startxref" and "%%EOF". A stream takes object number
// `streamNumber` (which `trailer.size` must already count) and is never encrypted, as readers
// expect. Entries with the same number: the last one counts. Returns the section's offset.
std::int64_t WriteXrefSection(Writer *writer, XrefForm form, std::vector<XrefEntry> entries,
                              const TrailerEntries &trailer, long streamNumber = 0);

// The bytes of a cross-reference stream's data for `entries` (sorted, unique), with the field
// widths it needs; exposed for tests.
struct XrefStreamData {
    std::string rows;
    int widths[3] = {0, 0, 0};
    std::string index;             // the /Index array's numbers, "first count first count ..."
};
XrefStreamData EncodeXrefStream(const std::vector<XrefEntry> &entries);

} // namespace writer
