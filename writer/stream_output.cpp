#include "writer/stream_output.h"

#include "writer/short_deflate.h"
#include "writer/string_encryption.h"
#include "writer/writer.h"
#include "writer/writer_state.h"

#include <algorithm>
#include <cstring>
#include <span>

namespace writer {

namespace {

// zlib's default memory level, and a small one whose hash table is a sixteenth of it.
constexpr int kLargeMemLevel = 8;
constexpr int kSmallMemLevel = 4;

bool PrepareCompressor(OutputBuffer &out, int level, int memLevel)
{
    if (out.compressorReady && (out.compressorLevel != level || out.compressorMemLevel != memLevel)) {
        deflateEnd(&out.zstream);
        out.compressorReady = false;
    }
    if (out.compressorReady && deflateReset(&out.zstream) == Z_OK)
        return true;
    if (out.compressorReady)
        deflateEnd(&out.zstream);
    out.zstream = z_stream{};
    out.compressorReady =
        deflateInit2(&out.zstream, level, Z_DEFLATED, MAX_WBITS, memLevel, Z_DEFAULT_STRATEGY) == Z_OK;
    out.compressorLevel = level;
    out.compressorMemLevel = memLevel;
    return out.compressorReady;
}

// Streams up to this size are kept in their compressed form for reuse: short stamp drawings
// recur on many pages. Compressing a short stream costs about as much as all the rest of the
// page's rewrite, however short it is.
constexpr std::size_t kShortStream = 256;
constexpr std::size_t kMaxShortStreams = 64;

} // namespace

std::string CompressContent(Writer *writer, std::string_view content)
{
    OutputBuffer &out = writer->output;
    const bool isShort = content.size() <= kShortStream;
    if (isShort) {
        auto known = out.compressedShortStreams.find(std::string(content));
        if (known != out.compressedShortStreams.end())
            return known->second;
    }
    std::string compressed;
    if (content.size() <= kShortDeflateLimit) {
        compressed = DeflateShort(std::string(content), std::clamp(writer->compressLevel, 1, 9));
    } else {
        if (!PrepareCompressor(out, std::clamp(writer->compressLevel, 1, 9), kSmallMemLevel))
            return std::string(content); // longer than any compressed form: the caller writes it plain
        z_stream &z = out.zstream;
        compressed.assign(deflateBound(&z, static_cast<uLong>(content.size())), '\0');
        z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(content.data()));
        z.avail_in = static_cast<uInt>(content.size());
        z.next_out = reinterpret_cast<Bytef *>(compressed.data());
        z.avail_out = static_cast<uInt>(compressed.size());
        deflate(&z, Z_FINISH); // the bound leaves room for everything
        compressed.resize(compressed.size() - z.avail_out);
    }
    if (isShort && out.compressedShortStreams.size() < kMaxShortStreams)
        out.compressedShortStreams.emplace(std::string(content), compressed);
    return compressed;
}

void BeginStreamData(Writer *writer, long id, int generation, StreamSize size)
{
    if (!IsValid(writer) || writer->output.streamActive)
        return;
    OutputBuffer &out = writer->output;
    out.objectNumber = ObjectNumber(writer, id);
    out.objectGeneration = generation;
    out.streamStart = out.fill;
    out.streamActive = true;
    out.streamEncrypted = AreStreamsEncrypted(writer);
    if (out.streamEncrypted)
        writer->streamEncryptor.Begin(writer->encryption, out.objectNumber, generation);
    if (writer->compressLevel == 0)
        return;
    out.compressing = PrepareCompressor(out, std::clamp(writer->compressLevel, 1, 9),
                                        size == StreamSize::Small ? kSmallMemLevel : kLargeMemLevel);
}

void StreamDataProduced(Writer *writer, std::size_t offset, std::size_t count)
{
    if (!IsValid(writer) || !writer->output.streamActive || count == 0 || !writer->output.streamEncrypted)
        return;
    // Stream ciphers run over the bytes in order, in place.
    writer->streamEncryptor.Update(std::span<char>(writer->output.data.data() + offset, count));
}

void EndStreamData(Writer *writer)
{
    if (!IsValid(writer) || !writer->output.streamActive)
        return;
    OutputBuffer &out = writer->output;
    if (out.compressing) {
        z_stream &z = out.zstream;
        z.next_in = nullptr;
        z.avail_in = 0;
        for (;;) {
            if (out.data.size() - out.fill < 128)
                out.data.resize(std::max<std::size_t>(out.data.size() * 2, out.fill + 128));
            std::size_t room = out.data.size() - out.fill;
            z.next_out = reinterpret_cast<Bytef *>(out.data.data() + out.fill);
            z.avail_out = static_cast<uInt>(std::min<std::size_t>(room, 0x40000000));
            uInt before = z.avail_out;
            int result = deflate(&z, Z_FINISH);
            std::size_t produced = before - z.avail_out;
            StreamDataProduced(writer, out.fill, produced);
            out.fill += produced;
            if (result != Z_OK && result != Z_BUF_ERROR)
                break; // Z_STREAM_END, or an error: the stream ends with what was produced
        }
        out.compressing = false; // the compressor stays ready for the next stream
    }
    if (out.streamEncrypted) {
        std::string_view data(out.data.data() + out.streamStart, out.fill - out.streamStart);
        if (auto replaced = writer->streamEncryptor.Finish(data)) {
            // AES: the whole data becomes vector + padded ciphertext.
            std::size_t needed = out.streamStart + replaced->size();
            if (needed > out.data.size())
                out.data.resize(std::max(needed, out.data.size() * 2));
            std::memcpy(out.data.data() + out.streamStart, replaced->data(), replaced->size());
            out.fill = needed;
        }
    }
    out.streamActive = false;
}

} // namespace writer
