// Reads the data of a stream object straight from the document's original bytes
// when its text reads plainly: an unencrypted object at its recorded offset, a
// dictionary with a /Length and at most a /FlateDecode filter, and "endstream"
// right after the data. Asking poppler for such a stream costs many times more
// than inflating it: it builds the object, its filter chain and their buffers.
// Anything else is left to poppler, which then reads the same bytes.
#pragma once

#include <cstddef>
#include <string>

struct Ref;

namespace writer {

struct SourceDocument;

enum class PlainStreamResult {
    Appended,    // the decoded data was appended
    TooLarge,    // more than `limit` bytes: what fitted was appended
    NotPlain,    // nothing appended: read the stream through poppler
};

// Appends the decoded data of stream object `ref` to `out`, as long as `out`
// stays within `limit` bytes.
PlainStreamResult AppendPlainStreamData(SourceDocument &source, const Ref &ref, std::string &out, std::size_t limit);

} // namespace writer
