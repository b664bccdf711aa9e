// Reads the data of a stream object straight from the document's original bytes
// when its text reads plainly: an unencrypted object at its recorded offset, a
// dictionary with a /Length and at most a /FlateDecode filter, and "endstream"
// right after the data. Asking poppler for such a stream costs many times more
// than inflating it: it builds the object, its filter chain and their buffers.
// Anything else is left to poppler, which then reads the same bytes.
#pragma once

#include <cstddef>
#include <optional>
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

// The text "<< ... >>" of dictionary object `ref` as the file holds it, when it
// reads plainly: unencrypted, at its recorded offset, followed by "endobj", and
// without comments or escaped names (which our text edits would not see through).
// Copying it costs a fraction of having poppler parse it and writing it out again.
std::optional<std::string> PlainDictionaryText(SourceDocument &source, const Ref &ref);

} // namespace writer
