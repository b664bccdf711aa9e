#include "source/plain_stream.h"

#include "source/source_bytes.h"
#include "source/source_document.h"
#include "source/text_scan.h"

#include <Object.h>
#include <XRef.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

namespace writer {

namespace {

// Stream dictionaries larger than this are read through poppler.
constexpr std::size_t kMaxDictionaryText = 4096;
constexpr int kMaxEntries = 256;
// Larger streams are left to poppler, which reads them piece by piece.
constexpr std::int64_t kMaxPlainData = 16 << 20;

struct StreamHeader {
    std::int64_t dataStart = 0;
    std::string_view length;  // the value text of /Length
    bool flate = false;
};

// "/FlateDecode" or "[/FlateDecode]": true; no filter: false; anything else: nothing.
std::optional<bool> ReadFilter(std::string_view value)
{
    value = TrimWhitespace(value);
    if (value.size() >= 2 && value.front() == '[' && value.back() == ']') {
        value = TrimWhitespace(value.substr(1, value.size() - 2));
        if (value.empty())
            return false;
    }
    if (value == "/FlateDecode")
        return true;
    return std::nullopt;
}

// Reads "N G obj << ... >> stream" at the object's offset; nothing when any part of
// it does not read plainly.
std::optional<StreamHeader> ReadHeader(std::string_view text, std::int64_t offset, const Ref &ref)
{
    const std::size_t pos = SkipObjectHeader(text, ref.num, ref.gen);
    if (pos == kNotFound || text.compare(pos, 2, "<<") != 0)
        return std::nullopt;

    StreamHeader header;
    bool hasLength = false, hasFilter = false, closed = false;
    std::size_t at = pos + 2;
    for (int entries = 0; entries < kMaxEntries && !closed; ++entries) {
        at = SkipWhitespace(text, at);
        if (at >= text.size())
            return std::nullopt;
        if (text.compare(at, 2, ">>") == 0) {
            closed = true;
            at += 2;
            break;
        }
        if (text[at] != '/')
            return std::nullopt;
        const std::size_t keyEnd = TokenEnd(text, at + 1);
        const std::string_view key = text.substr(at + 1, keyEnd - at - 1);
        const std::size_t valuePos = SkipWhitespace(text, keyEnd);
        const std::size_t valueEnd = SkipValue(text, valuePos);
        if (valueEnd == valuePos || valueEnd >= text.size())
            return std::nullopt;  // no value, or cut off by the window
        // Escaped keys could spell any of the keys below; filter parameters and
        // external data are poppler's.
        if (key.find('#') != std::string_view::npos || key == "DecodeParms" || key == "DP" || key == "F" ||
            key == "FFilter" || key == "FDecodeParms")
            return std::nullopt;
        const std::string_view value = text.substr(valuePos, valueEnd - valuePos);
        if (key == "Length") {
            if (hasLength)
                return std::nullopt;
            hasLength = true;
            header.length = TrimWhitespace(value);
        } else if (key == "Filter") {
            if (hasFilter)
                return std::nullopt;
            hasFilter = true;
            const auto flate = ReadFilter(value);
            if (!flate)
                return std::nullopt;
            header.flate = *flate;
        }
        at = valueEnd;
    }
    if (!closed || !hasLength)
        return std::nullopt;
    at = SkipWhitespace(text, at);
    if (text.compare(at, 6, "stream") != 0)
        return std::nullopt;
    at += 6;
    if (text.compare(at, 2, "\r\n") == 0)
        at += 2;
    else if (at < text.size() && (text[at] == '\n' || text[at] == '\r'))
        at += 1;
    else
        return std::nullopt;
    header.dataStart = offset + static_cast<std::int64_t>(at);
    return header;
}

bool IsDigits(std::string_view token)
{
    return !token.empty() && token.size() <= 15 &&
           std::all_of(token.begin(), token.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The integer that object `ref` holds, read from its text ("N G obj 123 endobj").
std::optional<std::int64_t> ReadIntegerObject(XRef *xref, SourceBytes &bytes, const Ref &ref)
{
    XRefEntry *entry = ref.num >= 0 && ref.num < xref->getNumObjects() ? xref->getEntry(ref.num, false) : nullptr;
    if (!entry || entry->type != xrefEntryUncompressed || entry->gen != ref.gen || entry->offset < 0)
        return std::nullopt;
    char window[64];
    const std::string_view text(window, bytes.Read(entry->offset, window, sizeof window));
    long long value = -1;
    std::size_t pos = SkipObjectHeader(text, ref.num, ref.gen);
    if (pos == kNotFound)
        return std::nullopt;
    const std::size_t end = TokenEnd(text, pos);
    if (end >= text.size() || !IsDigits(text.substr(pos, end - pos)))
        return std::nullopt;
    ReadNumber(text, pos, &value);
    pos = SkipWhitespace(text, end);
    if (text.compare(pos, 6, "endobj") != 0)
        return std::nullopt;
    return value;
}

// The /Length value: a direct integer, or a reference to one.
std::optional<std::int64_t> ReadLength(XRef *xref, SourceBytes &bytes, std::string_view value)
{
    // An integer, or "N G R": tokens of digits only (a real is no length).
    const std::size_t firstEnd = TokenEnd(value, 0);
    long long number = -1, generation = -1;
    if (!IsDigits(value.substr(0, firstEnd)))
        return std::nullopt;
    ReadNumber(value, 0, &number);
    if (firstEnd == value.size())
        return number;
    const std::size_t second = SkipWhitespace(value, firstEnd);
    const std::size_t secondEnd = TokenEnd(value, second);
    if (!IsDigits(value.substr(second, secondEnd - second)) || TrimWhitespace(value.substr(secondEnd)) != "R" ||
        number > 0x7fffffff)
        return std::nullopt;
    ReadNumber(value, second, &generation);
    if (generation > 0xffff)
        return std::nullopt;
    const Ref ref{static_cast<int>(number), static_cast<int>(generation)};
    if (const auto plain = ReadIntegerObject(xref, bytes, ref))
        return plain;
    Object length = FetchChecked(xref, ref);
    if (length.isInt())
        return length.getInt();
    if (length.isInt64())
        return length.getInt64();
    return std::nullopt;
}

// Inflates `data` onto `out` within `limit`; nothing when the data is damaged or cut
// short (poppler's own decoder decides what such data means).
std::optional<PlainStreamResult> Inflate(std::string_view data, std::string &out, std::size_t limit)
{
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK)
        return std::nullopt;
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.data()));
    zs.avail_in = static_cast<uInt>(data.size());
    const std::size_t before = out.size();
    std::array<char, 16384> chunk;
    int status = Z_OK;
    bool tooLarge = false;
    while (status == Z_OK) {
        zs.next_out = reinterpret_cast<Bytef *>(chunk.data());
        zs.avail_out = static_cast<uInt>(chunk.size());
        status = inflate(&zs, Z_NO_FLUSH);
        const std::size_t produced = chunk.size() - zs.avail_out;
        if (status != Z_OK && status != Z_STREAM_END)
            break;
        if (out.size() + produced > limit) {
            out.append(chunk.data(), limit - std::min(limit, out.size()));
            tooLarge = true;
            break;
        }
        out.append(chunk.data(), produced);
        if (produced == 0 && status == Z_OK && zs.avail_in == 0)
            break;  // input ended before the data did
    }
    inflateEnd(&zs);
    if (tooLarge)
        return PlainStreamResult::TooLarge;
    if (status != Z_STREAM_END) {
        out.resize(before);
        return std::nullopt;
    }
    return PlainStreamResult::Appended;
}

// Where object `ref` starts in the original bytes, when they can be read for it
// directly: an unencrypted document whose table poppler did not have to rebuild,
// and an object of its own at a recorded offset.
std::optional<std::int64_t> PlainObjectOffset(SourceDocument &source, const Ref &ref)
{
    XRef *xref = source.xref();
    if (!xref || !source.bytes || xref->isEncrypted() || source.xrefReconstructed || ref.num < 0 ||
        ref.num >= xref->getNumObjects())
        return std::nullopt;
    XRefEntry *entry = xref->getEntry(ref.num, false);
    if (!entry || entry->type != xrefEntryUncompressed || entry->gen != ref.gen || entry->offset < 0 ||
        entry->offset >= source.bytes->length())
        return std::nullopt;
    return entry->offset;
}

// The first bytes of the object at `offset`, enough for any dictionary read here.
std::string ObjectWindow(SourceBytes &bytes, std::int64_t offset)
{
    std::string window(kMaxDictionaryText, '\0');
    window.resize(bytes.Read(offset, window.data(), window.size()));
    return window;
}

} // namespace

