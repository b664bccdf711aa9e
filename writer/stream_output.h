// The pipeline every written stream goes through: Flate compression straight into
// the output buffer and, in an encrypted document, encryption for the stream's object.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace writer {

struct Writer;

// How much data a stream is expected to hold: a small one (a page's content
// stream) gets a compressor with small tables, which are quicker to reset.
enum class StreamSize { Small, Large };

// `content` Flate-compressed in one go (short ones from a cache of the document's recent ones);
// `content` itself when the compressor cannot start.
std::string CompressContent(Writer *writer, std::string_view content);

// Starts the data of a stream that belongs to local object `id`.
void BeginStreamData(Writer *writer, long id, int generation, StreamSize size = StreamSize::Large);
// Finishes the compressor and encrypts what is left; the data is then complete in the buffer.
void EndStreamData(Writer *writer);

// Called by the buffer for every chunk of compressed bytes that lands at `offset`
// of the buffer while a stream is active (stream ciphers work on it in place).
void StreamDataProduced(Writer *writer, std::size_t offset, std::size_t count);

} // namespace writer
