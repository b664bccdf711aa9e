#include "writer/page_content.h"

#include "source/plain_stream.h"
#include "source/source_document.h"

#include <Object.h>
#include <Stream.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <optional>

namespace writer {

namespace {

// No page's content comes near this; a stream that inflates beyond it is not read to its end.
constexpr std::size_t kMaxContentBytes = 64u << 20;
constexpr int kMaxContentStreams = 100000;

// The stream's only filter is Flate: whether it has decode parameters, else nothing.
std::optional<bool> OnlyFlate(Stream *stream)
{
    Dict *dict = stream->getDict();
    if (!dict)
        return std::nullopt;
    Object filter = dict->lookup("Filter");
    if (filter.isArray() && filter.arrayGetLength() == 1)
        filter = filter.arrayGet(0);
    if (!filter.isName("FlateDecode") && !filter.isName("Fl"))
        return std::nullopt;
    Object parameters = dict->lookup("DecodeParms");
    if (parameters.isNull())
        parameters = dict->lookup("DP");
    return !parameters.isNull();
}

// The stored bytes of the stream, decrypted, its filter not applied; nothing when they run
// beyond the limit.
std::optional<std::string> StoredBytes(Stream *stream)
{
    Stream *stored = stream->getUndecodedStream();
    if (!stored)
        return std::nullopt;
    stored->reset();
    std::string bytes;
    std::array<unsigned char, 16384> buffer{};
    for (int read; (read = stored->doGetChars(static_cast<int>(buffer.size()), buffer.data())) > 0;) {
        if (bytes.size() + static_cast<std::size_t>(read) > kMaxContentBytes) {
            stored->close();
            return std::nullopt;
        }
        bytes.append(reinterpret_cast<const char *>(buffer.data()), static_cast<std::size_t>(read));
    }
    stored->close();
    return bytes;
}

enum class Inflated { Whole, Damaged, TooLarge };

// Inflates `data` onto `out` within `limit`: Whole when the data ends where the compressed
// stream says it does.
Inflated Inflate(const std::string &data, std::string &out, std::size_t limit)
{
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK)
        return Inflated::Damaged;
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.data()));
    zs.avail_in = static_cast<uInt>(data.size());
    std::array<char, 16384> chunk{};
    Inflated result = Inflated::Damaged;
    for (;;) {
        zs.next_out = reinterpret_cast<Bytef *>(chunk.data());
        zs.avail_out = static_cast<uInt>(chunk.size());
        const int status = inflate(&zs, Z_NO_FLUSH);
        const std::size_t produced = chunk.size() - zs.avail_out;
        if (out.size() + produced > limit) {
            result = Inflated::TooLarge;
            break;
        }
        out.append(chunk.data(), produced);
        if (status == Z_STREAM_END) {
            result = Inflated::Whole;
            break;
        }
        if (status != Z_OK || (produced == 0 && zs.avail_in == 0))
            break;  // damaged data, or the input ended before the data did
    }
    inflateEnd(&zs);
    return result;
}

// Appends what poppler decodes of the stream, up to the limit; false when it is reached.
bool AppendPopplerDecoded(Stream *stream, std::string &content)
{
    stream->reset();
    std::array<unsigned char, 4096> buffer{};
    bool fits = true;
    for (int read; (read = stream->doGetChars(static_cast<int>(buffer.size()), buffer.data())) > 0;) {
        if (content.size() + static_cast<std::size_t>(read) > kMaxContentBytes) {
            fits = false;
            break;
        }
        content.append(reinterpret_cast<const char *>(buffer.data()), static_cast<std::size_t>(read));
    }
    stream->close();
    return fits;
}

// Appends the decoded data of a content stream read through poppler; a Flate stream is
// inflated here too, which tells whether it is whole.
void AppendDecoded(Object &object, PageContent &content)
{
    if (!object.isStream())
        return; // not a stream: draws nothing
    Stream *stream = object.getStream();
    if (const auto parameters = OnlyFlate(stream)) {
        if (const auto stored = StoredBytes(stream)) {
            std::string inflated;
            const Inflated result = Inflate(*stored, inflated, kMaxContentBytes - content.data.size());
            if (result == Inflated::TooLarge) {
                content.complete = false;
                return;
            }
            if (result == Inflated::Whole && !*parameters) {
                content.data += inflated;
                content.data += '\n';
                return;
            }
            content.damaged = content.damaged || result == Inflated::Damaged;
        }
    }
    // What poppler decodes: all of a sound stream, the part of a damaged one it can read.
    if (!AppendPopplerDecoded(stream, content.data))
        content.complete = false;
    // Streams of one page are read as one: an operator never runs across two of them.
    content.data += '\n';
}

// Appends the content stream `ref` (or, through an array, the streams it lists).
void AppendStream(SourceDocument &source, const Ref &ref, PageContent &content, int depth = 0)
{
    switch (AppendPlainStreamData(source, ref, content.data, kMaxContentBytes)) {
    case PlainStreamResult::Appended:
        content.data += '\n';
        return;
    case PlainStreamResult::TooLarge:
        content.complete = false;
        return;
    case PlainStreamResult::NotPlain:
        break;
    }
    Object object = FetchChecked(source.xref(), ref);
    if (object.isArray() && depth == 0) {
        // /Contents given by reference to an array of streams.
        const int count = std::min(object.arrayGetLength(), kMaxContentStreams);
        for (int i = 0; i < count && content.complete; ++i) {
            const Object &element = object.arrayGetNF(i);
            if (element.isRef())
                AppendStream(source, element.getRef(), content, depth + 1);
        }
        return;
    }
    AppendDecoded(object, content);
}

} // namespace

PageContent ReadPageContent(SourceDocument &source, long pageNumber, int pageGeneration)
{
    PageContent content;
    if (!source.xref())
        return content;
    const Object &dictionary = source.PageObject(Ref{static_cast<int>(pageNumber), pageGeneration});
    if (!dictionary.isDict())
        return content;
    // A stream, or an array of streams, either of them given by reference.
    const Object &entry = dictionary.dictLookupNF("Contents");
    if (entry.isRef()) {
        AppendStream(source, entry.getRef(), content);
    } else if (entry.isArray()) {
        const int count = std::min(entry.arrayGetLength(), kMaxContentStreams);
        for (int i = 0; i < count && content.complete; ++i) {
            const Object &element = entry.arrayGetNF(i);
            if (element.isRef())
                AppendStream(source, element.getRef(), content);
        }
    }
    return content;
}

} // namespace writer