PlainStreamResult AppendPlainStreamData(SourceDocument &source, const Ref &ref, std::string &out, std::size_t limit)
{
    const auto offset = PlainObjectOffset(source, ref);
    if (!offset)
        return PlainStreamResult::NotPlain;
    XRef *xref = source.xref();
    SourceBytes &bytes = *source.bytes;
    const std::string window = ObjectWindow(bytes, *offset);
    const auto header = ReadHeader(window, *offset, ref);
    if (!header)
        return PlainStreamResult::NotPlain;
    const auto length = ReadLength(xref, bytes, header->length);
    if (!length || *length < 0 || *length > kMaxPlainData || *length > bytes.length() - header->dataStart)
        return PlainStreamResult::NotPlain;

    // The data and what must follow it: an end of line at most, then "endstream".
    const auto size = static_cast<std::size_t>(*length);
    std::string data(size + 11, '\0');
    data.resize(bytes.Read(header->dataStart, data.data(), data.size()));
    if (data.size() < size)
        return PlainStreamResult::NotPlain;
    std::size_t after = size;
    while (after < data.size() && after < size + 2 && (data[after] == '\r' || data[after] == '\n'))
        ++after;
    if (std::string_view(data).substr(after, 9) != "endstream")
        return PlainStreamResult::NotPlain;
    data.resize(size);

    if (!header->flate) {
        if (out.size() + size > limit) {
            out.append(data, 0, limit - std::min(limit, out.size()));
            return PlainStreamResult::TooLarge;
        }
        out += data;
        return PlainStreamResult::Appended;
    }
    return Inflate(data, out, limit).value_or(PlainStreamResult::NotPlain);
}

std::optional<std::string> PlainDictionaryText(SourceDocument &source, const Ref &ref)
{
    const auto offset = PlainObjectOffset(source, ref);
    if (!offset)
        return std::nullopt;
    std::string window = ObjectWindow(*source.bytes, *offset);
    const std::size_t open = SkipObjectHeader(window, ref.num, ref.gen);
    if (open == kNotFound || window.compare(open, 2, "<<") != 0)
        return std::nullopt;
    const std::size_t close = FindMatchingEnd(window, open);
    if (close == kNotFound || window.compare(SkipWhitespace(window, close), 6, "endobj") != 0)
        return std::nullopt;
    window.resize(close);
    window.erase(0, open);
    if (window.find_first_of("%#") != std::string::npos)
        return std::nullopt;
    return window;
}

} // namespace writer
